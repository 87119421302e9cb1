// A door on the kit over every kind of caller connection the host FOSSIL
// offers: kitecho run as a real process with the caller on an inherited
// socket (fd:), on a socket the BBS listens on (connect:), on its own
// listening socket (listen:) and on standard input and output (stdio). The
// test is the caller: it checks the telnet negotiation, the echo with 0xFF
// doubled, CR NUL taken as CR, the exit code, and carrier loss on hang-up.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kit/io/output.h"

namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

const std::string kProg = std::string(TV_BUILD_DIR) + "/kitecho";
const std::string kNegotiation = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"s;
const std::string kGreeting = "Kit echo: type, Q ends";
constexpr int kTimeoutMs = 10000;  // no test waits longer for anything
constexpr int kInheritedFd = 5;

struct Spawn {
  std::vector<std::string> env;
  int in = -1, out = -1, err = -1;  // -1: /dev/null
  int pass_fd = -1;                 // becomes kInheritedFd in the child
  std::string code = "5";
};

pid_t Start(const Spawn& s) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int null = ::open("/dev/null", O_RDWR);
  ::dup2(s.in >= 0 ? s.in : null, 0);
  ::dup2(s.out >= 0 ? s.out : null, 1);
  ::dup2(s.err >= 0 ? s.err : null, 2);
  // dup2 clears close-on-exec, but does nothing when the socket already has
  // that number: then the flag is cleared by hand.
  if (s.pass_fd == kInheritedFd)
    ::fcntl(kInheritedFd, F_SETFD, 0);
  else if (s.pass_fd >= 0)
    ::dup2(s.pass_fd, kInheritedFd);
  std::vector<std::string> env = s.env;
  env.push_back("MX_CONSOLE=none");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(kProg.c_str()), const_cast<char*>(s.code.c_str()), nullptr};
  ::execve(kProg.c_str(), argv, envp.data());
  ::_exit(127);
}

// The exit code, or -1 after killing a child that did not end in time.
int Finish(pid_t pid, int ms = kTimeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

int ListeningSocket(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 1);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

int AcceptWithin(int lfd, int ms) {
  pollfd p{lfd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return -1;
  return ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectWithin(int port, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// A connected caller and the running door.
struct Call {
  pid_t pid = -1;
  int caller = -1;
};

Call OnInheritedSocket(const std::string& code = "5") {
  int sv[2];
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  Spawn s;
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

TEST(HostKitEcho, ConnectsToTheBbsSocket) {
  int port = 0;
  int lfd = ListeningSocket(port);
  Spawn s;
  s.env = {"MX_COM=connect:127.0.0.1:" + std::to_string(port)};
  pid_t pid = Start(s);
  int caller = AcceptWithin(lfd, kTimeoutMs);
  ASSERT_GE(caller, 0);
  Converse(caller, caller, true);
  EXPECT_EQ(Finish(pid), 5);
  ::close(caller);
  ::close(lfd);
}

TEST(HostKitEcho, ListensForOneCaller) {
  int port = 0;
  ::close(ListeningSocket(port));  // a port free a moment ago
  Spawn s;
  s.env = {"MX_COM1=listen:127.0.0.1:" + std::to_string(port)};
  pid_t pid = Start(s);
  int caller = ConnectWithin(port, kTimeoutMs);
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
  Spawn s;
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
  Spawn s;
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
  Spawn s;
  EXPECT_EQ(Finish(Start(s)), 30);
  s.env = {"MX_COM1=connect:127.0.0.1:1"};  // nobody listens there
  EXPECT_EQ(Finish(Start(s)), 30);
}

}  // namespace
