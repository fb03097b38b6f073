// The drive of the switch benchmark: a host folder mapped as C: that holds a
// shape's files (bench/shapes.h) with configuration 1's content, its include
// lists (and progman.ini for group files), and a data directory C:\SWD with two
// configurations: 1 is current, 2 is saved (its copies, or its archive, and its
// file list FILES2.INI written here, not by the starter). The contents of the two
// configurations differ, so a restore can be checked.
//
// For memory runs the settings name C:\PK\ as the archiver's folder, where the
// benchmark's peak_probe stands in as PKZIP.EXE and PKUNZIP.EXE.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "shapes.h"

namespace bench {

class BenchDrive {
 public:
  // Lays out the drive under `root` (emptied first). With `compressed`, settings
  // ask for archives and configuration 2 is kept as SWD2.ZIP, packed by running
  // the PKZIP.EXE in `programs` on it. `probe` is the peak_probe program.
  BenchDrive(std::filesystem::path root, Layout layout, bool compressed, const std::filesystem::path& programs,
             const std::filesystem::path& probe);

  const std::filesystem::path& root() const { return root_; }
  const std::vector<DriveFile>& files() const { return layout_.files; }
  // The environment of a run of the starter on this drive; with `peaks`, that of a
  // memory run whose archivers append their peaks to that file.
  std::vector<std::string> environment(const std::filesystem::path& peaks = {}) const;

  // Makes configuration 1 current again, as before the first run; with `probed`,
  // the archivers are run through the stand-ins.
  void make_config1_current(bool probed) const;
  // Empty when the drive holds what a switch from 1 to 2 leaves; otherwise what
  // is wrong.
  std::string check_switched() const;

 private:
  std::filesystem::path config_dir(int config) const;
  void write_lists() const;
  void write_config2_list() const;

  std::filesystem::path root_;
  Layout layout_;
  bool compressed_;
  std::filesystem::path programs_;
};

}  // namespace bench
