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
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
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
constexpr auto kPollSlice = 20ms;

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

int LoopbackConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// The door on one connection and the test as its caller.
class Caller {
 public:
  Caller(Kind kind, const Site& site) {
    Child c;
    switch (kind) {
      case Kind::kStdioPty: {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return;
        char name[128];
        if (::ptsname_r(fd_, name, sizeof name) != 0) return;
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
        pid_ = Spawn(c);
        ::close(slave);
        return;
      }
      case Kind::kFd: {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
        c.fds = {{sv[1], kInheritedFd}};
        pid_ = site.StartDoor("fd:" + std::to_string(kInheritedFd), c);
        ::close(sv[1]);
        fd_ = sv[0];
        return;
      }
      case Kind::kConnect: {
        int lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(lfd, 1) != 0 ||
            ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
          ::close(lfd);
          return;
        }
        pid_ = site.StartDoor("connect:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
        pollfd p{lfd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kStepTimeout / 1ms)) == 1)
          fd_ = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(lfd);
        return;
      }
      case Kind::kListen: {
        int port = FreePort();
        pid_ = site.StartDoor("listen:127.0.0.1:" + std::to_string(port));
        if (WaitListening(port, pid_)) fd_ = LoopbackConnect(port);
        return;
      }
      case Kind::kSerialPty: {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return;
        char name[128];
        if (::ptsname_r(fd_, name, sizeof name) != 0) return;
        // The test keeps the line open too, to see its settings come back.
        line_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (line_ < 0 || ::tcgetattr(line_, &line_before_) != 0) return;
        pid_ = site.StartDoor("serial:" + std::string(name) + ",9600");
        return;
      }
    }
  }
  ~Caller() {
    HangUp();
    if (pid_ > 0) WaitExit(pid_, 0ms);
    if (line_ >= 0) ::close(line_);
  }

  // A serial line has the settings it had before the door (other kinds: true).
  bool LineAsBefore() const {
    termios now{};
    if (line_ < 0) return true;
    return ::tcgetattr(line_, &now) == 0 && now.c_iflag == line_before_.c_iflag &&
           now.c_oflag == line_before_.c_oflag && now.c_cflag == line_before_.c_cflag &&
           now.c_lflag == line_before_.c_lflag &&
           ::cfgetospeed(&now) == ::cfgetospeed(&line_before_);
  }

  bool connected() const { return fd_ >= 0 && pid_ > 0; }
  const std::string& received() const { return got_; }

  // Reads until `text` has arrived after byte `from`; false on time-out or hang-up.
  bool WaitFor(const std::string& text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    while (got_.find(text, from) == std::string::npos) {
      if (fd_ < 0 || std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
    }
    return true;
  }
  void Send(const std::string& keys) {
    ASSERT_EQ(::write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void HangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // The exit code; keeps reading meanwhile so the door never waits on a full line.
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > deadline) return -2;
      if (fd_ < 0 || !ReadSome()) std::this_thread::sleep_for(kPollSlice);
    }
  }
  // The last digit listed and its text (a caller without ANSI gets
  // " [d] ... text" lines; a slot the clock left empty has none).
  std::pair<char, std::string> LastListed() const {
    for (char d = '9'; d >= '0'; --d) {
      const std::string head = std::string(" [") + d + "] ... ";
      std::size_t at = got_.rfind(head);
      if (at == std::string::npos) continue;
      at += head.size();
      return {d, got_.substr(at, got_.find("\r\n", at) - at)};
    }
    return {'?', "(nothing listed)"};
  }

 private:
  // One wait for input; false once the line is gone.
  bool ReadSome() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(kPollSlice / 1ms)) <= 0) return true;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      HangUp();  // the door has gone (a pty master reads EIO then)
      return false;
    }
    got_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  pid_t pid_ = -1;
  std::string got_;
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

TEST(CallersConnections, WholeCallOnEveryKind) {
  OnEveryKind(WholeCall);
}

TEST(CallersConnections, HangingUpOnEveryKindIsCarrierLoss) {
  OnEveryKind(HangUpInTheMenu);
}

}  // namespace
}  // namespace callers
