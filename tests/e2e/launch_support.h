// The real door started as each of today's Linux BBSes starts a door, built
// from what those BBSes do (no BBS installed, none of their code): the
// directories and drop files each one writes (names, letter case, line
// ends), the arguments and working directory it gives, the descriptors it
// leaves open, and the terminal or socket it puts the caller on. The test
// is the BBS's relay and the caller at once, on the BBS's end of that
// terminal, pipe or socket. Used by tests/e2e/launch_bbs_test.cpp.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace launch {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr auto kStepTimeout = 15s;  // keeps a broken launch from hanging the test
inline constexpr int kTaglines = 30;       // "Launch tagline 1" ... in TAGLINES.TXT

// The launch styles of ../shared facts, one each.
enum class Style {
  kSynchronetStdioRaw,     // forkpty, binary door: a raw pseudo-terminal; DOOR32.SYS type 0
  kSynchronetStdioCooked,  // forkpty with the system's default modes; editor: MSGTMP, MSGINF
  kSynchronetPipes,        // standard I/O redirected: pipes; DOOR32.SYS type 0
  kSynchronetSocket,       // fds 0-2 /dev/null, the duplicated socket in DOOR32.SYS type 2
  kEnigmaStdioDoor32,      // node-pty, door32.sys type 2 handle -1, /P{dropFilePath}
  kEnigmaStdioDorinfo,     // node-pty, DORINFOa.DEF on node 11, its env replacing ours
  kEnigmaStdioDoorSys,     // node-pty, DOOR.SYS of 52 lines
  kEnigmaSocket,           // node-pty, the raw bridge at {srvPort}: /Cconnect:...
  kEnvy,                   // raw 80x24 pty, setsid + TIOCSCTTY, bare node number, BBS dir
  kInetd,                  // xinetd / systemd: the socket on fds 0, 1 and 2
};
const char* Name(Style s);
inline void PrintTo(Style s, std::ostream* os) {
  *os << Name(s);
}
std::vector<Style> AllStyles();

// One door started in that style: the BBS's end of the caller's connection,
// read and written by the test as the caller.
class Launch {
 public:
  // Lays out the BBS's tree under a temporary directory and starts the door
  // with the style's arguments and `extra` after them.
  Launch(Style style, const std::vector<std::string>& extra = {});
  ~Launch();
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  bool started() const { return pid_ > 0 && in_ >= 0; }
  bool telnet() const { return telnet_; }
  const fs::path& node() const { return node_; }  // where MSGTMP and DYRA-ERR.LOG are
  std::string Message() const;
  std::string ErrorLog() const;
  const std::string& received() const { return got_; }
  // What the BBS's own terminal (Envy's standard error) received.
  std::string BbsTerminal() const;

  // Reads until `text` has arrived after byte `from`; false on time-out or
  // when the door closed its end.
  bool WaitFor(const std::string& text, std::size_t from = 0);
  void Send(const std::string& keys);
  // The caller hangs up as that BBS lets the door know: the terminal or
  // socket closed, SIGHUP for ENiGMA. The time it happened.
  std::chrono::steady_clock::time_point HangUp();
  // The exit code (tvtest::kNotEnded after a time-out), reading on meanwhile.
  int Finish();
  // The digit and text last listed (" [d] ... text"), ANSI or not.
  std::pair<char, std::string> LastListed() const;
  // A pseudo-terminal's modes now and as the BBS set them (both equal when
  // the door gave the terminal back as it found it); false for no terminal.
  bool TerminalAsBefore() const;
  // The BBS's own end of a socket it handed the door still carries bytes
  // after the door (Synchronet's duplicate); true for other styles.
  bool BbsSocketStillWorks();
  // Bytes that arrived on descriptors the door inherited but must leave
  // alone (Envy's caller socket and earlier door's terminal).
  std::string UntouchedReceived();

 private:
  bool ReadSome(int wait_ms);

  Style style_;
  fs::path root_, door_, node_;
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;  // the caller's end: read from in_, write to out_
  int drain_ = -1;          // a terminal whose output is read and thrown away
  int master_ = -1;         // the pseudo-terminal's master, for its modes
  termios before_{};
  int bbs_socket_ = -1, bbs_peer_ = -1;  // the BBS's own end of a handed socket, and its peer
  int untouched_[2] = {-1, -1};          // the far ends of Envy's inherited descriptors
  int bbs_err_ = -1;                     // Envy's own terminal (standard error), read end
  bool telnet_ = false;
  std::string got_;
  int code_ = -2;
};

}  // namespace launch
