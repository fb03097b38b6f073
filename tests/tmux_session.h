// A program run in tmux for terminal tests, as a user would see it. Each session
// has a tmux server of its own (its own socket, no configuration file), so tests
// run in parallel without meeting; the window is 80 by 25 without a status line,
// the terminal is tmux-256color with extended keys on, and the pane stays after
// the program ends so that its exit status and last screen can be read.
//
// The program is started directly with its arguments, never through a shell. Its
// environment is the test's with the given variables added. Every wait has a
// timeout and returns false when it runs out; nothing here hangs. The destructor
// ends the server, and with it a program still running (SIGHUP).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TmuxSession {
 public:
  // Starts `argv` (the program and its arguments) with the variables of `env`
  // ("NAME=value") added to its environment, in `cwd` (empty: the test's).
  explicit TmuxSession(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                       const std::string& cwd = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Whether tmux started the session.
  bool started() const { return started_; }

  // Keys by their tmux names: "Enter", "Tab", "BTab", "S-Enter", "Escape", "M-x",
  // "Up", "F1", "C-c".
  void send_keys(const std::vector<std::string>& keys);
  // Text typed as it is, character by character.
  void type(std::string_view text);
  // A left click on the terminal cell (row, col), counted from 0, as the xterm
  // mouse report a program that asked for mouse events gets (press, release).
  void click(int row, int col);
  // Gives the window another size (it starts at 80 by 25).
  void resize(int width, int height);

  // The screen as its lines (trailing blanks cut by tmux), and joined with "\n".
  std::vector<std::string> lines() const;
  std::string capture() const;
  // The screen with its colours and attributes as escape sequences (capture-pane -e).
  std::string capture_attributes() const;

  // Polls the screen until `text` shows (true) or the time is over (false).
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Polls until `text` no longer shows.
  bool wait_gone(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Polls until the program has ended.
  bool wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The program's exit status once it has ended (128 + the signal when a signal
  // ended it); nothing while it runs.
  std::optional<int> exit_status() const;

  // A pane value by its tmux format ("#{alternate_on}").
  std::string format(std::string_view format) const;

 private:
  struct Result {
    int status = -1;
    std::string out;
  };
  // Runs tmux on this session's server with `args`.
  Result tmux(const std::vector<std::string>& args) const;
  bool poll(const std::function<bool()>& done, std::chrono::milliseconds timeout) const;

  std::string socket_;
  bool started_ = false;
};
