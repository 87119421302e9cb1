// The real door over every kind of caller connection, each set up as a BBS
// would: standard input and output on a pseudo-terminal (the door's stdin
// and stdout are the slave, which is also its controlling terminal; the test
// is the caller on the master), an inherited socket (fd:, one end of a
// socket pair passed down without close-on-exec), a socket the BBS listens
// on (connect:), the door's own listening socket (listen:) and a serial line
// the door opens by name (serial:, a pseudo-terminal's slave with the test as
// the caller's modem on the master; a line without modem lines, so its
// carrier is the line itself and closing the master hangs it up). Each kind
// gets a whole call with MSGTMP checked, and a caller hanging up in the menu
// (exit code 1, carrier lost). The caller has no ANSI, so what arrives is
// plain text to read the list from. The kinds run at the same time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/callers_support.h"

namespace callers {
namespace {

constexpr int kInheritedFd = 5;

enum class Kind { kStdioPty, kFd, kConnect, kListen, kSerialPty };

const char* Name(Kind k) {
  switch (k) {
    case Kind::kStdioPty:
      return "stdio on a pseudo-terminal";
    case Kind::kFd:
      return "fd: socket pair";
    case Kind::kConnect:
      return "connect:";
    case Kind::kListen:
      return "listen:";
    case Kind::kSerialPty:
      return "serial: on a pseudo-terminal";
  }
  return "?";
}

std::string Taglines() {
  std::string s;
  for (int i = 1; i <= 30; ++i) s += "Connection tagline " + std::to_string(i) + "\r\n";
  return s;
}

// The door on one connection and the test as its caller.
class Caller : public Peer {
 public:
  Caller(Kind kind, const Site& site) : Caller(Open(kind, site)) {}
  ~Caller() {
    if (line_ >= 0) ::close(line_);
  }
  bool connected() const { return connected_; }

  // A serial line has the settings it had before the door (other kinds: true).
  bool LineAsBefore() const {
    termios now{};
    if (line_ < 0) return true;
    return ::tcgetattr(line_, &now) == 0 && now.c_iflag == line_before_.c_iflag &&
           now.c_oflag == line_before_.c_oflag && now.c_cflag == line_before_.c_cflag &&
           now.c_lflag == line_before_.c_lflag &&
           ::cfgetospeed(&now) == ::cfgetospeed(&line_before_);
  }

 private:
  // The caller's end of the connection, the door's process and, for a serial
  // line, the test's own descriptor on it with the settings it had.
  struct Ends {
    int fd = -1;
    pid_t pid = -1;
    int line = -1;
    termios line_before{};
  };
  explicit Caller(Ends ends)
      : Peer(ends.fd, ends.pid),
        connected_(ends.fd >= 0 && ends.pid > 0),
        line_(ends.line),
        line_before_(ends.line_before) {}
  static Ends Open(Kind kind, const Site& site) {
    Ends e;
    Child c;
    int& fd = e.fd;
    pid_t& pid = e.pid;
    switch (kind) {
      case Kind::kStdioPty: {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) return e;
        char name[128];
        if (::ptsname_r(fd, name, sizeof name) != 0) return e;
        int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        winsize ws{};
        ws.ws_row = kRows;
        ws.ws_col = kCols;
        ::ioctl(slave, TIOCSWINSZ, &ws);
        c.in = c.out = slave;
        c.controlling_tty = true;
        c.argv = {site.Door()};
        c.env = {"MX_COM1=stdio"};
        c.unset = {"MX_CONSOLE"};  // the caller is on standard output: no sysop screen by itself
        c.dir = site.node;
        pid = Spawn(c);
        ::close(slave);
        return e;
      }
      case Kind::kFd: {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return e;
        c.fds = {{sv[1], kInheritedFd}};
        pid = site.StartDoor("fd:" + std::to_string(kInheritedFd), c);
        ::close(sv[1]);
        fd = sv[0];
        return e;
      }
      case Kind::kConnect: {
        int port = 0;
        int lfd = tvtest::ListenLoopback(port);
        if (lfd < 0) return e;
        pid = site.StartDoor("connect:127.0.0.1:" + std::to_string(port));
        fd = tvtest::AcceptWithin(lfd, kStepTimeout);
        ::close(lfd);
        return e;
      }
      case Kind::kListen: {
        int port = FreePort();
        pid = site.StartDoor("listen:127.0.0.1:" + std::to_string(port));
        if (WaitListening(port, pid)) fd = LoopbackConnect(port);
        return e;
      }
      case Kind::kSerialPty: {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) return e;
        char name[128];
        if (::ptsname_r(fd, name, sizeof name) != 0) return e;
        // The test keeps the line open too, to see its settings come back.
        e.line = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (e.line < 0 || ::tcgetattr(e.line, &e.line_before) != 0) return e;
        pid = site.StartDoor("serial:" + std::string(name) + ",9600");
        return e;
      }
    }
    return e;
  }

  bool connected_ = false;
  int line_ = -1;  // kSerialPty: the test's own descriptor on the line
  termios line_before_{};
};

void WholeCall(Kind kind) {
  SCOPED_TRACE(Name(kind));
  Site site(Taglines(), 1, /*ansi=*/false);
  Caller c(kind, site);
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.WaitFor("Add a TagLine to your Message?")) << c.received();
  c.Send("y");
  ASSERT_TRUE(c.WaitFor("Main Menu")) << c.received();
  ASSERT_TRUE(c.WaitFor(BoxBottom(32), c.received().find("Main Menu"))) << c.received();
  const auto [digit, tag] = c.LastListed();
  c.Send(std::string(1, digit));
  ASSERT_TRUE(c.WaitFor("Adding TagLine to message")) << c.received();
  EXPECT_EQ(c.Finish(), 0) << c.received();
  EXPECT_EQ(tag.rfind("Connection tagline ", 0), 0u) << tag;
  EXPECT_EQ(site.Message(), kMessage + "... " + tag + " \r\n" + kSignature);
  EXPECT_FALSE(fs::exists(site.node / "DYRA-ERR.LOG"));
  EXPECT_TRUE(c.LineAsBefore());
  // Only the door's code page 437 reached the caller, never the sysop's
  // screen (which draws its box strokes in UTF-8, E2 95 xx).
  EXPECT_EQ(c.received().find("\xE2\x95"), std::string::npos);
}

void HangUpInTheMenu(Kind kind) {
  SCOPED_TRACE(Name(kind));
  Site site(Taglines(), 1, /*ansi=*/false);
  Caller c(kind, site);
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.WaitFor("Add a TagLine to your Message?")) << c.received();
  c.Send("Y");
  ASSERT_TRUE(c.WaitFor("Main Menu")) << c.received();
  c.HangUp();
  EXPECT_EQ(c.Finish(), 1);
  EXPECT_EQ(site.Message(), kMessage);
  const std::string log = ReadFile(site.node / "DYRA-ERR.LOG");
  EXPECT_NE(log.find("Carrier Lost"), std::string::npos) << log;
}

void OnEveryKind(void (*call)(Kind)) {
  std::vector<std::thread> threads;
  for (Kind k : {Kind::kStdioPty, Kind::kFd, Kind::kConnect, Kind::kListen, Kind::kSerialPty})
    threads.emplace_back(call, k);
  for (auto& t : threads) t.join();
}

// A serial line that is also the door's own terminal (a getty on the port
// started the BBS) is the caller's: the sysop's screen is not drawn on it,
// nor the door's lines for the sysop (standard error is that line too).
TEST(CallersConnections, SerialLineThatIsTheDoorsTerminalGetsNoSysopScreen) {
  Site site(Taglines(), 1, /*ansi=*/false);
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  char name[128];
  ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  winsize ws{};
  ws.ws_row = kRows;
  ws.ws_col = kCols;
  ::ioctl(slave, TIOCSWINSZ, &ws);
  Child c;
  c.in = c.out = c.err = slave;
  c.controlling_tty = true;
  c.argv = {site.Door(), "/X"};  // a line for the sysop: ignoring unknown option "/X"
  c.env = {"MX_COM1=serial:" + std::string(name) + ",local"};
  c.unset = {"MX_CONSOLE"};
  c.dir = site.node;
  const pid_t pid = Spawn(c);
  ::close(slave);
  Peer caller(master, pid);
  ASSERT_TRUE(caller.WaitFor("Add a TagLine to your Message?")) << caller.received();
  caller.Send("n");
  EXPECT_EQ(caller.Finish(), 0) << caller.received();
  // The door's box strokes went out as code page 437; the sysop's screen
  // would have drawn them in UTF-8 (E2 95 xx) on the same line.
  EXPECT_NE(caller.received().find('\xD6'), std::string::npos);
  EXPECT_EQ(caller.received().find("\xE2\x95"), std::string::npos) << caller.received();
  EXPECT_EQ(caller.received().find("tvtag:"), std::string::npos) << caller.received();
}

TEST(CallersConnections, WholeCallOnEveryKind) {
  OnEveryKind(WholeCall);
}

TEST(CallersConnections, HangingUpOnEveryKindIsCarrierLoss) {
  OnEveryKind(HangUpInTheMenu);
}

}  // namespace
}  // namespace callers
