// A door on the kit over every kind of caller connection the host FOSSIL
// offers: kitecho run as a real process with the caller on an inherited
// socket (fd:), on a socket the BBS listens on (connect:), on its own
// listening socket (listen:) and on standard input and output (stdio). The
// test is the caller: it checks the telnet negotiation, the echo with 0xFF
// doubled, CR NUL taken as CR, the exit code, and carrier loss on hang-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "kit/io/output.h"
#include "tests/support/process.h"
#include "tests/support/socket.h"

namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

const std::string kProg = std::string(TV_BUILD_DIR) + "/kitecho";
const std::string kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;
const std::string kGreeting = "Kit echo: type, Q ends";
constexpr int kTimeoutMs = 10000;  // no test waits longer for anything
constexpr std::chrono::milliseconds kTimeout{kTimeoutMs};
constexpr int kInheritedFd = 5;

struct Kitecho {
  std::vector<std::string> env;
  int in = -1, out = -1, err = -1;  // -1: /dev/null
  int pass_fd = -1;                 // becomes kInheritedFd in the child
  std::string code = "5";
};

// kitecho with only `s.env` and MX_CONSOLE=none in its environment.
pid_t Start(const Kitecho& s) {
  tvtest::Child c;
  c.argv = {kProg, s.code};
  c.env = s.env;
  c.env.push_back("MX_CONSOLE=none");
  c.only_env = true;
  c.in = s.in;
  c.out = s.out;
  c.err = s.err;
  if (s.pass_fd >= 0) c.fds = {{s.pass_fd, kInheritedFd}};
  return tvtest::Spawn(c);
}

// The exit code, or tvtest::kNotEnded after killing a child that did not
// end in time.
int Finish(pid_t pid) {
  return tvtest::WaitExit(pid, kTimeout);
}

// Reads until `until` has arrived (or the time is up); returns everything read.
std::string ReadUntil(int fd, const std::string& until, int ms = kTimeoutMs) {
  std::string got;
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (got.find(until) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void Put(int fd, const std::string& s) {
  ASSERT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

std::string Echo(char c) {
  return kit::ColorSequence(0, 11, 0).str() + c;
}

// The conversation every connection gets: greeting, echo, Q, goodbye.
void Converse(int in, int out, bool telnet) {
  std::string hello = ReadUntil(in, kGreeting);
  ASSERT_NE(hello.find(kGreeting), std::string::npos) << hello;
  if (telnet) {
    EXPECT_EQ(hello.substr(0, kNegotiation.size()), kNegotiation);
    Put(out, "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00"s);  // agreed
    Put(out, "h\xFF\xFF\r\0"s);
    std::string want = Echo('h') + Echo('\xFF') + "\xFF" + Echo('\r');
    std::string got = ReadUntil(in, want);
    EXPECT_NE(got.find(want), std::string::npos) << got;
  } else {
    Put(out, "h\xFF\r"s);
    std::string want = Echo('h') + Echo('\xFF') + Echo('\r');
    std::string got = ReadUntil(in, want);
    EXPECT_NE(got.find(want), std::string::npos) << got;
    EXPECT_EQ(got.find("\xFF\xFF"), std::string::npos);
  }
  Put(out, "Q");
  EXPECT_NE(ReadUntil(in, "Bye").find("Bye"), std::string::npos);
}

// A connected caller and the running door.
struct Call {
  pid_t pid = -1;
  int caller = -1;
};

Call OnInheritedSocket(const std::string& code = "5") {
  int sv[2];
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  Kitecho s;
  s.env = {"MX_COM1=fd:" + std::to_string(kInheritedFd)};
  s.pass_fd = sv[1];
  s.code = code;
  Call c{Start(s), sv[0]};
  ::close(sv[1]);
  return c;
}

TEST(HostKitEcho, InheritedSocket) {
  Call c = OnInheritedSocket();
  Converse(c.caller, c.caller, true);
  EXPECT_EQ(Finish(c.pid), 5);
  ::close(c.caller);
}

TEST(HostKitEcho, ConnectsToTheBbsSocketRawUnlessTelnetIsAsked) {
  // A BBS's bridge back to its caller is raw: no negotiation, 0xFF as it is.
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? ",telnet" : "the default");
    int port = 0;
    int lfd = tvtest::ListenLoopback(port);
    Kitecho s;
    s.env = {"MX_COM=connect:127.0.0.1:" + std::to_string(port) + (telnet ? ",telnet" : "")};
    pid_t pid = Start(s);
    int caller = tvtest::AcceptWithin(lfd, kTimeout);
    ASSERT_GE(caller, 0);
    Converse(caller, caller, telnet);
    EXPECT_EQ(Finish(pid), 5);
    ::close(caller);
    ::close(lfd);
  }
}

TEST(HostKitEcho, ListensForOneCaller) {
  int port = 0;
  ::close(tvtest::ListenLoopback(port));  // a port free a moment ago
  Kitecho s;
  s.env = {"MX_COM1=listen:127.0.0.1:" + std::to_string(port)};
  pid_t pid = Start(s);
  int caller = tvtest::ConnectWithin(port, kTimeout);
  ASSERT_GE(caller, 0);
  Converse(caller, caller, true);
  EXPECT_EQ(Finish(pid), 5);
  ::close(caller);
}

TEST(HostKitEcho, CallerOnStandardInputAndOutputAndNothingOnStandardError) {
  int to_door[2], from_door[2], err[2];
  ASSERT_EQ(::pipe2(to_door, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(from_door, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  Kitecho s;
  s.env = {"MX_COM=stdio"};
  s.in = to_door[0];
  s.out = from_door[1];
  s.err = err[1];
  pid_t pid = Start(s);
  for (int fd : {to_door[0], from_door[1], err[1]}) ::close(fd);
  Converse(from_door[0], to_door[1], false);
  EXPECT_EQ(Finish(pid), 5);
  EXPECT_EQ(ReadUntil(err[0], "\n", 100), "");
  for (int fd : {to_door[1], from_door[0], err[0]}) ::close(fd);
}

TEST(HostKitEcho, HangingUpIsCarrierLossWithExitCodeOne) {
  // The caller goes away: on a socket and on standard input.
  Call c = OnInheritedSocket();
  ASSERT_NE(ReadUntil(c.caller, kGreeting).find(kGreeting), std::string::npos);
  ::close(c.caller);
  EXPECT_EQ(Finish(c.pid), 1);

  int to_door[2], from_door[2];
  ASSERT_EQ(::pipe2(to_door, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(from_door, O_CLOEXEC), 0);
  Kitecho s;
  s.env = {"MX_COM1=stdio"};
  s.in = to_door[0];
  s.out = from_door[1];
  pid_t pid = Start(s);
  ::close(to_door[0]);
  ::close(from_door[1]);
  ASSERT_NE(ReadUntil(from_door[0], kGreeting).find(kGreeting), std::string::npos);
  ::close(to_door[1]);
  EXPECT_EQ(Finish(pid), 1);
  ::close(from_door[0]);
}

TEST(HostKitEcho, SignalsEndWithTheirCodes) {
  struct Case {
    int sig;
    int code;
  };
  for (Case k : {Case{SIGHUP, 1}, Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
    Call c = OnInheritedSocket();
    ASSERT_NE(ReadUntil(c.caller, kGreeting).find(kGreeting), std::string::npos);
    ::kill(c.pid, k.sig);
    EXPECT_EQ(Finish(c.pid), k.code) << k.sig;
    ::close(c.caller);
  }
}

TEST(HostKitEcho, NoSettingMeansNoFossil) {
  Kitecho s;
  EXPECT_EQ(Finish(Start(s)), 30);
  s.env = {"MX_COM1=connect:127.0.0.1:1"};  // nobody listens there
  EXPECT_EQ(Finish(Start(s)), 30);
}

}  // namespace
