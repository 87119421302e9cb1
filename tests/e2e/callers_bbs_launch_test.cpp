// The real door started as today's Linux BBSes start it, with no setting of
// its own: DOOR32.SYS naming an inherited socket (alone, and beside
// DORINFO1.DEF, whose caller then counts), a telnet socket on standard
// input, output and error, DOOR.SYS alone; and the door's own listening
// socket, where a port scan is not the call and a caller who never comes
// ends in the inactivity limit (with MX_TEST_CLOCK_RATE, so within seconds).
// A port with nothing behind it says on standard error what to set.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/callers_support.h"

namespace callers {
namespace {

using namespace std::string_literals;

constexpr int kInheritedFd = 5;
// The door's telnet negotiation, and a client's answer to it.
const std::string kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;
const std::string kClientAgrees = "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00"s;
const std::string kQuestion = "Add a TagLine to your Message?";

std::string Taglines() {
  std::string s;
  for (int i = 1; i <= 30; ++i) s += "Launch tagline " + std::to_string(i) + "\r\n";
  return s;
}

// DOOR32.SYS of a telnet caller on `handle`; emulation 0 is ASCII, 1 ANSI.
std::string Door32(int handle, int emulation, const std::string& comm = "2") {
  return comm + "\r\n" + std::to_string(handle) +
         "\r\n115200\r\nLinux BBS 1.0\r\n12\r\nDora Door\r\ndora\r\n20\r\n60\r\n" +
         std::to_string(emulation) + "\r\n1\r\n";
}

// The door in the node directory with no setting of its own (MX_COM* unset,
// no sysop screen) and its standard error on a pipe.
struct Launch {
  explicit Launch(const Site& site, Child c = {}) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    c.argv = {site.Door()};
    c.unset = {"MX_COM", "MX_COM1", "MX_COM2", "MX_LOG"};
    c.env.push_back("MX_CONSOLE=none");
    c.dir = site.node;
    if (c.err < 0) c.err = p[1];
    pid = Spawn(c);
    ::close(p[1]);
    err_fd = p[0];
  }
  ~Launch() {
    if (err_fd >= 0) ::close(err_fd);
  }
  // Standard error to its end (once the door has ended).
  std::string Stderr() {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(err_fd, buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
  }
  pid_t pid = -1;
  int err_fd = -1;
};

// A socket pair: [0] the test's end, [1] the door's.
std::pair<int, int> SocketPair() {
  int sv[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  return {sv[0], sv[1]};
}

Child OnSocket(int fd, bool on_stdio, std::vector<std::string> env) {
  Child c;
  if (on_stdio) {
    c.in = c.out = c.err = fd;
  } else {
    c.fds = {{fd, kInheritedFd}};
  }
  c.env = std::move(env);
  return c;
}

// The door with its caller on a socket pair: the door's end inherited as
// descriptor kInheritedFd, or (`on_stdio`) as its standard input, output
// and error; the test's end is the caller.
struct SocketCall {
  explicit SocketCall(const Site& site, bool on_stdio = false, std::vector<std::string> env = {})
      : ends(SocketPair()),
        door(site, OnSocket(ends.second, on_stdio, std::move(env))),
        caller(ends.first, door.pid) {
    ::close(ends.second);
  }
  std::pair<int, int> ends;
  Launch door;
  Peer caller;
};

// A whole call by a caller without ANSI: yes, the last digit listed; the
// message gets exactly that line and the signature.
void WholeCall(Peer& caller, const Site& site) {
  ASSERT_TRUE(caller.WaitFor(kQuestion)) << caller.received();
  caller.Send("Y");
  ASSERT_TRUE(caller.WaitFor("Main Menu")) << caller.received();
  ASSERT_TRUE(caller.WaitFor(BoxBottom(32), caller.received().find("Main Menu")));
  const auto [digit, tag] = caller.LastListed();
  caller.Send(std::string(1, digit));
  ASSERT_TRUE(caller.WaitFor("Adding TagLine to message")) << caller.received();
  EXPECT_EQ(caller.Finish(), 0) << caller.received();
  EXPECT_EQ(tag.rfind("Launch tagline ", 0), 0u) << tag;
  EXPECT_EQ(site.Message(), kMessage + "... " + tag + " \r\n" + kSignature);
}

TEST(CallersBbsLaunch, Door32WithAnInheritedSocketAlone) {
  Site site(Taglines());
  fs::remove(site.node / "DORINFO1.DEF");
  WriteFile(site.node / "DOOR32.SYS", Door32(kInheritedFd, 0));
  SocketCall call(site);
  Peer& caller = call.caller;
  ASSERT_TRUE(caller.WaitFor(kNegotiation)) << caller.received();  // a socket speaks telnet
  caller.Send(kClientAgrees);
  WholeCall(caller, site);
  EXPECT_EQ(call.door.Stderr(), "");
}

TEST(CallersBbsLaunch, Door32BesideDorinfoGivesTheConnectionAndDorinfoTheCaller) {
  // DORINFO1.DEF says no ANSI, DOOR32.SYS says ANSI: the caller gets plain text.
  Site site(Taglines(), 1, /*ansi=*/false);
  WriteFile(site.node / "DOOR32.SYS", Door32(kInheritedFd, 1));
  SocketCall call(site);
  Peer& caller = call.caller;
  ASSERT_TRUE(caller.WaitFor(kQuestion)) << caller.received();
  EXPECT_EQ(caller.received().rfind(kNegotiation, 0), 0u);
  EXPECT_EQ(caller.received().find('\x1B'), std::string::npos) << caller.received();
  caller.Send("N");
  EXPECT_EQ(caller.Finish(), 0);
  EXPECT_EQ(site.Message(), kMessage);
}

TEST(CallersBbsLaunch, ATelnetSocketOnStandardIoWithAndWithoutASetting) {
  // The socket on all three standard descriptors; a DOOR32.SYS beside the
  // drop file with a bad comm type makes the door say something on
  // standard error, which must not reach the caller.
  for (const char* setting : {"", "MX_COM1=stdio"}) {
    SCOPED_TRACE(*setting ? setting : "no setting");
    Site site(Taglines(), 1, /*ansi=*/false);
    WriteFile(site.node / "DOOR32.SYS", Door32(0, 0, "x"));
    SocketCall call(site, /*on_stdio=*/true,
                    *setting ? std::vector<std::string>{setting} : std::vector<std::string>{});
    Peer& caller = call.caller;
    ASSERT_TRUE(caller.WaitFor(kNegotiation)) << caller.received();
    caller.Send(kClientAgrees);
    ASSERT_TRUE(caller.WaitFor(kQuestion)) << caller.received();
    caller.Send("N");
    EXPECT_EQ(caller.Finish(), 0);
    EXPECT_EQ(caller.received().find("tvtag:"), std::string::npos) << caller.received();
    EXPECT_EQ(site.Message(), kMessage);
  }
}

TEST(CallersBbsLaunch, DoorSysAlone) {
  Site site(Taglines());
  fs::remove(site.node / "DORINFO1.DEF");
  std::string door_sys = "COM1:\r\n";
  for (int line = 2; line <= 21; ++line)
    door_sys += line == 10   ? "DORA DOORSYS\r\n"
                : line == 19 ? "60\r\n"
                : line == 20 ? "NG\r\n"
                             : "x\r\n";
  WriteFile(site.node / "DOOR.SYS", door_sys);
  SocketCall call(site, false, {"MX_COM1=fd:" + std::to_string(kInheritedFd) + ",raw"});
  Peer& caller = call.caller;
  ASSERT_TRUE(caller.WaitFor(kQuestion)) << caller.received();
  EXPECT_EQ(caller.received().find('\x1B'), std::string::npos);  // "NG": no ANSI
  caller.Send("N");
  EXPECT_EQ(caller.Finish(), 0);
  EXPECT_EQ(site.Message(), kMessage);
}

TEST(CallersBbsLaunch, ListenTakesTheRealCallerAfterAPortScan) {
  Site site(Taglines(), 1, /*ansi=*/false);
  const int port = FreePort();
  Child c;
  c.env = {"MX_COM1=listen:127.0.0.1:" + std::to_string(port)};
  Launch door(site, c);
  ASSERT_TRUE(WaitListening(port, door.pid));
  // The scan: a connection closed at once, and one reset.
  int scan = LoopbackConnect(port);
  ASSERT_GE(scan, 0);
  ::close(scan);
  int reset = LoopbackConnect(port);
  ASSERT_GE(reset, 0);
  linger hard{1, 0};
  ::setsockopt(reset, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(reset);
  std::this_thread::sleep_for(200ms);

  int fd = LoopbackConnect(port);
  ASSERT_GE(fd, 0) << "the door stopped listening";
  Peer caller(fd, door.pid);
  ASSERT_TRUE(caller.WaitFor(kQuestion)) << caller.received();
  caller.Send("N");
  EXPECT_EQ(caller.Finish(), 0);
  // What the door waited for, then the driver's word on each scan.
  const std::string err = door.Stderr();
  EXPECT_EQ(err.rfind("tvtag: Waiting for a caller on 127.0.0.1:" + std::to_string(port) + "\n", 0),
            0u)
      << err;
  std::size_t scans = 0;
  for (std::size_t at = 0;
       (at = err.find("closed before sending anything; still waiting", at)) != std::string::npos;
       ++at)
    ++scans;
  EXPECT_EQ(scans, 2u) << err;
  EXPECT_FALSE(fs::exists(site.node / "DYRA-ERR.LOG"));
}

TEST(CallersBbsLaunch, ListenWithNobodyComingEndsWithTheInactivityLimit) {
  Site site(Taglines());
  const int port = FreePort();
  Child c;
  // Two minutes of the door's clock in about a second.
  c.env = {"MX_COM1=listen:127.0.0.1:" + std::to_string(port), "MX_TEST_CLOCK_RATE=120"};
  Launch door(site, c);
  EXPECT_EQ(WaitExit(door.pid), 3);
  const std::string log = ReadFile(site.node / "DYRA-ERR.LOG");
  EXPECT_NE(log.find("Program Termination\r\nNode : 001\r\nUser Inactivity Timeout\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(site.Message(), kMessage);
}

TEST(CallersBbsLaunch, APortWithNothingBehindItSaysWhatToSet) {
  Site site(Taglines(), 2);
  Launch door(site);
  EXPECT_EQ(WaitExit(door.pid), 30);
  EXPECT_EQ(door.Stderr(), "tvtag: COM2 has no connection; set MX_COM2 (see tvtag(1))\n");
  const std::string log = ReadFile(site.node / "DYRA-ERR.LOG");
  EXPECT_NE(log.find("FOSSIL not found!"), std::string::npos) << log;
}

}  // namespace
}  // namespace callers
