// The real door as a process under faults: build/tvtag copied into a door
// directory with TAGLINES.TXT beside it, started in a node directory holding
// DORINFO1.DEF and MSGTMP, its caller on one end of a socket pair
// (MX_COM=fd:3,raw) or, for a local call, its console on a pseudo terminal.
// A caller's door has its standard error in a file of the call's
// (Call::StdErr). Used by the fault, garbage-caller, concurrency, idle,
// host-name and command-line tests of tests/e2e/.
// Many calls may run at once from several threads: descriptors are made
// close-on-exec under one lock with the fork (tests/support/process.h), and
// the child only execs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/node.h"
#include "tests/support/process.h"

namespace faulttest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using tvtest::ForkLock;
using tvtest::kMessage;
using tvtest::kNotEnded;   // the door did not end in time (it was killed)
using tvtest::kSignalled;  // + signal number: the door died of a signal
using tvtest::kSignature;
using tvtest::WithoutAnsi;

inline const std::string kDoor = std::string(TV_BUILD_DIR) + "/tvtag";
inline constexpr auto kStepTimeout = 20s;  // keeps a broken run from hanging the test

inline std::string Read(const fs::path& p) {
  return tvtest::ReadFileBytes(p);
}

inline void Write(const fs::path& p, const std::string& bytes) {
  tvtest::WriteFileBytes(p, bytes);
}

inline bool IsRoot() {
  return ::geteuid() == 0;
}

// A door directory: the program and TAGLINES.TXT with 40 numbered lines.
inline void MakeDoorDirectory(const fs::path& door) {
  tvtest::InstallProgram(kDoor, door);
  std::string tags;
  for (int i = 1; i <= 40; ++i) tags += "Fault tagline number " + std::to_string(i) + "\r\n";
  Write(door / "TAGLINES.TXT", tags);
}

// A door directory and a node directory under a fresh temporary root.
class Call {
 public:
  // `port` 1 for a caller on COM1, 0 for a local call.
  // `node` is the node directory (default: one of its own); `shared_door` a
  // door directory several calls share (default: one of its own).
  explicit Call(int port = 1, const fs::path& node = {}, const fs::path& shared_door = {}) {
    root_ = tvtest::MakeTempDir("tvfault");
    door_ = shared_door.empty() ? root_ / "door" : shared_door;
    node_ = node.empty() ? root_ / "node" : node;
    if (shared_door.empty()) MakeDoorDirectory(door_);
    tvtest::MakeNode(node_, tvtest::DorinfoDef(port, true));
  }
  ~Call() {
    std::error_code ec;
    fs::permissions(node_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  const fs::path& door() const { return door_; }
  const fs::path& node() const { return node_; }
  std::string Message() const { return Read(node_ / "MSGTMP"); }
  std::string ErrorLog() const { return Read(node_ / "DYRA-ERR.LOG"); }
  // What the door of a call with a caller wrote on standard error.
  fs::path stderr_path() const { return root_ / "stderr"; }
  std::string StdErr() const { return Read(stderr_path()); }

 private:
  fs::path root_, door_, node_;
};

// The door process of one call.
class Door {
 public:
  enum class Side { kCaller, kConsole };  // where keys go and what is read

  Door() = default;
  ~Door() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (caller_ >= 0) ::close(caller_);
    if (pty_ >= 0) ::close(pty_);
  }
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  // Starts the door of `call`: with a caller on a socket pair, or (`on_pty`)
  // with its standard I/O on a pseudo terminal as the sysop's console, the
  // door a job of a shell there.
  void Start(const Call& call, const std::vector<std::string>& args = {}, bool on_pty = false) {
    tvtest::Child c;
    c.argv = wrapper;
    c.argv.push_back((call.door() / "tvtag").string());
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.unset = {"MX_*", "TERM"};
    c.dir = call.node();
    int sv[2] = {-1, -1};
    int slave = -1, err = -1;
    if (on_pty) {
      int master = -1;
      {
        std::lock_guard<std::mutex> lock(ForkLock());  // until both are close-on-exec
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
      }
      ::tcgetattr(master, &before_);
      pty_ = master;
      c.env = {"TERM=xterm"};
      c.in = c.out = c.err = slave;
      c.controlling_tty = true;
      c.shell_job = true;  // the sysop's terminal: started at a shell's prompt
    } else {
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
      caller_ = sv[0];
      err = ::open(call.stderr_path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      c.env = {"MX_COM=fd:3,raw", "MX_CONSOLE=none"};  // whatever port the drop file names
      c.env.insert(c.env.end(), env.begin(), env.end());
      c.err = err;
      c.fds = {{sv[1], 3}};
    }
    pid_ = tvtest::Spawn(c);
    for (int fd : {slave, sv[1], err})
      if (fd >= 0) ::close(fd);
  }

  // A program the door runs under (strace, setpriv ...), with its arguments; more
  // NAME=value for a door with a caller.
  std::vector<std::string> wrapper;
  std::vector<std::string> env;

  bool Running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Reads what arrived on both sides for up to `ms` milliseconds.
  void Pump(int ms) {
    pollfd p[2];
    int n = 0;
    if (caller_ >= 0) p[n++] = {caller_, POLLIN, 0};
    if (pty_ >= 0 && !pty_ended_) p[n++] = {pty_, POLLIN, 0};
    if (n == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return;
    }
    if (::poll(p, static_cast<nfds_t>(n), ms) <= 0) return;
    for (int i = 0; i < n; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[8192];
      ssize_t got = ::read(p[i].fd, buf, sizeof buf);
      std::string& into = p[i].fd == caller_ ? caller_seen_ : console_seen_;
      if (got > 0) {
        into.append(buf, static_cast<std::size_t>(got));
      } else if (p[i].fd == caller_) {
        HangUp();
      } else {
        pty_ended_ = true;  // the door closed its side; the modes stay readable
      }
    }
  }

  // Waits until `text` has arrived on that side; false on time-out or end.
  bool WaitFor(const std::string& text, Side side = Side::kCaller) {
    const auto deadline = Clock::now() + kStepTimeout;
    const std::string& seen = side == Side::kCaller ? caller_seen_ : console_seen_;
    while (seen.find(text) == std::string::npos) {
      if (Clock::now() >= deadline || Exited()) return seen.find(text) != std::string::npos;
      Pump(20);
    }
    return true;
  }

  void Send(const std::string& keys, Side side = Side::kCaller) {
    int fd = side == Side::kCaller ? caller_ : pty_;
    if (fd >= 0) (void)!::write(fd, keys.data(), keys.size());
  }

  void HangUp() {
    if (caller_ >= 0) ::close(caller_);
    caller_ = -1;
  }

  void Signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // Keeps reading for `ms` milliseconds (or until the door ends).
  void Idle(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until && !Exited()) Pump(5);
  }

  // The exit code; kSignalled + n when signal n ended it; kNotEnded (and
  // killed) when it did not end in time.
  int WaitForExit() {
    const auto deadline = Clock::now() + kStepTimeout;
    while (!Exited()) {
      if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        code_ = kNotEnded;
        break;
      }
      Pump(10);
    }
    // What the console still holds after the end.
    for (int i = 0; i < 5 && pty_ >= 0 && !pty_ended_; ++i) Pump(5);
    return code_;
  }

  const std::string& caller_seen() const { return caller_seen_; }
  const std::string& console_seen() const { return console_seen_; }

  // The terminal's modes now and before the door started (pty runs).
  termios TerminalNow() const {
    termios t{};
    if (pty_ >= 0) ::tcgetattr(pty_, &t);
    return t;
  }
  const termios& TerminalBefore() const { return before_; }
  bool HasPty() const { return pty_ >= 0; }

 private:
  bool Exited() {
    if (pid_ <= 0) return true;
    const std::optional<int> code = tvtest::ExitedNow(pid_);
    if (!code) return false;
    code_ = *code;
    pid_ = -1;
    return true;
  }

  pid_t pid_ = -1;
  int caller_ = -1;
  int pty_ = -1;
  bool pty_ended_ = false;  // end of the terminal's output (the door closed it)
  int code_ = kNotEnded;
  termios before_{};
  std::string caller_seen_, console_seen_;
};

// The text last listed under digit d in what the caller received, or "".
inline std::string Listed(const std::string& received, char d) {
  return tvtest::ListedText(WithoutAnsi(received), d);
}

// `preferred` when the list shows it, otherwise the first digit it shows: a
// draw of 0 can leave a slot out of the list.
inline char ListedDigit(const std::string& received, char preferred) {
  if (!Listed(received, preferred).empty()) return preferred;
  for (char d = '0'; d <= '9'; ++d)
    if (!Listed(received, d).empty()) return d;
  return preferred;
}

// True when `msg` is the original message, or it with exactly one tagline
// line (of the file's lines, prefixed and cut as the door prepares it) and
// the signature more.
inline bool WholeOrUntouched(const std::string& msg, std::string* why) {
  if (msg == kMessage) return true;
  if (msg.rfind(kMessage, 0) != 0) {
    *why = "message text damaged";
    return false;
  }
  std::string added = msg.substr(kMessage.size());
  const std::string prefix = "... Fault tagline number ";
  if (added.rfind(prefix, 0) != 0 || added.size() < kSignature.size() ||
      added.compare(added.size() - kSignature.size(), kSignature.size(), kSignature) != 0) {
    *why = "not exactly the two lines";
    return false;
  }
  std::string tag = added.substr(0, added.size() - kSignature.size());
  std::string number = tag.substr(prefix.size());
  if (number.size() < 4 || number.substr(number.size() - 3) != " \r\n" ||
      number.find_first_not_of("0123456789") != number.size() - 3) {
    *why = "tagline line cut or damaged";
    return false;
  }
  return true;
}

}  // namespace faulttest
