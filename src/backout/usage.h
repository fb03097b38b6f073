// What `backout --help` writes.
#pragma once

#include <string_view>

namespace backout {

// Kept as a raw string, so the backslash in the sample path and the line breaks print as they
// stand; the last line brings its own line break. The exit statuses must stay in step with the
// code: start-up refusals end with 1, and main turns any status into 1 when standard output fails.
inline constexpr std::string_view kUsage =
    R"(usage: backout <Tweakpad folder>        e.g. backout C:\TWPD3
       backout --help | -h | --version | -V

Lists the files that Tweakpad backed up before changing them (TWPD.INI in the
Tweakpad folder, section CHG) and, on "Backout Changes", copies each backup
over the file it was taken from.

Environment:
  SWD_DRIVE_<L>  host folder of drive L: (A to Z); a drive without one does not
                 exist
  SWDDATAPATH, SWDPATH
                 the Swapdesk data directory: a back-out waits for a switch
                 working there, and puts nothing back while a switch cut off
                 there is not complete yet (run DSWSTRT first)

Exit status:
  0  everything asked for was done
  1  a refusal, a start-up check that failed, Abort, No in a file-error
     question, a backup that could not be put back, any file or run-time error
     reported during the run (even one passed with Yes, Retry or Ignore),
     list lines that standard output could not take
)";

}  // namespace backout
