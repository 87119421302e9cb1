// Benchmark (not a test): what an idle door costs and how fast it answers.
//
// 1. Idle: kitecho waits for a key for N seconds (default 10); its CPU time
//    (user + system, from wait4) is printed beside the wall time.
// 2. Echo delay: a caller on a loopback TCP connection types a key and waits
//    for the door's echo, many times; printed beside the round trip of a
//    plain socket echo (a thread doing read and write) measured in the same
//    run over the same kind of connection.
//
// Usage: idle [SECONDS]   (run from `make bench`; KITECHO names the program)
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/socket.h"

namespace {

using tvtest::NoDelay;

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 500;       // key-to-echo round trips per measurement
constexpr int kTimeoutMs = 10000;  // for any single wait
constexpr const char* kKeys = "abcdefghijklmnoprstuvwxyz";  // no Q: that ends the door

// Reads until `c` arrives; false on time-out or end.
bool ReadUntil(int fd, char c, std::string* all = nullptr) {
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kTimeoutMs) <= 0) return false;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    if (all) all->append(buf, static_cast<std::size_t>(n));
    if (std::find(buf, buf + n, c) != buf + n) return true;
  }
}

struct Stats {
  double median_us = 0, mean_us = 0, p99_us = 0;
};

// Round trips of one key each through `fd`; the echo must contain the key.
Stats RoundTrips(int fd) {
  std::vector<double> us;
  for (int i = 0; i < kRounds; ++i) {
    char k = kKeys[i % 25];
    auto t0 = Clock::now();
    if (::write(fd, &k, 1) != 1 || !ReadUntil(fd, k)) break;
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  Stats s;
  if (us.empty()) return s;
  std::sort(us.begin(), us.end());
  s.median_us = us[us.size() / 2];
  s.p99_us = us[us.size() * 99 / 100];
  for (double u : us) s.mean_us += u;
  s.mean_us /= static_cast<double>(us.size());
  return s;
}

void Print(const char* what, const Stats& s) {
  std::printf("  %-28s median %8.1f us   mean %8.1f us   p99 %8.1f us\n", what, s.median_us,
              s.mean_us, s.p99_us);
}

Stats PlainEchoReference() {
  int port = 0;
  int lfd = tvtest::ListenLoopback(port);
  std::thread server([lfd] {
    int fd = ::accept(lfd, nullptr, nullptr);
    NoDelay(fd);
    char buf[256];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0 || ::write(fd, buf, static_cast<std::size_t>(n)) != n) break;
    }
    ::close(fd);
  });
  int fd = tvtest::LoopbackConnect(port);
  NoDelay(fd);
  Stats s = RoundTrips(fd);
  ::close(fd);
  server.join();
  ::close(lfd);
  return s;
}

// User + system CPU seconds of a running process, from /proc (clock ticks).
double ProcCpu(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  char buf[1024];
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  const char* p = std::strrchr(buf, ')');  // the name may hold blanks
  if (!p) return -1;
  unsigned long utime = 0, stime = 0;
  // Fields after the name: state (3) ... utime (14), stime (15).
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) !=
      2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const char* prog = std::getenv("KITECHO");
  if (!prog) {
    std::fprintf(stderr, "KITECHO must name the kitecho program\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  int port = 0;
  int lfd = tvtest::ListenLoopback(port);
  if (lfd < 0) {
    std::perror("listen on loopback");
    return 2;
  }
  tvtest::Child child;
  child.argv = {prog};
  child.env = {"MX_COM1=connect:127.0.0.1:" + std::to_string(port) + ",telnet", "MX_CONSOLE=none"};
  child.only_env = true;
  child.in = 0;
  child.out = 1;
  child.err = 2;
  pid_t pid = tvtest::Spawn(child);
  int caller = tvtest::AcceptWithin(lfd, std::chrono::milliseconds(kTimeoutMs));
  if (caller < 0) {
    std::fprintf(stderr, "kitecho did not connect\n");
    ::kill(pid, SIGKILL);
    return 1;
  }
  NoDelay(caller);
  std::string hello;
  ReadUntil(caller, 's', &hello);  // "... Q ends"
  ReadUntil(caller, '\n', &hello);

  std::printf("Key to echo over loopback TCP (%d keys each):\n", kRounds);
  Stats door = RoundTrips(caller);
  Stats plain = PlainEchoReference();
  Print("kitecho (telnet, kit, FOSSIL)", door);
  Print("plain socket echo (reference)", plain);

  // Idle: nothing typed for `seconds`; the door's CPU time over exactly that
  // window, and over its whole life (start-up and the round trips included).
  double cpu0 = ProcCpu(pid);
  auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  double idle_cpu = ProcCpu(pid) - cpu0;
  double idle_wall = std::chrono::duration<double>(Clock::now() - t0).count();
  [[maybe_unused]] ssize_t q = ::write(caller, "Q", 1);
  int status = 0;
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  std::printf("Idle door waiting for a key:\n");
  std::printf("  wall %.2f s   CPU (user + system) %.3f s   = %.2f %% of one core\n", idle_wall,
              idle_cpu, 100.0 * idle_cpu / idle_wall);
  std::printf("  whole run: CPU %.3f s (start-up, %d echoes and the idle wait)\n", cpu, kRounds);
  std::printf("  exit code %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  ::close(caller);
  ::close(lfd);
  return 0;
}
