/*
 * Runs a program or a function in a child process and collects its exit status or signal and its
 * output. The standard streams go through files in a temporary folder, except that standard error
 * can go to a pseudo-terminal instead. A Child owns the process, the folder and the terminal:
 * start or fork creates it, wait reaps the process and reads the results, and the destructor
 * releases what is left. When the tests run as root, other helpers let a child run as an
 * unprivileged user.
 */
#include "testing/child.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "testing/temp_drive.h"

extern char** environ;

namespace fs = std::filesystem;

namespace testkit {
namespace {

// Has to agree with the user and group numbers spelled out in the setpriv arguments in
// Child::start, or files handed over would belong to someone else than the child.
constexpr uid_t kUnprivileged = 65534;

// Whether every folder from the root down to `dir` lets others pass through.
bool reachable_by_others(const fs::path& dir) {
  for (fs::path at = dir; !at.empty(); at = at.parent_path()) {
    struct stat st;
    if (::stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
    // The parent of the root is the root itself, so without this break an absolute path would
    // never end the loop. A relative path ends by becoming empty.
    if (at == at.root_path()) break;
  }
  return true;
}

// Copies of the five built programs in a folder every user can reach, removed
// when the test program ends.
struct ProgramCopies {
  // The process id in the name keeps test programs running at the same time from sharing, and
  // later removing, one folder.
  ProgramCopies() : dir(fs::temp_directory_path() / ("swd-programs." + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    // Set explicitly because the umask may have taken the pass-through right for others away when
    // the folder was created.
    fs::permissions(dir, fs::perms(0755));
    for (const char* name : {"DSWSTRT", "backout", "swdsetup", "PKZIP.EXE", "PKUNZIP.EXE"})
      if (fs::exists(bin_dir() / name)) fs::copy_file(bin_dir() / name, dir / name, fs::copy_options::overwrite_existing);
  }
  ~ProgramCopies() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

// The folder the unprivileged user runs the built programs from: bin_dir() when
// it can reach it, else the folder of copies.
const fs::path& unprivileged_bin() {
  static const bool reachable = reachable_by_others(bin_dir());
  if (reachable) {
    static const fs::path dir = bin_dir();
    return dir;
  }
  // Made on the first call that needs it and kept until the program exits, so the copying happens
  // at most once.
  static const ProgramCopies copies;
  return copies.dir;
}

// A word of a child's command line as the unprivileged user runs it: a path to
// a built program names its copy.
std::string for_unprivileged(const std::string& word) {
  const fs::path path(word);
  if (path.parent_path() != bin_dir() || unprivileged_bin() == bin_dir()) return word;
  return (unprivileged_bin() / path.filename()).string();
}

// The result points into the given strings and ends with the null that exec expects; the strings
// must outlive it and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// The files of a child's standard streams, named before the child starts so that
// it only opens them.
struct StreamFiles {
  StreamFiles(const fs::path& streams, const fs::path& in_file)
      : in(in_file.empty() ? (streams / "in").string() : in_file.string()),
        out((streams / "out").string()),
        err((streams / "err").string()) {}
  // In the new child: the standard streams from and into the files; false when
  // one cannot be opened.
  bool wire(bool merge_err) const {
    const int in_fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Merged output shares one open file and thus one write position, so the two streams follow
    // each other instead of overwriting.
    const int err_fd = merge_err ? out_fd : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return in_fd >= 0 && out_fd >= 0 && err_fd >= 0 && ::dup2(in_fd, 0) >= 0 && ::dup2(out_fd, 1) >= 0 &&
           ::dup2(err_fd, 2) >= 0;
  }
  std::string in, out, err;
};

fs::path stream_folder(const std::string& input) {
  const fs::path streams = make_temp_folder("swd-child-");
  // The temporary stream is closed at the end of this statement, so the input is on disk before a
  // child opens it.
  std::ofstream(streams / "in", std::ios::binary) << input;
  return streams;
}

}  // namespace

Child::Child(pid_t pid, fs::path streams, int terminal)
    : pid_(pid), streams_(std::move(streams)), terminal_(terminal) {}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_),
      streams_(std::move(other.streams_)),
      terminal_(other.terminal_),
      terminal_text_(std::move(other.terminal_text_)) {
  // Leaves the source with nothing to release, so its destructor neither kills the process nor
  // removes the folder.
  other.pid_ = -1;
  other.streams_.clear();
  other.terminal_ = -1;
}

Child::~Child() {
  // Besides skipping a reaped child, the test matters because kill with -1 would signal every
  // process it may reach.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!streams_.empty()) remove_tree(streams_);
  if (terminal_ >= 0) ::close(terminal_);
}

void Child::read_terminal() {
  char buffer[4096];
  // Relies on the terminal being non-blocking: the read fails once nothing is waiting, where a
  // blocking one would hang the polling in wait.
  for (ssize_t n; terminal_ >= 0 && (n = ::read(terminal_, buffer, sizeof buffer)) > 0;)
    terminal_text_.append(buffer, static_cast<std::size_t>(n));
}

Child Child::start(const Spawn& spawn) {
  std::vector<std::string> line;
  if (spawn.file_limit != RLIM_INFINITY) line = {"/usr/bin/prlimit", "--fsize=" + std::to_string(spawn.file_limit)};
  const bool demoted = spawn.unprivileged && ::geteuid() == 0;
  if (demoted) line.insert(line.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  line.push_back(spawn.program);
  line.insert(line.end(), spawn.args.begin(), spawn.args.end());
  if (demoted)
    for (std::size_t i = line.size() - spawn.args.size() - 1; i < line.size(); ++i) line[i] = for_unprivileged(line[i]);
  std::vector<std::string> env = spawn.env.value_or(std::vector<std::string>{});
  // From here on line and env must not change, since both lists point into their strings.
  std::vector<char*> argv = pointers(line), envp = pointers(env);
  fs::path streams = stream_folder(spawn.input);
  const StreamFiles files(streams, spawn.in_file);
  int terminal = -1, terminal_side = -1;
  if (spawn.err_on_terminal && ::openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("no pseudo-terminal");
  for (const int fd : {terminal, terminal_side})
    if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // posix_spawn, not fork: copying the test process's mappings is slow under the
  // sanitizers, and a failed exec is reported here.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, files.in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (spawn.merge_err)
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order added, so this replaces whatever standard error was set to above.
  if (terminal_side >= 0) posix_spawn_file_actions_adddup2(&actions, terminal_side, 2);
  if (!spawn.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, spawn.cwd.c_str());
  pid_t pid = -1;
  // An environment that is given but empty starts the child with no variables; one that is not
  // given passes on the parent's.
  const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), spawn.env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, the child's side is held open only by the child and its
  // descendants.
  if (terminal_side >= 0) ::close(terminal_side);
  if (terminal >= 0) ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  // Built before the failure is reported, so that its destructor removes the folder and closes the
  // terminal when the throw follows.
  Child child(failed ? -1 : pid, std::move(streams), terminal);
  if (failed) throw std::runtime_error("cannot start " + spawn.program);
  return child;
}

Child Child::fork(const std::function<int()>& body) {
  fs::path streams = stream_folder("");
  const StreamFiles files(streams, {});
  const pid_t pid = ::fork();
  // _exit skips exit handlers and static destructors, so the child cannot delete the program
  // copies its parent still uses. It also leaves stdio buffers unwritten, so the body must flush
  // its own output. Status 126 means the streams could not be opened.
  if (pid == 0) ::_exit(files.wire(false) ? body() : 126);
  if (pid < 0) throw std::runtime_error("fork failed");
  return Child(pid, std::move(streams));
}

// Valid only before wait, which resets the process id to -1.
void Child::kill(int signal) { ::kill(pid_, signal); }

std::string Child::err_so_far() const { return read_file(streams_ / "err").value_or(""); }

Outcome Child::wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    // Drained on every round, as a child writing more than the terminal can buffer would otherwise
    // block and never exit.
    read_terminal();
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "child " << pid_ << " still running after " << limit.count() << " ms: killed";
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The process is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  Outcome outcome;
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.out = read_file(streams_ / "out").value_or("");
  outcome.err = read_file(streams_ / "err").value_or("");
  if (terminal_ >= 0) {
    // Picks up what was written between the last poll and the exit.
    read_terminal();
    outcome.err = terminal_text_;
    // The terminal turns each newline into a carriage return and a newline; dropping the former
    // makes the text comparable with file output.
    std::erase(outcome.err, '\r');
  }
  return outcome;
}

Outcome run(const Spawn& spawn, std::chrono::milliseconds limit) { return Child::start(spawn).wait(limit); }

fs::path bin_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

void give_to_unprivileged(const fs::path& root) {
  if (::geteuid() != 0) return;
  // lchown changes a symbolic link itself, so a link's target outside the tree keeps its owner.
  if (::lchown(root.c_str(), kUnprivileged, kUnprivileged) != 0)
    throw std::runtime_error("cannot chown " + root.string());
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
    if (::lchown(e.path().c_str(), kUnprivileged, kUnprivileged) != 0)
      throw std::runtime_error("cannot chown " + e.path().string());
}

}  // namespace testkit
