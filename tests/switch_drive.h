// A drive C: for the tests of the real programs: a Windows directory
// whose files in C:\WINDOWS\SYSTEM\ the global include list names, and two
// configurations in the data directory. Configuration 1 is current and its saved
// copies equal the Windows files, so that "configuration 1 as it was" is one
// content whether a run saved it again or not; configuration 2 is saved with
// other contents. Compressed, both are kept as archives made by the real
// PKZIP.EXE. Every file's content names its file and configuration, so a copy
// that is torn, mixed or from the other configuration never passes for it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/child.h"
#include "testing/temp_drive.h"

namespace hardening {

class SwitchDrive {
 public:
  struct Layout {
    bool compressed = false;
    std::string data_dir = "SWAPDESK";  // the data directory's name in C:\, also its host name
    std::vector<std::string> names{"A.DAT", "B.DAT", "C.DAT"};
    std::size_t size = 3000;             // of every Windows file
    std::vector<std::string> settings;   // more lines of [Swapdesk_Setup]
  };

  explicit SwitchDrive(Layout layout);

  // Lays the drive out afresh, as described above.
  void reset();

  // The host path of a path relative to the drive's folder ("SWAPDESK/SWD1").
  std::filesystem::path host(const std::string& relative) const { return root() / relative; }
  std::filesystem::path windows(const std::string& name) const { return root() / "WINDOWS" / "SYSTEM" / name; }
  std::filesystem::path data(const std::string& name) const { return root() / layout_.data_dir / name; }
  const std::filesystem::path& root() const { return drive_.root(); }
  const Layout& layout() const { return layout_; }
  std::vector<std::string> environment() const;

  // A run of `program` in the drive's folder with environment(), as the
  // unprivileged user on request (testkit::Spawn).
  testkit::Outcome run(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input = "", bool unprivileged = false) const;
  testkit::Outcome dswstrt(const std::vector<std::string>& args, const std::string& input = "",
                           bool unprivileged = false) const;

  // A file's content in a configuration.
  std::string content(const std::string& name, int config) const;
  // The value of a key of [Swapdesk_Setup] in KTOSWD.INI; nothing without one.
  std::optional<std::string> setting(const std::string& key) const;

  // Each check is empty when it holds, and says what is wrong otherwise.
  // Every Windows file holds its content in `config`.
  std::string windows_hold(int config) const;
  // Configuration `config` is saved, as the layout keeps it (plain copies, none
  // of them the Windows file itself, or its archive alone, and no other
  // ordinary file), with the contents of configuration `content` and a file
  // list that names every file.
  std::string saved_hold(int config, int content) const;
  // Configuration 2 is in place and current, with no other ordinary file in the
  // Windows files' folder; configuration 1 saved as it was and configuration 2
  // still saved as it was.
  std::string switched() const;
  // Nothing was switched: configuration 1 in place and current, and both
  // configurations' saved copies, archives and file lists byte for byte as
  // reset() left them.
  std::string unswitched() const;

  // The bytes of configuration n's saved files: its file list and the ordinary
  // files of its directory.
  std::map<std::string, std::string> saved_bytes(int n) const;
  // The archive of configuration 2 as reset() made it.
  const std::string& archive2() const { return archives_.at(2); }

 private:
  void save_config(int n);

  Layout layout_;
  testkit::TempDrive drive_;
  std::map<std::string, std::string> before1_, before2_;
  std::map<int, std::string> archives_;  // compressed: each configuration's archive
};

}  // namespace hardening
