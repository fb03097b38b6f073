#include "tmux_session.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>

#include "testing/child.h"

extern char** environ;

namespace {

constexpr char kSession[] = "swd";
constexpr char kPane[] = "swd:";
constexpr auto kPollInterval = std::chrono::milliseconds(40);

std::string unique_socket() {
  static std::atomic<int> counter{0};
  return "swd-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// The test's environment for the tmux client, without the variables that tie a
// client to a tmux server the tests may themselves run in.
std::vector<std::string> client_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("TMUX=") || entry.starts_with("TMUX_PANE=")) continue;
    env.emplace_back(entry);
  }
  return env;
}

}  // namespace

TmuxSession::TmuxSession(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& cwd)
    : socket_(unique_socket()) {
  std::vector<std::string> args = {
      "start-server", ";",
      "set", "-g", "default-terminal", "tmux-256color", ";",
      "set", "-g", "extended-keys", "on", ";",
      "set", "-g", "remain-on-exit", "on", ";",
      "set", "-g", "status", "off", ";",
      "set", "-g", "escape-time", "10", ";",
      "new-session", "-d", "-s", kSession, "-x", "80", "-y", "25"};
  if (!cwd.empty()) args.insert(args.end(), {"-c", cwd});
  for (const auto& variable : env) args.insert(args.end(), {"-e", variable});
  args.push_back("--");
  // tmux runs a lone word through the shell; two or more it starts directly.
  if (argv.size() == 1) args.push_back("env");
  args.insert(args.end(), argv.begin(), argv.end());
  started_ = !argv.empty() && tmux(args).status == 0;
}

// tmux leaves its socket file behind; it goes too.
TmuxSession::~TmuxSession() {
  const std::string socket_path = format("#{socket_path}");
  tmux({"kill-server"});
  if (!socket_path.empty()) unlink(socket_path.c_str());
}

TmuxSession::Result TmuxSession::tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> line = {"-L", socket_, "-f", "/dev/null"};
  line.insert(line.end(), args.begin(), args.end());
  const testkit::Outcome outcome = testkit::run({.program = "tmux", .args = line, .env = client_environment()});
  return {outcome.status, outcome.out};
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", kPane};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::type(std::string_view text) { tmux({"send-keys", "-t", kPane, "-l", "--", std::string(text)}); }

void TmuxSession::click(int row, int col) {
  // X10 form: ESC [ M, then button, column and row, each plus 32, counted from 1.
  const auto report = [&](int button) {
    return std::string("\033[M") + static_cast<char>(32 + button) + static_cast<char>(33 + col) +
           static_cast<char>(33 + row);
  };
  type(report(0) + report(3));
}

void TmuxSession::resize(int width, int height) {
  tmux({"resize-window", "-t", kPane, "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::vector<std::string> TmuxSession::lines() const {
  std::istringstream in(tmux({"capture-pane", "-p", "-t", kPane}).out);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string TmuxSession::capture() const {
  std::string out;
  for (const auto& line : lines()) out += line + "\n";
  if (!out.empty()) out.pop_back();
  return out;
}

std::string TmuxSession::capture_attributes() const {
  return tmux({"capture-pane", "-p", "-e", "-t", kPane}).out;
}

bool TmuxSession::poll(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (!started_ || std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::wait_for(std::string_view text, std::chrono::milliseconds timeout) const {
  return poll([&] { return capture().find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::wait_gone(std::string_view text, std::chrono::milliseconds timeout) const {
  return poll([&] { return capture().find(text) == std::string::npos; }, timeout);
}

// tmux built with libutempter can miss the SIGCHLD of a pane's program (the
// library's own handler takes it) and then never reaps it: the pane is dead but
// has no exit status. Another SIGCHLD to the server makes it look again.
bool TmuxSession::wait_exit(std::chrono::milliseconds timeout) const {
  return poll(
      [&] {
        if (exit_status().has_value()) return true;
        if (format("#{pane_dead}") == "1") {
          const std::string server = format("#{pid}");
          if (!server.empty()) kill(std::stoi(server), SIGCHLD);
        }
        return false;
      },
      timeout);
}

std::optional<int> TmuxSession::exit_status() const {
  // "dead:status:signal"; a process ended by a signal has no status.
  const std::string values = format("#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}");
  const auto first = values.find(':'), second = values.rfind(':');
  if (values.substr(0, first) != "1" || second == first) return std::nullopt;
  const std::string status = values.substr(first + 1, second - first - 1), signal = values.substr(second + 1);
  if (!signal.empty() && signal != "0") return 128 + std::stoi(signal);
  return status.empty() ? std::nullopt : std::optional<int>(std::stoi(status));
}

std::string TmuxSession::format(std::string_view format) const {
  std::string out = tmux({"display-message", "-p", "-t", kPane, std::string(format)}).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}
