#include "platform/host/console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/fossil.h"
#include "platform/host/restore.h"

namespace platform {
namespace {

// PC colour number -> ANSI colour number (its own inverse).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightColours = 16;  // terminals with this many have bright colours of their own
constexpr std::uint8_t kBlinkBit = 0x80;

}  // namespace

HostConsole::HostConsole(HostFossil* fossil) : fossil_(fossil) {}

HostConsole::HostConsole(HostFossil* fossil, int key_fd, int out_fd, const char* term)
    : fossil_(fossil), key_fd_(key_fd), out_fd_(out_fd) {
  caps_ = LoadTermCaps(term, out_fd);
  keys_ = std::make_unique<KeyDecoder>(term ? term : ::getenv("TERM"));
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
  bool same = key_fd_ == out_fd_ || (::fstat(key_fd_, &ks) == 0 && ::fstat(out_fd_, &os) == 0 &&
                                     ks.st_rdev == os.st_rdev);
  if (key_fd_ >= 0 && !same && ::isatty(key_fd_)) {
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
  QuerySize();
  Put(caps_.smkx + caps_.sgr0 + caps_.clear);
  started_ = true;
}

void HostConsole::QuerySize() {
  struct winsize ws {};
  rows_ = kScreenRows;
  cols_ = kScreenCols;
  if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    if (ws.ws_row < rows_) rows_ = ws.ws_row;
    if (ws.ws_col < cols_) cols_ = ws.ws_col;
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
      return;  // the terminal is gone; nothing more to show
    }
  }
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

void HostConsole::Render() {
  if (headless() || !started_) return;
  last_render_ = Clock::now();
  if (TakeResize()) {
    QuerySize();
    full_ = true;
  }
  std::string out;
  if (full_) out += caps_.sgr0 + caps_.clear;
  const std::uint8_t* cells = this->cells();
  int at_x = -1, at_y = -1;  // where the terminal's cursor is, -1 = not known
  int attr = -1;
  for (int y = 0; y < rows_; ++y) {
    for (int x = 0; x < cols_; ++x) {
      int o = y * kRowBytes + x * 2;
      if (!full_ && drawn_[o] == cells[o] && drawn_[o + 1] == cells[o + 1]) continue;
      if (out.empty() || at_x < 0) out += caps_.civis;
      if (at_x != x || at_y != y) out += caps_.Cup(y, x);
      if (attr != cells[o + 1]) {
        attr = cells[o + 1];
        Sgr(static_cast<std::uint8_t>(attr), out);
      }
      AppendCp437AsUtf8(cells[o], out);
      drawn_[o] = cells[o];
      drawn_[o + 1] = cells[o + 1];
      at_x = x + 1;
      at_y = y;
      if (at_x >= cols_) at_x = -1;  // the last column may have wrapped
    }
  }
  full_ = false;
  if (pending_bells_ > 0) {
    out += caps_.bel;  // one ring per drawing is enough to be heard
    pending_bells_ = 0;
  }
  int cx = WhereX() - 1, cy = WhereY() - 1;
  if (!out.empty() || cx != drawn_x_ || cy != drawn_y_) {
    if (cx < cols_ && cy < rows_) out += caps_.Cup(cy, cx) + caps_.cnorm;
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
      key_fd_ = -1;  // the keyboard is gone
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
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    int timeout = static_cast<int>(left.count());
    if (keys_ && keys_->Pending()) timeout = std::min(timeout, keys_->EscapeWaitMs());
    fds.clear();
    if (fossil_) fossil_->AddPollFds(fds);
    if (!headless() && key_fd_ >= 0) fds.push_back({key_fd_, POLLIN, 0});
    ::poll(fds.data(), fds.size(), timeout);
    if (!headless() && TakeResize()) {
      QuerySize();
      full_ = true;
      Render();
    }
  }
}

void HostConsole::Shutdown() {
  if (headless() || !started_) return;
  Render();
  // The cursor goes below the door's last line, where the shell goes on.
  int y = WhereY() < rows_ ? WhereY() : rows_;
  std::string out = caps_.sgr0 + caps_.Cup(y - 1, 0);
  if (WhereX() > 1) out += "\r\n";
  Put(out);
  RestoreNow(restore_reset_);
  RestoreNow(restore_modes_);
  RestoreNow(restore_keys_);
  started_ = false;
}

}  // namespace platform
