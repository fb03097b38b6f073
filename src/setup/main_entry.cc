// The swdsetup program: the environment, the DOS drives and the settings module
// of the starter, without forms (message boxes of the settings module, should a
// settings file fail, talk on the standard streams).
#include <unistd.h>

#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "common/help.h"
#include "common/runtime.h"
#include "dos/cp850.h"
#include "dos/environment.h"
#include "dos/filesystem.h"
#include "dos/process.h"
#include "dos/time_zone.h"
#include "forms/line_backend.h"
#include "forms/ui.h"
#include "setup/setup.h"

namespace {

// Code page 850 text as UTF-8 for the terminal, with the control characters of
// settings (an escape sequence in a hand-edited description) as \xNN.
std::string shown(std::string_view cp850) { return dos::to_utf8(dos::printable(cp850, "\n\t")); }

// Passes code page 850 text on to a UTF-8 stream.
class Utf8Buf : public std::streambuf {
 public:
  explicit Utf8Buf(std::ostream& to) : to_(to) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    to_ << shown(std::string(1, static_cast<char>(c)));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    to_ << shown(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }
  int sync() override {
    to_.flush();
    return 0;
  }

 private:
  std::ostream& to_;
};

}  // namespace

int main(int argc, char** argv) {
  dos::pin_time_zone();
  if (const auto status = common::answer_help(argc, argv, "swdsetup", setup::usage_text(), std::cout)) return *status;
  Utf8Buf out_buf(std::cout), err_buf(std::cerr);
  std::ostream out(&out_buf), err(&err_buf);
  const dos::Arguments given = dos::exact_arguments(argc, argv);
  if (given.unconvertible != 0) {
    std::cerr << "swdsetup: " << dos::unconvertible_argument_text(given.unconvertible) << '\n';
    return setup::kRefused;
  }
  const std::vector<std::string>& args = given.texts;
  if (const auto status = setup::answer_command_line(args, out, err)) return *status;
  dos::HostEnvironment env;
  dos::FileSystem fs(env);
  forms::Ui ui(std::make_unique<forms::LineBackend>(std::cin, std::cout, std::cerr));
  dos::HostCommandRunner runner;
  common::Runtime rt(fs, ui, runner, common::starter_flavor());

  const setup::Setting setting = setup::read_setting(env, fs);
  if (!setting.problem.empty()) {
    err << "swdsetup: " << setting.problem << '\n';
    return setup::kRefused;
  }
  setup::Context ctx{rt, setting.paths, setting.key, std::cin, out, err, isatty(STDIN_FILENO) == 1};
  const int status = setup::run(ctx, args);
  // Output that could not be written (a full disk, a closed pipe) leaves the
  // user without what was asked for.
  out.flush();
  if (!std::cout.flush()) {
    err << "swdsetup: standard output could not be written\n";
    return setup::kRefused;
  }
  return status;
}
