#include "forms/terminal_backend.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/cp850.h"
#include "forms/terminal_keys.h"
#include "forms/text_layout.h"

namespace forms {
namespace {

// xterm's modifyOtherKeys: with it on, the terminal (tmux with extended-keys)
// reports keys such as Shift+Enter with their modifiers.
constexpr char kReportModifiers[] = "\033[>4;1m";
constexpr char kPlainKeys[] = "\033[>4;0m";
constexpr char kMouseOff[] = "\033[?1000l\033[?1002l\033[?1006l";
// Short, so that Esc answers at once; sequences arrive within it in one piece.
constexpr int kEscapeDelayMs = 25;
constexpr char kEnlarge[] = "Please enlarge the terminal to at least 80 by 25 characters.";
constexpr char kBusy[] = "BUSY";

// What the signal handlers need to give the terminal back without ncurses (which
// is not async-signal-safe): the terminal settings from before, and the sequences
// that leave the alternate screen and the keypad, mouse and key modes.
struct RestoreState {
  volatile sig_atomic_t armed = 0;
  termios original{};
  std::array<char, 512> sequence{};
  std::size_t length = 0;
};
RestoreState g_restore;

constexpr std::array<int, 9> kSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_installed{};

void write_all(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe.
void restore_terminal_now() {
  if (!g_restore.armed) return;
  g_restore.armed = 0;
  write_all(g_restore.sequence.data(), g_restore.length);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.original);
}

void on_signal(int sig) {
  const int saved_errno = errno;
  restore_terminal_now();
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] != sig) continue;
    const auto& previous = g_previous[i];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(sig);
      errno = saved_errno;
      return;
    }
  }
  // The default action, once this handler returns (a crash signal faults again).
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

// Before ncurses starts, which puts handlers of its own in place of the defaults.
void remember_signal_actions() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &g_previous[i]);
}

// Signals that were ignored when the program started stay ignored.
void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    const bool ignored = !(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN;
    g_installed[i] = !ignored && sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

void remove_signal_handlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (g_installed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

void append_reset(std::string_view text) {
  const std::size_t room = g_restore.sequence.size() - g_restore.length;
  const std::size_t n = std::min(room, text.size());
  std::memcpy(g_restore.sequence.data() + g_restore.length, text.data(), n);
  g_restore.length += n;
}

// A terminfo string capability; nothing when the terminal has none.
const char* terminfo_string(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

std::string* g_expanded = nullptr;

int append_expanded(int ch) {
  g_expanded->push_back(static_cast<char>(ch));
  return ch;
}

// A terminfo string capability as the terminal is to get it: tputs carries out
// its padding ("$<50>"), which is not for the terminal to show. Nothing when the
// terminal has none.
std::string capability(const char* name) {
  const char* value = terminfo_string(name);
  if (value == nullptr) return {};
  std::string expanded;
  g_expanded = &expanded;
  tputs(value, 1, append_expanded);
  g_expanded = nullptr;
  return expanded;
}

// Whether the screen can be drawn on the terminal that TERM names: its terminfo
// entry is found and can move the cursor. Checked before ncurses starts, which
// would draw blind on a terminal without (TERM=dumb) and writes to the terminal
// as it starts.
bool terminal_addresses_cursor() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
  const bool addressing = terminfo_string("cup") != nullptr;
  del_curterm(cur_term);
  return addressing;
}

// Prepared while ncurses runs, for the signal handlers to write.
void prepare_reset_sequence() {
  g_restore.length = 0;
  append_reset(kPlainKeys);
  append_reset(kMouseOff);
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_reset(capability(name));
}

void write_raw(std::string_view text) {
  std::fflush(stdout);
  write_all(text.data(), text.size());
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
}

// The environment's character set; when it is not UTF-8 (scripts and CI often
// name none), C.UTF-8, so that code page 850 beyond ASCII shows. Only the
// character set: sorting and numbers stay as they are without a terminal.
bool choose_locale() {
  std::setlocale(LC_CTYPE, "");
  if (!locale_is_utf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  return locale_is_utf8();
}

// The DOS palette's terminal colours: the dark ones 0-7, then their bright forms.
constexpr std::array<short, 8> kAnsi{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The ncurses line characters for the code page 850 frames; nothing for others.
const cchar_t* line_character(unsigned char ch) {
  switch (ch) {
    case 0xB3: return WACS_VLINE;
    case 0xC4: return WACS_HLINE;
    case 0xDA: return WACS_ULCORNER;
    case 0xBF: return WACS_URCORNER;
    case 0xC0: return WACS_LLCORNER;
    case 0xD9: return WACS_LRCORNER;
    case 0xC3: return WACS_LTEE;
    case 0xB4: return WACS_RTEE;
    case 0xC2: return WACS_TTEE;
    case 0xC1: return WACS_BTEE;
    case 0xC5: return WACS_PLUS;
    case 0xBA: return WACS_D_VLINE;
    case 0xCD: return WACS_D_HLINE;
    case 0xC9: return WACS_D_ULCORNER;
    case 0xBB: return WACS_D_URCORNER;
    case 0xC8: return WACS_D_LLCORNER;
    case 0xBC: return WACS_D_LRCORNER;
    default: return nullptr;
  }
}

// The shaded blocks: Unicode has their exact shapes; ncurses' line set only
// approximations, used where the locale cannot show Unicode.
const cchar_t* block_character(unsigned char ch) {
  switch (ch) {
    case 0xB0: return WACS_BOARD;
    case 0xB1: case 0xB2: return WACS_CKBOARD;
    case 0xDB: return WACS_BLOCK;
    default: return nullptr;
  }
}

class TerminalBackend;
TerminalBackend* g_active = nullptr;

template <typename Change>
void change_terminal_modes(Change change) {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  change(modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// Ctrl+\ and Ctrl+Z never signal, also while a child program has the terminal:
// a quit or a stop is nothing a save or a restore holds back, and it would cut
// the switch off half way.
void never_quit_or_stop(termios& modes) {
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
}

// Ctrl+C interrupts the program only while it works: while a form waits for a
// key it is a key of the forms, as on a PC, so that a slip of the hand never cuts
// a form short; while the program works it is the terminal's SIGINT, which a save
// or a restore holds back until it is over (dos/signal_hold.h) and which ends the
// program elsewhere, as a kill -INT does.
void let_ctrl_c_interrupt(bool interrupt) {
  constexpr cc_t kCtrlC = 3;
  change_terminal_modes([&](termios& modes) {
    modes.c_cc[VINTR] = kCtrlC;
    never_quit_or_stop(modes);
    if (interrupt)
      modes.c_lflag |= ISIG;
    else
      modes.c_lflag &= ~ISIG;
  });
}

// Keys are read with Ctrl+C a key; the program works on with it the interrupt.
struct WaitingForKeys {
  WaitingForKeys() { let_ctrl_c_interrupt(false); }
  ~WaitingForKeys() { let_ctrl_c_interrupt(true); }
};

class TerminalBackend : public Backend {
 public:
  explicit TerminalBackend(SCREEN* screen, bool utf8);
  ~TerminalBackend() override { shutdown(); }

  void present(const ScreenBuffer& screen, bool busy) override;
  Event next_event() override;
  void beep() override { write_raw("\a"); }
  void suspend() override;
  void resume() override;
  void shutdown() override;

 private:
  bool too_small() const { return LINES < kScreenHeight || COLS < kScreenWidth; }
  int top() const { return (LINES - kScreenHeight) / 2; }
  int left() const { return (COLS - kScreenWidth) / 2; }
  void draw();
  void draw_cell(int y, int x, const Cell& cell);
  void draw_busy();
  void set_style(int fg, int bg);
  short pair_for(short fg, short bg);
  std::optional<Event> mouse_event();
  std::optional<Event> function_key(int key);
  std::optional<Event> escape_sequence();
  std::optional<wchar_t> typed(int byte);

  SCREEN* screen_;
  bool utf8_;
  Utf8Input input_;
  bool active_ = true;
  bool suspended_ = false;
  ScreenBuffer last_;
  bool busy_ = false;
  std::array<wchar_t, 256> glyphs_{};
  std::map<int, short> pairs_;
  short next_pair_ = 1;
};

TerminalBackend::TerminalBackend(SCREEN* screen, bool utf8) : screen_(screen), utf8_(utf8) {
  set_escdelay(kEscapeDelayMs);
  // Raw: Ctrl+\ and Ctrl+Z are keys of the forms, as on a PC, and so is Ctrl+C
  // while a form waits for keys.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  curs_set(0);
  if (has_colors()) start_color();
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
  for (int b = 0; b < 256; ++b) {
    wchar_t wide = L'?';
    const std::string text = b < 0x20 || b == 0x7F ? std::string(" ") : dos::to_utf8(std::string(1, static_cast<char>(b)));
    std::mbstate_t state{};
    if (std::mbrtowc(&wide, text.data(), text.size(), &state) > text.size()) wide = L'?';
    glyphs_[b] = wide;
  }
  last_.clear();
  refresh();
  let_ctrl_c_interrupt(true);
  write_raw(kReportModifiers);
  prepare_reset_sequence();
  g_restore.armed = 1;
  install_signal_handlers();
  g_active = this;
}

void TerminalBackend::present(const ScreenBuffer& screen, bool busy) {
  last_ = screen;
  busy_ = busy;
  if (active_ && !suspended_) draw();
}

void TerminalBackend::draw() {
  erase();
  if (too_small()) {
    attrset(A_NORMAL);
    // Wrapped, so that the size asked for shows on a narrow terminal too.
    const std::vector<std::string> request = wrap_text(kEnlarge, std::max(COLS, 1));
    for (int r = 0; r < LINES && r < static_cast<int>(request.size()); ++r) mvaddnstr(r, 0, request[r].c_str(), COLS);
  } else {
    for (int r = 0; r < kScreenHeight; ++r) {
      for (int c = 0; c < kScreenWidth; ++c) draw_cell(top() + r, left() + c, last_.at(r, c));
    }
    if (busy_) draw_busy();
  }
  refresh();
}

void TerminalBackend::draw_cell(int y, int x, const Cell& cell) {
  set_style(cell.fg, cell.bg);
  const cchar_t* special = line_character(cell.ch);
  if (special == nullptr && !utf8_) special = block_character(cell.ch);
  if (special != nullptr) {
    mvadd_wch(y, x, special);
    return;
  }
  const wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
  cchar_t ch;
  setcchar(&ch, text, A_NORMAL, 0, nullptr);
  mvadd_wch(y, x, &ch);
}

// Below the screen's bottom-right corner when the terminal has a row to spare,
// else in the corner itself.
void TerminalBackend::draw_busy() {
  const int y = LINES > kScreenHeight ? top() + kScreenHeight : top() + kScreenHeight - 1;
  set_style(15, 4);
  mvaddstr(y, left() + kScreenWidth - static_cast<int>(std::strlen(kBusy)), kBusy);
}

// DOS colours onto the terminal's: all 16 where it has them; with 8, a bright
// text colour becomes bold and a bright background its dark form; without
// colours, a coloured background is shown inverted.
void TerminalBackend::set_style(int fg, int bg) {
  fg &= 15;
  bg &= 15;
  if (!has_colors()) {
    attr_set((bg != 0 ? A_REVERSE : A_NORMAL) | (fg >= 8 ? A_BOLD : A_NORMAL), 0, nullptr);
    return;
  }
  const bool sixteen = COLORS >= 16;
  const auto colour = [&](int dos) { return static_cast<short>(kAnsi[dos & 7] + (sixteen && dos >= 8 ? 8 : 0)); };
  const attr_t bold = !sixteen && fg >= 8 ? A_BOLD : A_NORMAL;
  attr_set(bold, pair_for(colour(fg), colour(bg)), nullptr);
}

// Colour pairs are made as they are first needed; when the terminal has no more,
// its default pair serves.
short TerminalBackend::pair_for(short fg, short bg) {
  const int key = fg * 256 + bg;
  if (auto it = pairs_.find(key); it != pairs_.end()) return it->second;
  if (next_pair_ >= COLOR_PAIRS || init_pair(next_pair_, fg, bg) == ERR) return 0;
  pairs_[key] = next_pair_;
  return next_pair_++;
}

Event TerminalBackend::next_event() {
  if (!active_) throw std::runtime_error("terminal: shut down");
  const WaitingForKeys waiting;
  for (;;) {
    errno = 0;
    // Bytes, not ncurses' characters: it stops reading keys at a byte that is
    // not UTF-8. Function keys come as KEY_* codes.
    const int rc = getch();
    if (rc == ERR) {
      if (errno == EINTR) continue;
      throw InputEnded();
    }
    std::optional<Event> event;
    if (rc == KEY_RESIZE) {
      draw();
      Event resize;
      resize.type = Event::Type::Resize;
      return resize;
    }
    if (rc > 0xFF) {
      event = rc == KEY_MOUSE ? mouse_event() : function_key(rc);
    } else if (rc == kKeyEscape) {
      event = escape_sequence();
    } else if (const std::optional<wchar_t> ch = typed(rc)) {
      event = decode_character(*ch);
    }
    // Nothing reaches the forms while they cannot be seen.
    if (event && !too_small()) return *event;
  }
}

std::optional<Event> TerminalBackend::function_key(int key) {
  if (auto event = decode_function_key(key)) return event;
  if (key <= KEY_MAX) return std::nullopt;
  const char* name = keyname(key);
  return name != nullptr ? decode_key_name(name) : std::nullopt;
}

// A click in screen coordinates; clicks beside the screen are passed over.
std::optional<Event> TerminalBackend::mouse_event() {
  MEVENT mouse{};
  if (getmouse(&mouse) != OK || !(mouse.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))) return std::nullopt;
  const int row = mouse.y - top(), col = mouse.x - left();
  if (row < 0 || row >= kScreenHeight || col < 0 || col >= kScreenWidth) return std::nullopt;
  return Event::click(row, col);
}

// What follows an ESC that ncurses did not know: read until the sequence is whole
// or nothing more comes within the escape delay.
std::optional<Event> TerminalBackend::escape_sequence() {
  constexpr std::size_t kLongest = 32;
  std::wstring rest;
  timeout(kEscapeDelayMs);
  while (!escape_complete(rest) && rest.size() < kLongest) {
    const int rc = getch();
    if (rc == ERR) break;
    if (rc > 0xFF) {
      ungetch(rc);
      break;
    }
    if (const std::optional<wchar_t> ch = typed(rc)) rest += *ch;
  }
  timeout(-1);
  return decode_escape(rest);
}

// The character a byte of input completes: in UTF-8, or where the locale's
// character set is another, the byte read in it.
std::optional<wchar_t> TerminalBackend::typed(int byte) {
  if (utf8_) return input_.add(static_cast<unsigned char>(byte));
  const wint_t ch = std::btowc(byte);
  if (ch == WEOF) return std::nullopt;
  return static_cast<wchar_t>(ch);
}

void TerminalBackend::suspend() {
  if (!active_ || suspended_) return;
  g_restore.armed = 0;
  def_prog_mode();
  endwin();
  change_terminal_modes(never_quit_or_stop);
  write_raw(kPlainKeys);
  suspended_ = true;
}

void TerminalBackend::resume() {
  if (!active_ || !suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  refresh();
  write_raw(kReportModifiers);
  g_restore.armed = 1;
  clearok(curscr, TRUE);
  draw();
}

void TerminalBackend::shutdown() {
  if (!active_) return;
  active_ = false;
  g_restore.armed = 0;
  if (!suspended_) {
    curs_set(1);
    endwin();
  }
  // A program that cleared its screen leaves the terminal clear too, without
  // what child programs wrote on it while the forms were hidden.
  if (last_.is_clear()) write_raw(capability("clear"));
  write_raw(kPlainKeys);
  remove_signal_handlers();
  delscreen(screen_);
  if (g_active == this) g_active = nullptr;
}

// A program that ends through exit() without destroying its forms still gives
// the terminal back.
void shutdown_at_exit() {
  if (g_active != nullptr) g_active->shutdown();
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  const bool utf8 = choose_locale();
  if (tcgetattr(STDIN_FILENO, &g_restore.original) != 0 || !terminal_addresses_cursor()) return nullptr;
  remember_signal_actions();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return nullptr;
  set_term(screen);
  static const bool at_exit = std::atexit(shutdown_at_exit) == 0;
  (void)at_exit;
  return std::make_unique<TerminalBackend>(screen, utf8);
}

}  // namespace forms
