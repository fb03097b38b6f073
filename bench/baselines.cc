/*
 * Times ordinary archivers and copy tools doing the file work of a switch. The constructor lays
 * down a path list and configuration 2's files, and in compressed mode packs them into two
 * archives and drops the loose copy. A run adds the wall times of the child processes to that of a
 * flush, and a nonzero status from a child, or a failed flush, throws instead of giving a time.
 * Saves land beside that copy under fixed names, so clear belongs before each run.
 */
#include "baselines.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "child.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kEnv{"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

ChildResult checked(const ChildResult& r, const std::string& what) {
  if (r.status != 0) throw std::runtime_error(what + " failed (status " + std::to_string(r.status) + "): " + r.output);
  return r;
}

double timed(const std::vector<std::string>& argv, const fs::path& cwd) {
  return checked(run_child(argv, kEnv, cwd), argv[0]).seconds;
}

// The shell is needed for the pipelines; its start-up time counts in the result.
double shell(const std::string& command, const fs::path& cwd) { return timed({"/bin/sh", "-c", command}, cwd); }

}  // namespace

double flush(const fs::path& folder) {
  const auto start = std::chrono::steady_clock::now();
  // syncfs accepts any descriptor on the file system, so opening the folder read-only is enough.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!flushed) throw std::runtime_error("cannot write out the file system of " + folder.string());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Baselines::Baselines(const BenchDrive& drive, bool compressed)
    : drive_(drive), compressed_(compressed), base_(drive.root() / "BASELINE") {
  fs::create_directories(base_);
  std::ofstream list(base_ / "LIST");
  for (const DriveFile& f : drive.files()) list << f.relative() << '\n';
  // Closing writes out the buffered paths before tar reads the list below.
  list.close();
  const fs::path conf2 = base_ / "CONF2";
  write_files(drive.files(), 2, conf2, false);
  if (!compressed_) return;
  timed(with_files({"zip", "-q", "-6", (base_ / "CONF2.zip").string()}), conf2);
  shell("tar -cf - -T ../LIST | pigz -6 > ../CONF2.tar.gz", conf2);
  fs::remove_all(conf2);
}

std::vector<std::string> Baselines::names() const {
  if (compressed_) return {"Info-ZIP", "tar | pigz"};
  return {"cp", "rsync"};
}

void Baselines::clear(std::size_t which) const {
  fs::remove_all(base_ / "SAVED");
  fs::remove(base_ / "SAVED.zip");
  fs::remove(base_ / "SAVED.tar.gz");
  // cp with several sources needs an existing target folder; rsync makes its own.
  if (!compressed_ && which == 0) fs::create_directories(base_ / "SAVED");
}

double Baselines::run(std::size_t which) const { return save_and_restore(which) + flush(drive_.root()); }

double Baselines::save_and_restore(std::size_t which) const {
  const fs::path root = drive_.root();
  const std::string saved = (base_ / "SAVED").string(), conf2 = (base_ / "CONF2").string();
  if (compressed_ && which == 0)
    return timed(with_files({"zip", "-q", "-6", saved + ".zip"}), root) +
           timed({"unzip", "-oq", conf2 + ".zip", "-d", root.string()}, root);
  if (compressed_)
    return shell("tar -cf - -T BASELINE/LIST | pigz -6 > BASELINE/SAVED.tar.gz", root) +
           shell("pigz -dc BASELINE/CONF2.tar.gz | tar -xf -", root);
  if (which == 0) {
    std::vector<std::string> save = with_files({"cp"});
    save.push_back(saved);
    return timed(save, root) + timed({"cp", "-r", conf2 + "/.", root.string()}, root);
  }
  // --files-from implies relative paths, so --no-relative is what puts the saved files flat in
  // SAVED, as cp does. -I turns off the skip of files with equal size and time: the text files of
  // both configurations have the same sizes, so a restore could otherwise leave some uncopied.
  return timed({"rsync", "-a", "-I", "--no-relative", "--files-from=BASELINE/LIST", "./", saved + "/"}, root) +
         timed({"rsync", "-a", "-I", conf2 + "/", root.string() + "/"}, root);
}

// The appended paths are relative, so the command must run in the drive's root or in CONF2, which
// has the same folders.
std::vector<std::string> Baselines::with_files(std::vector<std::string> args) const {
  for (const DriveFile& f : drive_.files()) args.push_back(f.relative());
  return args;
}

}  // namespace bench
