// The host console: the cell screen drawn on the sysop's terminal (only the
// cells that changed), the sysop's keys, pauses and the idle wait on the
// caller's connection and the keyboard; or headless; see console.h.
#include "platform/host/console.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "platform/host/fossil.h"
#include "platform/host/restore.h"

namespace platform {
namespace {

// PC colour number -> ANSI colour number (its own inverse).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightColours = 16;  // terminals with this many have bright colours of their own
constexpr std::uint8_t kBlinkBit = 0x80;

bool NamesUtf8(std::string_view codeset) {
  std::string up;
  for (char c : codeset) up += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return up.find("UTF-8") != std::string::npos || up.find("UTF8") != std::string::npos;
}

bool HungUp(int fd) {
  pollfd p{fd, 0, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
}

}  // namespace

ScreenPlacement PlaceScreen(int term_rows, int term_cols, bool status_bar, int cursor_row,
                            int& top) {
  ScreenPlacement p;
  if (term_rows < kMinRows || term_cols < kMinCols) return p;
  p.fits = true;
  const int bar_rows = status_bar ? kStatusRows : 0;
  const int text_rows = kScreenRows - bar_rows;
  const int shown = std::min(text_rows, term_rows - bar_rows);
  if (cursor_row >= 0 && cursor_row < text_rows) {
    if (cursor_row < top) top = cursor_row;
    if (cursor_row >= top + shown) top = cursor_row - shown + 1;
  }
  top = std::clamp(top, 0, text_rows - shown);
  p.rows.assign(static_cast<std::size_t>(term_rows), -1);
  for (int i = 0; i < shown; ++i) p.rows[static_cast<std::size_t>(i)] = top + i;
  for (int i = 0; i < bar_rows; ++i)
    p.rows[static_cast<std::size_t>(term_rows - bar_rows + i)] = text_rows + i;
  return p;
}

bool LocaleIsUtf8() {
  // The character set of the locale the environment names, asked without
  // changing the process's own locale (the kit's text handling stays "C").
  locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (loc != static_cast<locale_t>(nullptr)) {
    bool utf8 = NamesUtf8(::nl_langinfo_l(CODESET, loc));
    ::freelocale(loc);
    return utf8;
  }
  // A locale that is not installed: its name says what the terminal speaks.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = ::getenv(name);
    if (v && *v) return NamesUtf8(v);
  }
  return false;
}

HostConsole::HostConsole(HostFossil* fossil) : fossil_(fossil) {}

HostConsole::HostConsole(HostFossil* fossil, int key_fd, int out_fd, const char* term)
    : fossil_(fossil), key_fd_(key_fd), out_fd_(out_fd) {
  caps_ = LoadTermCaps(term, out_fd);
  keys_ = std::make_unique<KeyDecoder>(term ? term : ::getenv("TERM"));
  utf8_ = LocaleIsUtf8();
  Start();
}

HostConsole::~HostConsole() {
  Shutdown();
}

void HostConsole::Start() {
  struct termios t {};
  if (::tcgetattr(out_fd_, &t) == 0) {
    restore_modes_ = RestoreTerminal(out_fd_, t);
    struct termios raw = t;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(out_fd_, TCSANOW, &raw);
  }
  struct stat ks {
  }, os{};
  keys_on_screen_ = key_fd_ == out_fd_ || (key_fd_ >= 0 && ::fstat(key_fd_, &ks) == 0 &&
                                           ::fstat(out_fd_, &os) == 0 && ks.st_rdev == os.st_rdev);
  if (key_fd_ >= 0 && !keys_on_screen_ && ::isatty(key_fd_)) {
    // Keys from another terminal than the screen: that one goes raw too.
    struct termios k {};
    if (::tcgetattr(key_fd_, &k) == 0) {
      restore_keys_ = RestoreTerminal(key_fd_, k);
      struct termios raw = k;
      ::cfmakeraw(&raw);
      ::tcsetattr(key_fd_, TCSANOW, &raw);
    }
  }
  restore_reset_ = RestoreWrite(out_fd_, caps_.sgr0 + caps_.cnorm + caps_.rmkx);
  SetSysopTerminal(out_fd_, key_fd_);
  QuerySize();
  started_ = true;
  Put(caps_.smkx + caps_.sgr0 + caps_.clear);
}

void HostConsole::QuerySize() {
  struct winsize ws {};
  term_rows_ = kScreenRows;
  term_cols_ = kScreenCols;
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term_rows_ = ws.ws_row;
    term_cols_ = ws.ws_col;
  }
}

void HostConsole::Put(const std::string& bytes) {
  std::size_t done = 0;
  while (out_fd_ >= 0 && done < bytes.size()) {
    ssize_t n = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd_, POLLOUT, 0};
      ::poll(&p, 1, kIdleWaitMs);
    } else {
      LoseScreen();  // the terminal is gone; nothing more to show
    }
  }
}

void HostConsole::LoseScreen() {
  // Nothing is put back on a terminal that has gone: the entries go unused.
  RestoreForget(restore_reset_);
  RestoreForget(restore_modes_);
  restore_reset_ = restore_modes_ = -1;
  if (!keys_on_screen_ && key_fd_ >= 0 && !HungUp(key_fd_)) {
    RestoreNow(restore_keys_);  // a keyboard of its own is still there
  } else {
    RestoreForget(restore_keys_);
  }
  restore_keys_ = -1;
  out_fd_ = key_fd_ = -1;
  SetSysopTerminal(-1, -1);
  SysopTerminalGone();
}

void HostConsole::LoseKeys() {
  if (keys_on_screen_) {
    LoseScreen();
    return;
  }
  RestoreForget(restore_keys_);
  restore_keys_ = -1;
  key_fd_ = -1;
  SetSysopTerminal(out_fd_, -1);
}

void HostConsole::CheckHangup() {
  if (!TakeSysopHangup()) return;
  if (out_fd_ >= 0 && HungUp(out_fd_)) LoseScreen();
  if (key_fd_ >= 0 && HungUp(key_fd_)) LoseKeys();
}

void HostConsole::Sgr(std::uint8_t attr, std::string& out) const {
  int fore = attr & 0x0F, back = (attr >> 4) & 0x07;
  bool bright = fore >= 8;
  bool wide = caps_.colors >= kBrightColours;
  out += caps_.sgr0;
  if (bright && !wide) out += caps_.bold;
  if (attr & kBlinkBit) out += caps_.blink.empty() ? caps_.bold : caps_.blink;
  out += caps_.Fore(kPcToAnsi[fore & 7] + (bright && wide ? 8 : 0));
  out += caps_.Back(kPcToAnsi[back]);
}

bool HostConsole::StatusBarShown() const {
  for (int y = kScreenRows - kStatusRows + 1; y <= kScreenRows; ++y)
    for (int x = 1; x <= kScreenCols; ++x)
      if (AttrAt(x, y) != kStatusBarAttr) return false;
  return true;
}

int HostConsole::TerminalRowOf(int screen_row) const {
  auto it = std::find(shown_.begin(), shown_.end(), screen_row);
  return it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin());
}

void HostConsole::TakeBells(std::string& out) {
  if (pending_bells_ > 0) {
    out += caps_.bel;  // one ring per drawing is enough to be heard
    pending_bells_ = 0;
  }
}

void HostConsole::RenderNotice() {
  std::string out;
  if (!notice_ || full_) {
    std::string text = "Terminal too small: " + std::to_string(term_cols_) + "x" +
                       std::to_string(term_rows_) + ", the door's screen needs " +
                       std::to_string(kMinCols) + "x" + std::to_string(kMinRows);
    // Short of the last column, so that no terminal wraps it.
    if (term_cols_ > 1 && static_cast<int>(text.size()) >= term_cols_)
      text.resize(static_cast<std::size_t>(term_cols_ - 1));
    out += caps_.civis + caps_.sgr0 + caps_.clear + text;
    notice_ = true;
    full_ = false;
    shown_.clear();
    drawn_x_ = drawn_y_ = -1;
  }
  TakeBells(out);
  if (!out.empty()) Put(out);
}

void HostConsole::Render() {
  if (headless() || !started_) return;
  CheckHangup();
  if (headless()) return;
  last_render_ = Clock::now();
  if (TakeResize()) {
    QuerySize();
    full_ = true;
  }
  const bool bar = StatusBarShown();
  ScreenPlacement place = PlaceScreen(term_rows_, term_cols_, bar, WhereY() - 1, top_);
  if (!place.fits) {
    RenderNotice();
    return;
  }
  // A new placement, or the bar going on or off (its colours beyond column
  // 80 come or go), draws everything.
  if (notice_ || place.rows != shown_ || bar != bar_) {
    shown_ = std::move(place.rows);
    notice_ = false;
    bar_ = bar;
    full_ = true;
  }
  std::string out;
  if (full_) out += caps_.sgr0 + caps_.clear;
  const std::uint8_t* cells = this->cells();
  int at_x = -1, at_y = -1;  // where the terminal's cursor is, -1 = not known
  int attr = -1;
  for (int t = 0; t < term_rows_; ++t) {
    const int y = shown_[static_cast<std::size_t>(t)];
    if (y < 0) continue;
    const bool bar_row = bar && y >= kScreenRows - kStatusRows;
    for (int x = 0; x < kScreenCols; ++x) {
      int o = y * kRowBytes + x * 2;
      if (!full_ && drawn_[o] == cells[o] && drawn_[o + 1] == cells[o + 1]) continue;
      if (out.empty() || at_x < 0) out += caps_.civis;
      if (at_x != x || at_y != t) out += caps_.Cup(t, x);
      if (attr != cells[o + 1]) {
        attr = cells[o + 1];
        Sgr(static_cast<std::uint8_t>(attr), out);
      }
      if (utf8_) {
        AppendCp437AsUtf8(cells[o], out);
      } else {
        out += Cp437ToAscii(cells[o]);
      }
      drawn_[o] = cells[o];
      drawn_[o + 1] = cells[o + 1];
      at_x = x + 1;
      at_y = t;
      if (bar_row && x == kScreenCols - 1 && term_cols_ > kScreenCols) {
        // The bar goes on to the terminal's right edge in its last cell's colours.
        out.append(static_cast<std::size_t>(term_cols_ - kScreenCols), ' ');
        at_x = -1;
      }
      if (at_x >= term_cols_) at_x = -1;  // the last column may have wrapped
    }
  }
  full_ = false;
  TakeBells(out);
  const int cx = WhereX() - 1, cy = TerminalRowOf(WhereY() - 1);
  if (!out.empty() || cx != drawn_x_ || cy != drawn_y_) {
    if (cy >= 0 && cx < term_cols_) {
      out += caps_.Cup(cy, cx) + caps_.cnorm;
    } else {
      out += caps_.civis;  // the cursor is on a row the terminal has no room for
    }
    drawn_x_ = cx;
    drawn_y_ = cy;
  }
  if (!out.empty()) Put(out);
}

void HostConsole::Bell() {
  CellConsole::Bell();
  ++pending_bells_;
}

void HostConsole::ReadKeys() {
  if (headless() || key_fd_ < 0) return;
  pollfd p{key_fd_, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
    char buf[kKeyReadChunk];
    ssize_t n = ::read(key_fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
      LoseKeys();  // the keyboard is gone
      return;
    }
    last_key_byte_ = Clock::now();
    keys_->Feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  if (keys_->Pending() &&
      Clock::now() - last_key_byte_ >= std::chrono::milliseconds(keys_->EscapeWaitMs()))
    keys_->Timeout();
}

bool HostConsole::KeyPressed() {
  if (headless()) return false;
  ReadKeys();
  if (!keys_->HasKey() &&
      Clock::now() - last_render_ >= std::chrono::milliseconds(kRenderIntervalMs))
    Render();
  return keys_->HasKey();
}

std::uint8_t HostConsole::ReadKey() {
  if (headless()) return 0;
  ReadKeys();
  while (!keys_->HasKey() && key_fd_ >= 0) Wait(kIdleWaitMs, true);
  return keys_->TakeByte();
}

void HostConsole::Delay(std::uint32_t ms) {
  Wait(static_cast<int>(ms), false);
}

bool HostConsole::InputWaiting() const {
  return (keys_ && keys_->HasKey()) || (fossil_ && fossil_->InputWaiting());
}

void HostConsole::Wait(int ms, bool until_input) {
  Render();
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // A caller hanging up (SIGHUP, or the connection closing) ends a wait for
  // input too, so the kit's watch sees it at once however long the wait.
  const int carriers = fossil_ ? fossil_->Carriers() : 0;
  std::vector<pollfd> fds;
  for (;;) {
    ReadKeys();
    if (fossil_) fossil_->Pump();
    if (until_input && (InputWaiting() || (fossil_ && fossil_->Carriers() < carriers))) return;
    if (EndAsked() || LocalCallLost()) return;  // the kit ends the run as soon as it is back
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    int timeout = static_cast<int>(left.count());
    if (keys_ && keys_->Pending()) timeout = std::min(timeout, keys_->EscapeWaitMs());
    if (const int wake = fossil_ ? fossil_->WakeWithinMs() : -1; wake >= 0)
      timeout = std::min(timeout, wake);
    fds.clear();
    if (fossil_) fossil_->AddPollFds(fds);
    if (!headless() && key_fd_ >= 0) fds.push_back({key_fd_, POLLIN, 0});
    if (SignalWakeFd() >= 0) fds.push_back({SignalWakeFd(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), timeout);
    DrainSignalWake();
    if (!headless()) {
      CheckHangup();
      if (TakeResize()) {
        QuerySize();
        full_ = true;
        Render();
      }
    }
  }
}

void HostConsole::Shutdown() {
  if (headless() || !started_) return;
  Render();
  if (!headless()) {
    // The cursor goes below the door's last line, where the shell goes on.
    std::string out = caps_.sgr0;
    if (notice_) {
      out += term_rows_ > 1 ? caps_.Cup(1, 0) : "\r\n";
    } else {
      int y = TerminalRowOf(WhereY() - 1);
      bool below = WhereX() > 1;
      if (y < 0) {  // a cursor on a row not shown: below everything
        y = term_rows_ - 1;
        below = true;
      }
      out += caps_.Cup(y, 0);
      if (below) out += "\r\n";
    }
    Put(out);
  }
  RestoreNow(restore_reset_);
  RestoreNow(restore_modes_);
  RestoreNow(restore_keys_);
  restore_reset_ = restore_modes_ = restore_keys_ = -1;
  SetSysopTerminal(-1, -1);
  started_ = false;
}

}  // namespace platform
