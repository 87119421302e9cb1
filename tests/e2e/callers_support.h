// Support for the end-to-end tests with real callers (tests/e2e/callers_*,
// console_*, cli_e2e_test): the door copied into a temporary door directory
// beside a node directory, the test as the caller on its end of the
// connection, the screens a terminal shows, and a terminal of its own for a
// client program: a private tmux server at 80 x 25 whose screen the test
// reads back and whose keys it types. Processes, sockets and files come from
// tests/support/.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/node.h"
#include "tests/support/process.h"
#include "tests/support/socket.h"

namespace callers {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr auto kStepTimeout = 15s;  // keeps a broken call from hanging the test
inline constexpr int kRows = 25, kCols = 80;
using tvtest::kSignature;
inline const std::string kTitle = "Tessaravolin Tag v1.01";

using tvtest::MissingTools;

// Skips a test whose tools are missing, or fails it when CI is set (there
// the Makefile has installed them, so missing means broken).
#define CALLERS_REQUIRE_TOOLS(...)                                                       \
  do {                                                                                   \
    const std::string missing_tools = ::callers::MissingTools({__VA_ARGS__});            \
    if (!missing_tools.empty()) {                                                        \
      if (std::getenv("CI")) FAIL() << "missing tools (install them):" << missing_tools; \
      GTEST_SKIP() << "missing tools:" << missing_tools;                                 \
    }                                                                                    \
  } while (0)

// --- processes, sockets, files (tests/support/) ----------------------------------

using tvtest::Child;
using tvtest::FreePort;
using tvtest::LoopbackConnect;
using tvtest::Spawn;

// The exit code, tvtest::kSignalled + n for signal n, or tvtest::kNotEnded
// when it did not end in time (then killed).
inline int WaitExit(pid_t pid, std::chrono::milliseconds timeout = kStepTimeout) {
  return tvtest::WaitExit(pid, timeout);
}
// Runs a program to its end; its standard output, and its exit code in *rc.
std::string RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int* rc = nullptr);
// Waits until something listens on 127.0.0.1:port, or `pid` has ended.
inline bool WaitListening(int port, pid_t pid) {
  return tvtest::WaitListening(port, pid, kStepTimeout);
}

inline std::string ReadFile(const fs::path& p) {
  return tvtest::ReadFileBytes(p);
}
inline void WriteFile(const fs::path& p, const std::string& bytes) {
  tvtest::WriteFileBytes(p, bytes);
}

// --- the door and the node ------------------------------------------------------

// A door directory with a copy of build/tvtag and TAGLINES.TXT beside it,
// and a node directory with DORINFO1.DEF (COM<port>, ANSI or not) and MSGTMP.
struct Site {
  Site(const std::string& taglines, int com_port = 1, bool ansi = true);
  ~Site();
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  std::string Message() const { return ReadFile(node / "MSGTMP"); }
  std::string Door() const { return (door / "tvtag").string(); }
  // The door started in the node directory with the caller on `com`
  // (MX_COM1) and no sysop screen.
  pid_t StartDoor(const std::string& com, Child extra = {}) const;

  fs::path root, door, node;
};

using tvtest::kMessage;

// The test as the caller, on its end `fd` of the connection to door process
// `pid` (both owned: the end closes, a door still running is killed).
class Peer {
 public:
  Peer(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  const std::string& received() const { return got_; }
  // Reads until `text` has arrived after byte `from`; false on time-out or hang-up.
  bool WaitFor(const std::string& text, std::size_t from = 0);
  void Send(const std::string& keys);
  void HangUp();
  // The exit code, tvtest::kSignalled + n for signal n, or tvtest::kNotEnded
  // when it has not ended in time; keeps reading meanwhile so the door never
  // waits on a full line.
  int Finish();
  // The last digit a caller without ANSI had listed and its text
  // (" [d] ... text" lines); '?' when nothing was listed.
  std::pair<char, std::string> LastListed() const;

 private:
  bool ReadSome();  // one wait for input; false once the line is gone
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string got_;
};

// --- screens ----------------------------------------------------------------------

using Row = std::u32string;
using Screen = std::vector<Row>;  // kRows rows of kCols characters

// Code page 437 text as the characters a terminal shows for it.
Row Shown(const std::string& cp437);
std::string Utf8(const Row& row);
// Back from the screen to code page 437 (characters the code page lacks become '?').
std::string Cp437(const Row& row);
std::string Dump(const Screen& s);

// Box rows in code page 437: width w including the corners.
std::string BoxTop(int w);
std::string BoxSeparator(int w);
std::string BoxBottom(int w);
std::string BoxText(const std::string& inside);  // 0xBA, inside, 0xBA

// True when row `row` shows `cp437` from column `col` on (both from 1).
bool At(const Screen& s, int row, int col, const std::string& cp437);
// The list lines on a screen: digit and text of each " [d] ... text" row.
std::vector<std::pair<char, std::string>> ListOn(const Screen& s);
// The menu box of the main menu, rows 15-21 at column 24.
bool MenuShown(const Screen& s);

// A private tmux server running one shell command in an 80 x 25 window (or
// another size), with job control as at a sysop's prompt. Everything the pane receives is also
// logged, so a test can wait for the n-th appearance of a screen even when it looks like the one
// before.
class Tmux {
 public:
  // `shell` runs under sh -c once Start has the log attached; `env` adds to
  // the server's environment (a UTF-8 locale is always set).
  Tmux(const std::string& shell, const std::vector<std::string>& env = {}, int cols = kCols,
       int rows = kRows);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool ok() const { return ok_; }
  void Keys(const std::vector<std::string>& keys);  // tmux key names (Enter, F2, M-d)
  void Type(const std::string& text);               // literal text
  void Resize(int cols, int rows);                  // the window, as a sysop drags it
  void KillWindow();                                // the window closed, its terminal gone
  Screen Capture();                                 // rows x cols of the window's present size
  // The pane's rows with tmux's SGR sequences for the cells' colours
  // (capture-pane -e); with `trailing`, blanks at the ends of the rows too.
  std::vector<std::string> CaptureColours(bool trailing = false);
  // How often `text` (UTF-8) has reached the pane so far.
  std::size_t Seen(const std::string& text) const;
  // Polls the screen until `ok` holds for it; the last screen in *last.
  bool WaitFor(const std::function<bool(const Screen&)>& ok, Screen* last = nullptr,
               std::chrono::milliseconds timeout = kStepTimeout);
  // Waits until `text` has reached the pane `count` times and then `ok` holds.
  bool WaitForNth(const std::string& text, std::size_t count,
                  const std::function<bool(const Screen&)>& ok, Screen* last = nullptr);

 private:
  std::vector<std::string> Cmd(std::vector<std::string> args) const;
  std::string socket_;
  std::string socket_path_;  // the server's socket file
  fs::path log_;
  std::vector<std::string> env_;
  int cols_ = kCols, rows_ = kRows;
  bool ok_ = false;
};

}  // namespace callers
