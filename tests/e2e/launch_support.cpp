// The BBSes' launches of the door (launch_support.h): each BBS's tree, drop
// files, arguments, descriptors and terminal modes, and the caller's end.
#include "tests/e2e/launch_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/node.h"
#include "tests/support/process.h"
#include "tests/support/socket.h"

namespace launch {
namespace {

constexpr int kHandedSocket = 7;      // Synchronet's duplicate of the caller's socket
constexpr int kEnvySocket = 5;        // Envy's own caller socket, inherited
constexpr int kEnvyOldPty = 6;        // an earlier door's terminal, inherited
constexpr const char* kUserId = "7";  // a placeholder's value the door has no use for
constexpr auto kPollEvery = std::chrono::milliseconds(20);

void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  tvtest::WriteFileBytes(p, bytes);
}

std::string Join(const std::vector<std::string>& lines, const char* eol) {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

// DOOR32.SYS's eleven lines.
std::string Door32(const std::string& comm, const std::string& handle, const std::string& bbs,
                   int node, const char* eol) {
  return Join(
      {comm, handle, "38400", bbs, "7", "Dora Door", "dora", "50", "60", "1", std::to_string(node)},
      eol);
}

// A GAP-style DOOR.SYS of `count` lines naming COM1: with ANSI.
std::string DoorSys(int count) {
  std::vector<std::string> l(static_cast<std::size_t>(count), "");
  l[0] = "COM1:";
  l[1] = "38400";
  l[9] = "Dora Door";
  l[10] = "Testville";
  l[14] = "50";
  l[18] = "60";
  l[19] = "GR";
  return Join(l, "\r\n");
}

// DORINFO<x>.DEF: COM1, graphics `graphics`, the caller `first` `last`.
std::string Dorinfo(const std::string& first, const std::string& last, const char* graphics) {
  return Join({"LAUNCH BBS", "SYSOP", "PERSON", "COM1", "38400 BAUD,N,8,1", " 0", first, last,
               "Testville", graphics, "50", "60"},
              "\r\n");
}

// The modes node-pty gives every terminal it opens: cooked, with echo and
// signals, 38400 bps (its own defaults, not the system's).
termios NodePtyModes() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXANY | IMAXBEL | BRKINT | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CREAD | CS8 | HUPCL;
  t.c_lflag = ICANON | ISIG | IEXTEN | ECHO | ECHOE | ECHOK | ECHOKE | ECHOCTL;
  t.c_cc[VEOF] = 4;
  t.c_cc[VEOL] = 0xFF;
  t.c_cc[VEOL2] = 0xFF;
  t.c_cc[VERASE] = 0x7F;
  t.c_cc[VWERASE] = 23;
  t.c_cc[VKILL] = 21;
  t.c_cc[VREPRINT] = 18;
  t.c_cc[VINTR] = 3;
  t.c_cc[VQUIT] = 0x1C;
  t.c_cc[VSUSP] = 26;
  t.c_cc[VSTART] = 17;
  t.c_cc[VSTOP] = 19;
  t.c_cc[VLNEXT] = 22;
  t.c_cc[VDISCARD] = 15;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, B38400);
  ::cfsetospeed(&t, B38400);
  return t;
}

struct Pty {
  int master = -1, slave = -1;
};

// A pseudo-terminal of rows x cols in `modes` (nullptr: the system's
// default modes; `raw`: those made raw), both ends close-on-exec.
Pty OpenPty(int rows, int cols, const termios* modes, bool raw = false) {
  Pty p;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  std::lock_guard<std::mutex> lock(tvtest::ForkLock());  // until both are close-on-exec
  if (::openpty(&p.master, &p.slave, nullptr, modes, &ws) != 0) return {};
  ::fcntl(p.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(p.slave, F_SETFD, FD_CLOEXEC);
  if (raw) {
    termios t{};
    ::tcgetattr(p.slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(p.slave, TCSANOW, &t);
  }
  return p;
}

std::pair<int, int> SocketPair() {
  int sv[2] = {-1, -1};
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  return {sv[0], sv[1]};
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string Taglines() {
  std::string s;
  for (int i = 1; i <= kTaglines; ++i) s += "Launch tagline " + std::to_string(i) + "\r\n";
  return s;
}

}  // namespace

const char* Name(Style s) {
  switch (s) {
    case Style::kSynchronetStdioRaw:
      return "SynchronetStdioRaw";
    case Style::kSynchronetStdioCooked:
      return "SynchronetEditorStdioCooked";
    case Style::kSynchronetPipes:
      return "SynchronetPipes";
    case Style::kSynchronetSocket:
      return "SynchronetSocket";
    case Style::kEnigmaStdioDoor32:
      return "EnigmaStdioDoor32";
    case Style::kEnigmaStdioDorinfo:
      return "EnigmaStdioDorinfo";
    case Style::kEnigmaStdioDoorSys:
      return "EnigmaStdioDoorSys";
    case Style::kEnigmaSocket:
      return "EnigmaSocket";
    case Style::kEnvy:
      return "Envy";
    case Style::kInetd:
      return "Inetd";
  }
  return "?";
}

std::vector<Style> AllStyles() {
  return {Style::kSynchronetStdioRaw,
          Style::kSynchronetStdioCooked,
          Style::kSynchronetPipes,
          Style::kSynchronetSocket,
          Style::kEnigmaStdioDoor32,
          Style::kEnigmaStdioDorinfo,
          Style::kEnigmaStdioDoorSys,
          Style::kEnigmaSocket,
          Style::kEnvy,
          Style::kInetd};
}

Launch::Launch(Style style, const std::vector<std::string>& extra) : style_(style) {
  root_ = tvtest::MakeTempDir("tvlaunch");
  door_ = root_ / "door";
  const fs::path program = tvtest::InstallProgram(std::string(TV_BUILD_DIR) + "/tvtag", door_);
  Write(door_ / "TAGLINES.TXT", Taglines());

  tvtest::Child c;
  c.unset = {"MX_*"};  // the BBS's own environment: no setting of the door's
  auto args = [&](std::vector<std::string> a) {
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  Pty pty;
  int closes[4] = {-1, -1, -1, -1};  // the door's ends, closed once it runs
  bool checking = false;
  for (const std::string& e : extra) checking = checking || e == "--check";

  switch (style) {
    case Style::kSynchronetStdioRaw:
    case Style::kSynchronetStdioCooked: {
      // The node directory, DOOR32.SYS with LF line ends (type 0, handle -1:
      // standard I/O); as a QuickBBS-style editor also MSGINF.
      node_ = root_ / "sbbs" / "node1";
      Write(node_ / "DOOR32.SYS", Door32("0", "-1", "Synchronet BBS 3.20", 1, "\n"));
      Write(node_ / "MSGTMP", tvtest::kMessage);
      if (style == Style::kSynchronetStdioCooked)
        Write(node_ / "MSGINF", "Dora Door\nAll\nHello\n1\nGeneral\nNO\n");
      // forkpty with the caller's size: raw for a binary door, else the
      // system's default modes.
      pty = OpenPty(24, 80, nullptr, style == Style::kSynchronetStdioRaw);
      c.in = c.out = c.err = pty.slave;
      c.controlling_tty = true;
      c.dir = node_;
      c.argv = args({program.string(), "/N1", kUserId});
      in_ = out_ = master_ = pty.master;
      closes[0] = pty.slave;
      break;
    }
    case Style::kSynchronetPipes: {
      node_ = root_ / "sbbs" / "node1";
      Write(node_ / "DOOR32.SYS", Door32("0", "-1", "Synchronet BBS 3.20", 1, "\n"));
      Write(node_ / "MSGTMP", tvtest::kMessage);
      int to_door[2], from_door[2];
      if (::pipe2(to_door, O_CLOEXEC) != 0 || ::pipe2(from_door, O_CLOEXEC) != 0) return;
      c.in = to_door[0];
      c.out = c.err = from_door[1];
      c.new_session = true;  // a daemon's child: no terminal
      c.dir = node_;
      c.argv = args({program.string(), "/N1", kUserId});
      in_ = from_door[0];
      out_ = to_door[1];
      closes[0] = to_door[0];
      closes[1] = from_door[1];
      break;
    }
    case Style::kSynchronetSocket: {
      // fds 0-2 /dev/null; the BBS keeps its socket and names a duplicate.
      node_ = root_ / "sbbs" / "node1";
      Write(node_ / "DOOR32.SYS",
            Door32("2", std::to_string(kHandedSocket), "Synchronet BBS 3.20", 1, "\n"));
      Write(node_ / "MSGTMP", tvtest::kMessage);
      auto [caller, bbs] = SocketPair();
      c.fds = {{bbs, kHandedSocket}};
      c.new_session = true;
      c.dir = node_;
      c.argv = args({program.string(), "/N1"});
      in_ = out_ = caller;
      bbs_socket_ = bbs;
      telnet_ = true;
      if (checking) {
        // The report goes to standard output, which the BBS gives /dev/null;
        // the test reads it from a pipe instead.
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) return;
        c.out = report[1];
        closes[0] = report[1];
        in_ = report[0];
        bbs_peer_ = caller;
        out_ = -1;
      }
      break;
    }
    case Style::kEnigmaStdioDoor32:
    case Style::kEnigmaStdioDorinfo:
    case Style::kEnigmaStdioDoorSys:
    case Style::kEnigmaSocket: {
      // drop/node<N>/ with the one drop file of the door's dropFileType.
      const bool dorinfo = style == Style::kEnigmaStdioDorinfo;
      const int node = dorinfo ? 11 : 2;
      node_ = root_ / "enigma" / "drop" / ("node" + std::to_string(node));
      fs::path drop;
      if (dorinfo) {
        drop = node_ / "DORINFOa.DEF";
        Write(drop, Dorinfo("dora", "dora", "2"));
      } else if (style == Style::kEnigmaStdioDoorSys) {
        drop = node_ / "DOOR.SYS";
        Write(drop, DoorSys(52));
      } else {
        drop = node_ / "door32.sys";
        Write(drop, Door32("2", "-1", "ENiGMA 1/2 v0.0.14", node, "\r\n"));
      }
      Write(node_ / "MSGTMP", tvtest::kMessage);
      const termios modes = NodePtyModes();
      pty = OpenPty(25, 80, &modes);
      c.in = c.out = c.err = pty.slave;
      c.controlling_tty = true;
      c.dir = door_;  // no cwd given: the directory of cmd
      std::vector<std::string> a = {program.string(), "/N" + std::to_string(node),
                                    "/P" + drop.string(), kUserId};
      int listener = -1;
      if (style == Style::kEnigmaSocket) {
        int port = 0;
        listener = tvtest::ListenLoopback(port);
        a.push_back("/Cconnect:127.0.0.1:" + std::to_string(port));
      }
      if (dorinfo) {  // an env of the door's entry replaces the BBS's whole environment
        c.only_env = true;
        c.env = {"TERM=xterm", "LANG=C.UTF-8"};
      }
      c.argv = args(a);
      master_ = pty.master;
      closes[0] = pty.slave;
      if (listener >= 0 && !checking) {
        ::tcgetattr(master_, &before_);
        pid_ = tvtest::Spawn(c);
        CloseFd(pty.slave);
        in_ = out_ = tvtest::AcceptWithin(listener, kStepTimeout);  // bridged raw to the caller
        ::close(listener);
        drain_ = pty.master;  // the door's terminal output is thrown away
        return;
      }
      if (listener >= 0) ::close(listener);  // a check connects to nobody
      in_ = out_ = pty.master;
      break;
    }
    case Style::kEnvy: {
      // The BBS's directory, tmp/<node>/ with its four drop files, and the
      // door's entry: a script run there with the bare node number.
      const fs::path bbs = root_ / "envy";
      node_ = bbs / "tmp" / "1";
      Write(node_ / "dorinfo1.def", Dorinfo("DORA", "DOOR", "1"));
      Write(node_ / "door32.sys", Door32("0", std::to_string(kEnvySocket), "Envy 1.0", 1, "\r\n"));
      Write(node_ / "door.sys", DoorSys(52));
      Write(node_ / "chain.txt", "dora\r\nDora Door\r\n");
      Write(node_ / "MSGTMP", tvtest::kMessage);
      // The README's wrapper for a BBS that passes only the node number
      // (the sysop adds --check to its line to try the door first).
      const fs::path script = bbs / "doors" / "tvtag.sh";
      std::string line = "exec " + program.string() + " /N\"$1\" /Ptmp/\"$1\"";
      for (const std::string& e : extra) line += " " + e;
      Write(script, "#!/bin/sh\n" + line + "\n");
      fs::permissions(script, fs::perms::owner_all);
      pty = OpenPty(24, 80, nullptr, /*raw=*/true);  // the modes both ends share: raw
      // Nothing is close-on-exec: the caller's socket and an earlier door's
      // terminal go with the door.
      auto [socket, far] = SocketPair();
      Pty old = OpenPty(24, 80, nullptr, true);
      int err[2];
      if (::pipe2(err, O_CLOEXEC) != 0) return;
      c.in = c.out = pty.slave;
      c.err = err[1];  // the BBS's own terminal
      c.controlling_tty = true;
      c.fds = {{socket, kEnvySocket}, {old.slave, kEnvyOldPty}};
      c.dir = bbs;
      c.argv = {script.string(), "1"};
      in_ = out_ = master_ = pty.master;
      untouched_[0] = far;
      untouched_[1] = old.master;
      bbs_err_ = err[0];
      closes[0] = pty.slave;
      closes[1] = socket;
      closes[2] = old.slave;
      closes[3] = err[1];
      break;
    }
    case Style::kInetd: {
      node_ = root_ / "node";
      tvtest::MakeNode(node_, tvtest::DorinfoDef(1, true));
      auto [caller, service] = SocketPair();
      c.in = c.out = c.err = service;
      c.new_session = true;
      c.dir = node_;
      c.argv = args({program.string(), "/N1", kUserId});
      in_ = out_ = caller;
      telnet_ = true;
      closes[0] = service;
      break;
    }
  }
  if (master_ >= 0) ::tcgetattr(master_, &before_);
  pid_ = tvtest::Spawn(c);
  for (int& fd : closes) CloseFd(fd);
}

Launch::~Launch() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ != in_) CloseFd(out_);
  CloseFd(in_);
  CloseFd(master_);  // drain_, when there is one, is the master too
  for (int* fd : {&bbs_socket_, &bbs_peer_, &untouched_[0], &untouched_[1], &bbs_err_})
    CloseFd(*fd);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string Launch::Message() const {
  return tvtest::ReadFileBytes(node_ / "MSGTMP");
}

std::string Launch::ErrorLog() const {
  return tvtest::ReadFileBytes(node_ / "DYRA-ERR.LOG");
}

std::string Launch::BbsTerminal() const {
  std::string got;
  if (bbs_err_ >= 0)
    while (tvtest::ReadSome(bbs_err_, got, 0) > 0) {
    }
  return got;
}

bool Launch::ReadSome(int wait_ms) {
  if (drain_ >= 0) {
    std::string thrown;
    if (tvtest::ReadSome(drain_, thrown, 0) < 0) drain_ = -1;  // the door's side closed
  }
  if (in_ < 0) return false;
  if (tvtest::ReadSome(in_, got_, wait_ms) >= 0) return true;
  return false;
}

bool Launch::WaitFor(const std::string& text, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  while (got_.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline || !ReadSome(20)) return false;
  }
  return true;
}

void Launch::Send(const std::string& keys) {
  if (out_ >= 0) (void)!::write(out_, keys.data(), keys.size());
}

std::chrono::steady_clock::time_point Launch::HangUp() {
  switch (style_) {
    case Style::kEnigmaStdioDoor32:
    case Style::kEnigmaStdioDorinfo:
    case Style::kEnigmaStdioDoorSys:
      ::kill(pid_, SIGHUP);  // the BBS's hang-up; its terminal stays until the door is gone
      break;
    case Style::kEnigmaSocket:
      CloseFd(in_);  // the bridge ends with the caller ...
      out_ = -1;
      ::kill(pid_, SIGHUP);  // ... and the BBS sends SIGHUP
      break;
    default:  // the terminal, pipes or socket closed under the door
      if (out_ != in_) CloseFd(out_);
      if (in_ == master_) master_ = -1;
      CloseFd(in_);
      out_ = -1;
      break;
  }
  return std::chrono::steady_clock::now();
}

int Launch::Finish() {
  const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
  for (;;) {
    if (pid_ <= 0) return code_;
    if (const std::optional<int> code = tvtest::ExitedNow(pid_)) {
      pid_ = -1;
      code_ = *code;
      for (int i = 0; i < 5 && ReadSome(10); ++i) {  // what the door sent before it went
      }
      return code_;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return code_ = tvtest::kNotEnded;
    }
    if (!ReadSome(10)) std::this_thread::sleep_for(kPollEvery);
  }
}

std::pair<char, std::string> Launch::LastListed() const {
  const std::string plain = tvtest::WithoutAnsi(got_);
  for (char d = '9'; d >= '0'; --d)
    if (std::optional<std::string> text = tvtest::FindListed(plain, d)) return {d, *text};
  return {'?', "(nothing listed)"};
}

bool Launch::TerminalAsBefore() const {
  if (master_ < 0) return false;
  termios now{};
  if (::tcgetattr(master_, &now) != 0) return false;
  return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
         now.c_lflag == before_.c_lflag && now.c_cflag == before_.c_cflag &&
         std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
}

bool Launch::BbsSocketStillWorks() {
  if (bbs_socket_ < 0) return true;
  if (::write(bbs_socket_, "!", 1) != 1) return false;
  std::string got;
  return in_ >= 0 && tvtest::ReadSome(in_, got, 1000) > 0 && got.back() == '!';
}

std::string Launch::UntouchedReceived() {
  std::string got;
  for (int fd : untouched_)
    if (fd >= 0) tvtest::ReadSome(fd, got, 0);
  return got;
}

}  // namespace launch
