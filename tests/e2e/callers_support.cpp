// The callers' support: the site, the caller's end, screens and tmux
// (callers_support.h).
#include "tests/e2e/callers_support.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/cp437.h"

namespace callers {
namespace {

// Shared by the tmux polls and by Peer's reads, where it is the longest single wait for input.
constexpr auto kPollEvery = 20ms;

// Decodes what tmux prints, taking the length from the lead byte. E2 95 90 has length 3, so the
// mask is 0x0F and the value grows 2, 0x95, 0x2550. A stray continuation byte counts as one
// character of its own.
std::u32string FromUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t u = len == 1 ? b : b & (0x7F >> len);
    // A sequence cut off by the end of the string stops here; adding len then steps past the end
    // and ends the outer loop.
    for (int k = 1; k < len && i + k < s.size(); ++k)
      u = u << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += u;
    i += len;
  }
  return out;
}

}  // namespace

std::string RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int* rc) {
  Child c;
  c.argv = argv;
  c.env = env;
  // A test started from inside a tmux pane must not pass that session on to the commands run here.
  c.unset = {"TMUX"};
  c.out = tvtest::kCapture;
  tvtest::Output r = tvtest::RunToEnd(c, kStepTimeout);
  if (rc) *rc = r.code;
  return r.out;
}

// --- the door and the node ------------------------------------------------------

Site::Site(const std::string& taglines, int com_port, bool ansi) {
  // Door and node both lie under root, so the destructor has a single tree to remove.
  root = tvtest::MakeTempDir("tvcallers");
  door = root / "door";
  node = root / "node";
  tvtest::InstallProgram(std::string(TV_BUILD_DIR) + "/tvtag", door);
  WriteFile(door / "TAGLINES.TXT", taglines);
  tvtest::MakeNode(node, tvtest::DorinfoDef(com_port, ansi));
}

Site::~Site() {
  // With an error code, remove_all reports a failed removal without throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(root, ec);
}

// Works on a copy of the caller's Child: its descriptors and environment stay and the MX_
// variables are added, but argv and dir are overwritten.
pid_t Site::StartDoor(const std::string& com, Child c) const {
  c.argv = {Door()};
  c.env.push_back("MX_COM1=" + com);
  c.env.push_back("MX_CONSOLE=none");
  c.dir = node;
  return Spawn(c);
}

Peer::~Peer() {
  // The line closes first; the wait of 0 ms then kills a door that is still running. After a
  // successful Finish pid_ is -1 and there is nothing left to wait for.
  HangUp();
  if (pid_ > 0) WaitExit(pid_, 0ms);
}

bool Peer::WaitFor(const std::string& text, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  // Looks through what has already arrived before it reads, so text that came during an earlier
  // wait is found at once. got_ is never cut, so offsets into received() stay valid as `from`.
  while (got_.find(text, from) == std::string::npos) {
    if (fd_ < 0 || std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
  }
  return true;
}

void Peer::Send(const std::string& keys) {
  // A short write fails too. ASSERT only returns from Send, so the calling test runs on after the
  // failure.
  ASSERT_EQ(::write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void Peer::HangUp() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int Peer::Finish() {
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  for (;;) {
    if (const std::optional<int> code = tvtest::ExitedNow(pid_)) {
      // The process has been reaped, so the destructor must not wait for this number again. On a
      // time-out pid_ stays set and the destructor ends the door.
      pid_ = -1;
      return *code;
    }
    if (std::chrono::steady_clock::now() > deadline) return tvtest::kNotEnded;
    // ReadSome does its own waiting while the line is open; without the sleep, a closed line would
    // turn this into a busy loop.
    if (fd_ < 0 || !ReadSome()) std::this_thread::sleep_for(kPollEvery);
  }
}

std::pair<char, std::string> Peer::LastListed() const {
  // Counts down, so the highest digit listed is the one returned.
  for (char d = '9'; d >= '0'; --d)
    if (std::optional<std::string> text = tvtest::FindListed(got_, d)) return {d, *text};
  return {'?', "(nothing listed)"};
}

bool Peer::ReadSome() {
  // Zero bytes within the wait only means a quiet line; a negative result means it is gone, and
  // fd_ is closed at once.
  if (tvtest::ReadSome(fd_, got_, static_cast<int>(kPollEvery / 1ms)) >= 0) return true;
  HangUp();
  return false;
}

// --- screens ----------------------------------------------------------------------

Row Shown(const std::string& cp437) {
  Row r;
  for (char ch : cp437) {
    auto b = static_cast<std::uint8_t>(ch);
    // One character per byte keeps columns equal to byte offsets. Bytes outside 0x20 to 0x7E go
    // through the code page table: 0xD6 becomes U+2553.
    r += b >= 0x20 && b < 0x7F ? static_cast<char32_t>(b) : platform::Cp437ToUnicode(b);
  }
  return r;
}

std::string Utf8(const Row& row) {
  std::string out;
  for (char32_t u : row) platform::AppendUtf8(u, out);
  return out;
}

std::string Cp437(const Row& row) {
  std::string out;
  for (char32_t u : row) {
    if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else {
      auto c = platform::UnicodeToCp437(u);
      out += c ? static_cast<char>(*c) : '?';
    }
  }
  return out;
}

std::string Dump(const Screen& s) {
  std::string out = "\n";
  for (std::size_t y = 0; y < s.size(); ++y) {
    out += (y < 9 ? " " : "") + std::to_string(y + 1) + "|" + Utf8(s[y]) + "|\n";
  }
  return out;
}

// w must be at least 2. BoxText adds two strokes to its text, so 32 characters inside match a top
// of width 34.
std::string BoxTop(int w) {
  return "\xD6" + std::string(w - 2, '\xC4') + "\xB7";
}
std::string BoxSeparator(int w) {
  return "\xC7" + std::string(w - 2, '\xC4') + "\xB6";
}
std::string BoxBottom(int w) {
  return "\xD3" + std::string(w - 2, '\xC4') + "\xBD";
}
std::string BoxText(const std::string& inside) {
  return "\xBA" + inside + "\xBA";
}

bool At(const Screen& s, int row, int col, const std::string& cp437) {
  if (row < 1 || row > static_cast<int>(s.size())) return false;
  Row want = Shown(cp437);
  // compare shortens its range at the row's end, so text that would run past the right edge does
  // not match. Column 23 is index 22.
  return s[row - 1].compare(col - 1, want.size(), want) == 0;
}

std::vector<std::pair<char, std::string>> ListOn(const Screen& s) {
  std::vector<std::pair<char, std::string>> list;
  for (int y = 2; y <= static_cast<int>(s.size()); ++y) {
    std::string r = Cp437(s[y - 1]);
    while (!r.empty() && r.back() == ' ') r.pop_back();
    // In " [3] ... text" the digit is at index 2, "] ... " fills 3 to 8 and the text starts at 9.
    // The size test comes first, so the indexing stays in range and a line without text is left
    // out.
    if (r.size() > 9 && r.compare(0, 2, " [") == 0 && r[2] >= '0' && r[2] <= '9' &&
        r.compare(3, 6, "] ... ") == 0)
      list.emplace_back(r[2], r.substr(9));
  }
  return list;
}

bool MenuShown(const Screen& s) {
  // Every row of the box must match, so a menu still being drawn does not count.
  return At(s, 15, 24, BoxTop(32)) && At(s, 16, 24, BoxText("           Main Menu          ")) &&
         At(s, 17, 24, BoxSeparator(32)) &&
         At(s, 18, 24, BoxText(" Ten more random TagLines     ")) &&
         At(s, 19, 24, BoxText(" Search TagLines              ")) &&
         At(s, 20, 24, BoxText(" Write your own TagLine       ")) && At(s, 21, 24, BoxBottom(32));
}

// --- tmux -------------------------------------------------------------------------

Tmux::Tmux(const std::string& shell, const std::vector<std::string>& env, int cols, int rows)
    : cols_(cols), rows_(rows) {
  // Atomic because tests start terminals from several threads; with the process id it gives each
  // server its own socket name.
  static std::atomic<int> serial{0};
  socket_ = "tvcallers-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  log_ = tvtest::MakeTempDir("tvtmux") / "pane.log";
  WriteFile(log_, "");
  env_ = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "SHELL=/bin/sh"};
  env_.insert(env_.end(), env.begin(), env.end());
  int rc = -1;
  // The command waits for one Enter, so that the log sees all it shows, and
  // runs with job control, as at a sysop's prompt: each command a job.
  RunProgram(Cmd({"new-session", "-d", "-s", "call", "-x", std::to_string(cols_), "-y",
                  std::to_string(rows_), "read go; set -m; " + shell}),
             env_, &rc);
  // ok_ stays false on an early return, which tests check before they use the terminal.
  if (rc != 0) return;
  socket_path_ = RunProgram(Cmd({"display-message", "-p", "#{socket_path}"}), env_);
  while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
  RunProgram(Cmd({"set-option", "-g", "status", "off"}), env_);
  // Keeps the pane after its command ends, so the last screen can still be captured.
  RunProgram(Cmd({"set-option", "-g", "remain-on-exit", "on"}), env_);
  RunProgram(Cmd({"pipe-pane", "-t", "call", "cat >> '" + log_.string() + "'"}), env_, &rc);
  if (rc != 0) return;
  // Answers the shell's "read go" only now that pipe-pane is attached; sent earlier, the first
  // output could miss the log that Seen counts in.
  Keys({"Enter"});
  ok_ = true;
}

Tmux::~Tmux() {
  RunProgram(Cmd({"kill-server"}), env_);
  std::error_code ec;
  if (!socket_path_.empty()) fs::remove(socket_path_, ec);  // kill-server leaves it
  fs::remove_all(log_.parent_path(), ec);
}

std::vector<std::string> Tmux::Cmd(std::vector<std::string> args) const {
  // A server of its own through -L, and no user configuration to change its behaviour.
  std::vector<std::string> cmd = {"tmux", "-u", "-L", socket_, "-f", "/dev/null"};
  cmd.insert(cmd.end(), args.begin(), args.end());
  return cmd;
}

void Tmux::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "call"};
  args.insert(args.end(), keys.begin(), keys.end());
  RunProgram(Cmd(args), env_);
}

void Tmux::Type(const std::string& text) {
  // With -l tmux takes no key names: "Enter" is typed as five letters.
  RunProgram(Cmd({"send-keys", "-t", "call", "-l", text}), env_);
}

void Tmux::Resize(int cols, int rows) {
  // Capture pads and cuts to these sizes, so they must follow the window.
  cols_ = cols;
  rows_ = rows;
  RunProgram(
      Cmd({"resize-window", "-t", "call", "-x", std::to_string(cols), "-y", std::to_string(rows)}),
      env_);
}

void Tmux::KillWindow() {
  RunProgram(Cmd({"kill-window", "-t", "call"}), env_);
}

Screen Tmux::Capture() {
  std::string text = RunProgram(Cmd({"capture-pane", "-p", "-t", "call"}), env_);
  Screen s;
  const auto rows = static_cast<std::size_t>(rows_), cols = static_cast<std::size_t>(cols_);
  std::stringstream lines(text);
  for (std::string l; s.size() < rows && std::getline(lines, l);) {
    Row r = FromUtf8(l);
    // tmux leaves off blanks at the ends of rows; padding them back lets At compare blanks and
    // reach any column.
    r.resize(cols, U' ');
    s.push_back(r);
  }
  while (s.size() < rows) s.push_back(Row(cols, U' '));
  return s;
}

std::vector<std::string> Tmux::CaptureColours(bool trailing) {
  std::vector<std::string> args = {"capture-pane", "-p", "-e", "-t", "call"};
  if (trailing) args.push_back("-N");
  std::string text = RunProgram(Cmd(args), env_);
  std::vector<std::string> rows;
  std::stringstream lines(text);
  for (std::string l; std::getline(lines, l);) rows.push_back(l);
  // Rows are bytes with escape sequences, so only their number is evened out, not their width.
  rows.resize(static_cast<std::size_t>(rows_));
  return rows;
}

std::size_t Tmux::Seen(const std::string& text) const {
  std::string log = ReadFile(log_);
  std::size_t n = 0;
  // Stepping by one byte counts overlapping matches too. The log is the raw output, so text with
  // an escape sequence in its middle is not found.
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

bool Tmux::WaitFor(const std::function<bool(const Screen&)>& ok, Screen* last,
                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The screen is judged before the clock, so even a zero timeout gets one look, and *last is
    // the very screen that was judged.
    Screen s = Capture();
    bool good = ok(s);
    if (last) *last = s;
    if (good) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollEvery);
  }
}

bool Tmux::WaitForNth(const std::string& text, std::size_t count,
                      const std::function<bool(const Screen&)>& ok, Screen* last) {
  // This deadline covers the count alone; WaitFor then starts its own, so the whole call can take
  // about twice kStepTimeout.
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  while (Seen(text) < count) {
    if (std::chrono::steady_clock::now() > deadline) {
      if (last) *last = Capture();
      return false;
    }
    std::this_thread::sleep_for(kPollEvery);
  }
  return WaitFor(ok, last);
}

}  // namespace callers
