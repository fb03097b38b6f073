// What `DSWSTRT --help` writes.
#pragma once

#include <string_view>

namespace starter {

// Holds the help text as one raw string, so line breaks, indentation and quotes reach the reader
// exactly as typed. The text starts right after the opening parenthesis, which avoids a blank
// first line, and ends with a newline. A closing parenthesis directly followed by a double quote
// would end the literal early. The ranges, defaults (48 and 10) and exit statuses are plain words
// here, not derived from constants, so a change of behaviour has to be carried into them by hand.
inline constexpr std::string_view kUsage =
    R"(usage: DSWSTRT [/<n>S | /<n>R | /<n>P | /<n>]
       DSWSTRT --help | -h | --version | -V

Swapdesk starter: saves, restores or switches the numbered configurations
(0 to 99) of one Windows 3.x installation on a DOS drive kept in a host folder.
Without a command string it shows the selection screen.

Command string (any switch character, then a number and a letter):
  /<n>S   save the Windows files into configuration n
  /<n>R   restore the current configuration
  /<n>P   switch to configuration n without its password
  /<n>    switch to configuration n after its password is given

Environment:
  SWD_DRIVE_<L>  host folder of drive L: (A to Z); a drive without one does not
                 exist
  SWDWINPATH     the Windows directory, with drive: C:\WINDOWS (required)
  SWDPATH        the Swapdesk directory, with drive, holding KTOSWD.INI and
                 REBOOT.COM (required)
  SWDDATAPATH    the data directory; created when missing; SWDPATH when unset
  SWDUSER        the user's name; another user than the last one sees no
                 configuration marked current
  SWDPWDBASE, SWDPWDBIAS
                 base and bias of the stored password form, 0 to 255 (defaults
                 48 and 10)

Exit status:
  0  everything asked for was done, or the configuration asked for was already
     current
  1  a refusal, a start-up check that failed, Abort, No in a file-error
     question, ACCESS DENIED, no active configuration, any file or run-time
     error reported during the run (even one passed with Yes, Retry or
     Ignore), or a switch that was not recorded
)";

}  // namespace starter
