// Loopback ports and reading the other end (socket.h).
#include "tests/support/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace tvtest {
namespace {

using namespace std::chrono_literals;

// Supplies loopback TCP ports and connections, and reads what arrives on them. One side serves a
// program that listens: FreePort picks its port, then WaitListening or ConnectWithin polls until
// it is ready, giving up early when its process has ended. The other side listens here, with
// ListenLoopback followed by AcceptWithin. The descriptors returned belong to the caller, who
// closes them. Only FreePort keeps state between calls, behind its own mutex.
constexpr int kListenState = 0x0A;  // TCP_LISTEN in /proc/net/tcp
constexpr auto kRetryEvery = 20ms;

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// True when `pid` has ended (it is left to be waited for).
bool Ended(pid_t pid) {
  // With WNOHANG, waitid also returns 0 while the child still runs, and the zeroed si_pid tells
  // the two apart. WNOWAIT keeps the status for a later waitpid. The pid > 0 test makes the
  // default -1 mean that no process is watched.
  siginfo_t info{};
  return pid > 0 && ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

// Ports come from below the system's range for outgoing connections: a
// port the kernel hands out for bind(0) is one it may give the next
// connect() of any process on the machine as its own end, and a door that
// then listens on it ends with 30 before its caller comes.
int FreePort() {
  static std::mutex mu;
  static std::set<int> given;
  // Mixing in the pid makes test processes running side by side unlikely to draw the same ports in
  // the same order.
  static std::mt19937 pick(static_cast<unsigned>(::getpid()) * 2654435761u ^
                           static_cast<unsigned>(std::random_device{}()));
  std::lock_guard<std::mutex> lock(mu);
  int low = 32768;
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  // An unreadable file or a range starting at 2048 or lower falls back to 32768, since too few
  // ports would lie below it.
  if (!(range >> low) || low <= 2048) low = 32768;
  // Takes the 10240 ports under the range: low 32768 gives 22528 to 32767. A low of 12288 or less
  // starts at 1024 instead, above the privileged ports.
  const int first = low > 12288 ? low - 10240 : 1024;
  std::uniform_int_distribution<int> any(first, low - 1);
  for (;;) {
    const int port = any(pick);
    if (given.count(port) != 0) continue;
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(port);
    // The bind only tests that nobody holds the port. The socket is closed again at once, so the
    // program under test can bind it.
    const bool free = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) ::close(s);
    if (free) {
      given.insert(port);
      return port;
    }
  }
}

int ListenLoopback(int& port, int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  // Binding to port 0 lets the kernel choose, and getsockname then tells which port it took. On
  // failure `port` is left as it was.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd, backlog) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

int AcceptWithin(int listener, std::chrono::milliseconds timeout) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return -1;
  // The close-on-exec flag is asked for here because an accepted socket does not take it over from
  // the listener.
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int LoopbackConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

int ConnectWithin(int port, std::chrono::milliseconds timeout, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = LoopbackConnect(port);
    if (fd >= 0) return fd;
    // Checked after a failed try, so a process that has ended stops the retries without using up
    // the timeout.
    if (Ended(pid)) return -1;
    std::this_thread::sleep_for(kRetryEvery);
  }
  return -1;
}

bool WaitListening(int port, pid_t pid, std::chrono::milliseconds timeout) {
  char want[32];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // heading
    while (std::getline(tcp, line)) {
      std::stringstream f(line);
      std::string slot, local, remote, state;
      f >> slot >> local >> remote >> state;
      // The state counts as well as the address, since an established connection on that port has
      // the same local address.
      if (local == want && std::stoi(state, nullptr, 16) == kListenState) return true;
    }
    if (Ended(pid)) return false;  // the door ended without listening: no use waiting
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

void NoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int ReadSome(int fd, std::string& into, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  // A poll that fails also gives 0, so 0 does not prove that the connection is still open.
  if (::poll(&p, 1, wait_ms) <= 0) return 0;
  char buf[65536];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n <= 0) return -1;
  into.append(buf, static_cast<std::size_t>(n));
  return static_cast<int>(n);
}

std::string DrainSocket(int fd, int quiet_ms) {
  std::string got;
  char buf[65536];
  pollfd p{fd, POLLIN, 0};
  // The quiet time starts anew after each piece, so the total wait has no upper limit while the
  // other end keeps sending.
  while (::poll(&p, 1, quiet_ms) > 0) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace tvtest
