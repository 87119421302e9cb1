// The real door over every kind of caller connection, each set up as a BBS
// would: standard input and output on a pseudo-terminal (the door's stdin
// and stdout are the slave, which is also its controlling terminal; the test
// is the caller on the master), an inherited socket (fd:, one end of a
// socket pair passed down without close-on-exec), a socket the BBS listens
// on (connect:) and the door's own listening socket (listen:). Each kind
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

enum class Kind { kStdioPty, kFd, kConnect, kListen };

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
  bool connected() const { return connected_; }

 private:
  explicit Caller(std::pair<int, pid_t> ends)
      : Peer(ends.first, ends.second), connected_(ends.first >= 0 && ends.second > 0) {}
  // The caller's end of the connection and the door's process.
  static std::pair<int, pid_t> Open(Kind kind, const Site& site) {
    int fd = -1;
    pid_t pid = -1;
    Child c;
    switch (kind) {
      case Kind::kStdioPty: {
        fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) return {fd, pid};
        char name[128];
        if (::ptsname_r(fd, name, sizeof name) != 0) return {fd, pid};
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
        return {fd, pid};
      }
      case Kind::kFd: {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return {fd, pid};
        c.fds = {{sv[1], kInheritedFd}};
        pid = site.StartDoor("fd:" + std::to_string(kInheritedFd), c);
        ::close(sv[1]);
        fd = sv[0];
        return {fd, pid};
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
          return {fd, pid};
        }
        pid = site.StartDoor("connect:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
        pollfd p{lfd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(kStepTimeout / 1ms)) == 1)
          fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(lfd);
        return {fd, pid};
      }
      case Kind::kListen: {
        int port = FreePort();
        pid = site.StartDoor("listen:127.0.0.1:" + std::to_string(port));
        if (WaitListening(port, pid)) fd = LoopbackConnect(port);
        return {fd, pid};
      }
    }
    return {fd, pid};
  }

  bool connected_ = false;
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
  for (Kind k : {Kind::kStdioPty, Kind::kFd, Kind::kConnect, Kind::kListen})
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
