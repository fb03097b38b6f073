/*
 * Turns a DOS command line into a host program, its arguments and a working folder, then spawns
 * the program and waits for its end. parse_command splits the line and hands the words to
 * make_command, which searches through find_program; run_command passes the resulting Command to
 * the runner. The search comes first, so a program that is not found throws before any process
 * exists. exec_program stands apart: it is given a host path, searches nothing and replaces the
 * running process.
 */
#include "dos/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "dos/cp850.h"
#include "dos/error.h"

extern char** environ;

namespace fs = std::filesystem;

namespace dos {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    // Blanks at the end of the line leave i equal to start, so they add no empty word.
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The regular-file test keeps out folders, whose execute bit access would accept as well; an error
// while looking counts as no program.
bool is_program_file(const fs::path& host) {
  std::error_code ec;
  return fs::is_regular_file(host, ec) && ::access(host.c_str(), X_OK) == 0;
}

std::optional<fs::path> find_in(const fs::path& folder, std::string_view name) {
  // Also turns away the empty path that executable_dir gives when the link cannot be read.
  if (!folder.is_absolute()) return std::nullopt;
  auto found = match_name(folder, name);
  if (found && is_program_file(*found)) return found;
  return std::nullopt;
}

std::optional<fs::path> find_on_host_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // An empty entry means the working directory; only absolute folders are searched.
    if (!dir.empty() && dir[0] == '/')
      if (auto found = find_in(fs::path(dir), name)) return found;
    if (colon == std::string_view::npos) return std::nullopt;
    // After a final colon rest is empty, so the next find gives npos and the loop ends: "/bin:"
    // takes two rounds.
    rest.remove_prefix(colon + 1);
  }
}

fs::path find_program(const FileSystem& fs, const std::string& word) {
  // A word with a drive or a backslash names one place; when no program is there, the searches
  // below are not tried.
  if (word.find_first_of(":\\") != std::string::npos) {
    if (fs.file_exists(word) && is_program_file(fs.host_path(word))) return fs.host_path(word);
    throw Error(kFileNotFound);
  }
  if (auto found = find_in(fs.host_path("."), word)) return *found;
  if (auto found = find_in(executable_dir(), word)) return *found;
  if (auto found = find_on_host_path(word)) return *found;
  throw Error(kFileNotFound);
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

int HostCommandRunner::run(const Command& command) {
  std::vector<std::string> argv_text{command.program.string()};
  for (const auto& arg : command.args) argv_text.push_back(to_utf8(arg));
  std::vector<char*> argv;
  // These pointers lead into argv_text, so it must be complete before this loop and outlive the
  // spawn: a later push_back could move the strings.
  for (auto& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);

  SpawnActions actions;
  if (!command.host_cwd.empty() && posix_spawn_file_actions_addchdir_np(actions.get(), command.host_cwd.c_str()) != 0)
    throw Error(kOutOfMemory);
  pid_t pid;
  if (posix_spawn(&pid, command.program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0)
    throw Error(kFileNotFound);
  int status;
  // A signal handled in this process can interrupt the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) throw_errno();
  // As in a shell, a child ended by a signal gives 128 plus its number: 143 for SIGTERM, which is
  // 15.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

Command make_command(const FileSystem& fs, std::string_view program, std::vector<std::string> args) {
  return Command{find_program(fs, std::string(program)), std::move(args), fs.host_path(".")};
}

Command parse_command(const FileSystem& fs, std::string_view command_line) {
  auto words = split_words(command_line);
  if (words.empty()) throw Error(kIllegalFunctionCall);
  return make_command(fs, words.front(), std::vector<std::string>(words.begin() + 1, words.end()));
}

int run_command(const FileSystem& fs, CommandRunner& runner, std::string_view command_line) {
  return runner.run(parse_command(fs, command_line));
}

fs::path executable_dir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

int exec_program(const fs::path& host_program) {
  std::string program = host_program.string();
  char* argv[] = {program.data(), nullptr};
  // Output still in the stdio buffers would be lost with the process image.
  std::fflush(nullptr);
  ::execv(program.c_str(), argv);
  // Reached only when execv failed, as it does not return on success.
  return map_errno(errno);
}

std::string command_tail(const std::vector<std::string>& host_args) {
  std::string joined;
  for (const std::string& arg : host_args) {
    if (!joined.empty()) joined += ' ';
    joined += arg;
  }
  return from_utf8(joined);
}

std::string command_text(std::string_view tail) {
  // For a tail of blanks only, find_first_not_of gives npos; the minimum brings it down to the
  // size, so the whole text goes.
  tail.remove_prefix(std::min(tail.find_first_not_of(' '), tail.size()));
  std::string text(tail);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace dos
