// The benchmarks' shared pieces: files, time, processes and the real door's
// calls (bench_util.h).
#include "bench/bench_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/node.h"
#include "tests/support/process.h"
#include "tests/support/socket.h"

// Builds tagline files, times and measures processes, prints figures beside their references, and
// plays the caller to real door processes over a socket pair. Peak memory depends on a launcher
// path shared by the whole program, which has to be set before anything is measured. A door call
// runs in order: the constructor lays out the node directory, Start spawns the door, WaitFor and
// Drain append to one receive buffer, and Finish or Kill reaps the process. Once the socket is
// closed, sends fail and waits can only match bytes already received.
extern char** environ;

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMinLine = 12, kMaxLine = 90;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kPollSliceMs = 50;

// No word may hold a blank or the letters of kNoMatch in either case, since the searches ignore
// case. Changing the list changes the bytes of the generated files.
constexpr const char* kWords[] = {
    "the",    "cat",      "sat",      "on",      "a",      "modem",    "BBS",     "sysop",
    "never",  "reads",    "his",      "own",     "mail",   "why",      "is",      "it",
    "always", "midnight", "when",     "disk",    "fills",  "up",       "I",       "came",
    "saw",    "logged",   "off",      "tagline", "stolen", "from",     "another", "board",
    "coffee", "keeps",    "me",       "online",  "error",  "keyboard", "missing", "press",
    "F1",     "to",       "continue", "real",    "users",  "don't",    "read",    "manuals",
    "my",     "other",    "computer", "runs",    "DOS",    "too",      "baud",    "rate",
    "life",   "short",    "download", "now",     "Fido",   "echo",     "netmail", "ANSI",
};

}  // namespace

std::string MakeTaglines(std::size_t lines) {
  std::string out;
  std::uint32_t seed = 12345;
  // A linear congruential generator whose 32-bit arithmetic wraps by design. The shift drops the
  // low 8 bits, which repeat soonest with a power-of-two modulus.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
  for (std::size_t i = 0; i < lines; ++i) {
    // The modulus is 79, so a draw of 78 asks for 90 characters and a draw of 79 wraps round to
    // 12.
    const std::size_t want = kMinLine + next() % (kMaxLine - kMinLine + 1);
    std::string line;
    while (line.size() < want) {
      if (!line.empty()) line += ' ';
      line += kWords[next() % kWordCount];
    }
    // The last word usually overshoots, so the line is cut to length. A cut just after a separator
    // leaves one blank at the end, which is taken off and makes the line one shorter.
    line.resize(want);
    while (line.back() == ' ') line.pop_back();
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string MakeTempDir(const char* tag) {
  const fs::path dir = tvtest::MakeTempDir(tag);
  if (dir.empty()) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return dir.string();
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing.
  fs::remove_all(path, ec);
}

Seconds Now() {
  // The clock's starting point is arbitrary, so only differences between two calls mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  return Percentile(std::move(v), 50);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Picks the nearest rank without averaging neighbours: for the median of 4 values, 0.5 * 3 + 0.5
  // = 2 gives v[2], the upper middle one. For the 99th percentile of 400 values, 395.51 is cut to
  // index 395.
  std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

std::size_t PlainLineCount(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<char> buf(kReadChunk);
  std::size_t lines = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    // The search resumes one past each line feed. When that is the end of the chunk, memchr gets
    // length 0 and returns null, which ends the inner loop.
    const char* p = buf.data();
    const char* end = p + n;
    while (
        (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
      ++lines;
      ++p;
    }
  }
  ::close(fd);
  return lines;
}

void PrintFigure(const std::string& what, double value, const std::string& reference,
                 double ref_value, const std::string& unit, double goal) {
  const double ratio = ref_value > 0 ? value / ref_value : 0;
  std::printf("  %-44s %10.3f %-3s | %-34s %10.3f %-3s | ratio %6.2f", what.c_str(), value,
              unit.c_str(), reference.c_str(), ref_value, unit.c_str(), ratio);
  if (goal > 0)
    std::printf(" | goal <= %.2f: %s\n", goal, ratio <= goal ? "met" : "MISSED");
  else
    std::printf(" | (no goal)\n");
  std::fflush(stdout);
}

void PrintLimit(const std::string& what, double value, const std::string& reference,
                double ref_value, const std::string& unit, double limit) {
  // The ratio is only shown here; the verdict compares the value itself with the limit.
  const double ratio = ref_value > 0 ? value / ref_value : 0;
  std::printf("  %-44s %10.3f %-3s | %-34s %10.3f %-3s | ratio %6.2f | goal <= %.3f %s: %s\n",
              what.c_str(), value, unit.c_str(), reference.c_str(), ref_value, unit.c_str(), ratio,
              limit, unit.c_str(), value <= limit ? "met" : "MISSED");
  std::fflush(stdout);
}

void PrintPaired(const std::string& what, const std::vector<double>& value,
                 const std::string& reference, const std::vector<double>& ref,
                 const std::string& unit, double goal) {
  // The median is taken over the ratios, not the ratio over the medians. Values 2, 3, 4 against 1,
  // 3, 1 give ratios 2, 1, 4 and so 2, where the medians alone would give 3 / 1 = 3.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < value.size() && i < ref.size(); ++i)
    if (ref[i] > 0) ratios.push_back(value[i] / ref[i]);
  const double ratio = Median(ratios);
  std::printf("  %-44s %10.3f %-3s | %-34s %10.3f %-3s | ratio %6.2f", what.c_str(), Median(value),
              unit.c_str(), reference.c_str(), Median(ref), unit.c_str(), ratio);
  // With no usable pair the median is 0, which would pass any goal, so an empty list counts as
  // missed.
  if (goal > 0)
    std::printf(" | goal <= %.2f: %s\n", goal, !ratios.empty() && ratio <= goal ? "met" : "MISSED");
  else
    std::printf(" | (no goal)\n");
  std::fflush(stdout);
}

ProcessRun RunProcess(const std::vector<std::string>& argv, std::string* out) {
  ProcessRun r;
  int pipe_fds[2] = {-1, -1};
  if (out && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (out)
    posix_spawn_file_actions_adddup2(&fa, pipe_fds[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // posix_spawnp wants non-const pointers. They point into argv's own strings, which must stay
  // alive until the spawn, and argv must at least name the program.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const Seconds t0 = Now();
  pid_t pid = -1;
  int e = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end has to go before the read loop, or end of file would never come.
  if (out) ::close(pipe_fds[1]);
  if (e != 0) {
    if (out) ::close(pipe_fds[0]);
    return r;
  }
  // Output is read to its end before waiting, because a child that fills the pipe blocks and would
  // never exit.
  if (out) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0)
      out->append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
  }
  int status = 0;
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  r.wall = Now() - t0;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  return r;
}

namespace {
// Empty means no launcher: PeakKib then returns 0 and DoorCall::Start runs the door unmeasured.
std::string g_peak_launcher;

// "MAXRSS EXIT" from the launcher's result descriptor.
long ReadPeak(int fd) {
  char buf[128] = {};
  std::size_t got = 0;
  // Reads until end of file, since the line may come in pieces. One byte is always left over, so
  // the zeroed buffer stays terminated for sscanf.
  for (ssize_t n; got + 1 < sizeof buf && (n = ::read(fd, buf + got, sizeof buf - 1 - got)) > 0;)
    got += static_cast<std::size_t>(n);
  long peak = 0;
  int code = 0;
  if (std::sscanf(buf, "%ld %d", &peak, &code) != 2) return 0;
  return peak;
}
}  // namespace

void SetPeakLauncher(const std::string& path) {
  g_peak_launcher = fs::absolute(path).string();  // the door starts in its node directory
}

const std::string& PeakLauncher() {
  return g_peak_launcher;
}

long PeakKib(const std::vector<std::string>& argv) {
  if (g_peak_launcher.empty()) return 0;
  int result[2];
  if (::pipe2(result, O_CLOEXEC) != 0) return 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(result[1], 3);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    // The launcher gets the number of its result descriptor, then the command: "shuf -n 10 FILE"
    // runs as "LAUNCHER 3 shuf -n 10 FILE".
    std::vector<std::string> args = {g_peak_launcher, "3"};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> cargs;
    for (auto& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  ::close(result[1]);
  ::waitpid(pid, nullptr, 0);
  // The result waits in the pipe after the launcher has exited. The parent's write end is already
  // closed, so the read meets end of file.
  const long peak = ReadPeak(result[0]);
  ::close(result[0]);
  return peak;
}

Seconds ProcCpu(pid_t pid) {
  // The scheduler's own account, in nanoseconds (clock ticks of /proc/PID/stat
  // are too coarse for a process that hardly runs).
  std::istringstream sched(tvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/schedstat"));
  unsigned long long ns = 0;
  if (sched >> ns) return static_cast<double>(ns) / 1e9;
  std::string stat = tvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  // The name may hold a closing parenthesis too, so the last one in the line is the one that ends
  // it.
  std::size_t close = stat.rfind(')');  // the name may hold blanks
  if (close == std::string::npos) return -1;
  unsigned long utime = 0, stime = 0;
  // Fields after the name: state (3) ... utime (14), stime (15).
  if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                  &utime, &stime) != 2)
    return -1;
  // Ticks become seconds: at 100 ticks a second, 250 ticks are 2.5.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

Memory ProcMemory(pid_t pid) {
  Memory m;
  std::istringstream in(tvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    long value = 0;
    if (!(fields >> key >> value)) continue;  // the heading line
    if (key == "Rss:") m.rss_kib = value;
    if (key == "Pss:") m.pss_kib = value;
    // Two rows add up to the private figure: 300 clean and 500 dirty give 800. An unreadable file
    // leaves all three figures 0.
    if (key == "Private_Clean:" || key == "Private_Dirty:") m.private_kib += value;
  }
  return m;
}

std::string InstallDoor(const std::string& built, const std::string& dir,
                        const std::string& taglines) {
  const fs::path program = tvtest::InstallProgram(built, dir);
  std::error_code ec;
  // create_symlink throws when the name exists, so a link from an earlier install goes first; a
  // missing one is no error.
  fs::remove(dir + "/TAGLINES.TXT", ec);
  // A relative target would be looked up from the link's own directory, not from where the
  // benchmark runs, hence the absolute path.
  fs::create_symlink(fs::absolute(taglines), dir + "/TAGLINES.TXT");
  return program.string();
}

// Each drawing of the menu ends in this row, so a wait for a new drawing needs a cleared buffer or
// a `from` past the old one.
const std::string kMenuEnd = "\xD3" + std::string(30, '\xC4') + "\xBD";

DoorCall::DoorCall(const std::string& program, const std::string& node_dir)
    : program_(program), node_dir_(node_dir) {
  tvtest::MakeNode(node_dir_, tvtest::DorinfoDef(1, false));
}

DoorCall::~DoorCall() {
  Kill();
  if (sock_ >= 0) ::close(sock_);
  if (peak_fd_ >= 0) ::close(peak_fd_);
}

void DoorCall::Start(bool measure_peak) {
  int sv[2] = {-1, -1}, result[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
  // Without a launcher or a pipe the call still runs, only unmeasured, and Finish leaves
  // max_rss_kib at 0.
  if (measure_peak && (PeakLauncher().empty() || ::pipe2(result, O_CLOEXEC) != 0))
    measure_peak = false;
  tvtest::Child c;
  c.argv = measure_peak ? std::vector<std::string>{PeakLauncher(), "3", program_}
                        : std::vector<std::string>{program_};
  c.env = {"MX_COM1=stdio,raw", "MX_CONSOLE=none"};
  c.only_env = true;
  c.dir = node_dir_;
  c.in = c.out = sv[1];
  if (measure_peak) c.fds = {{result[1], 3}};
  // Taken just before the spawn, so start-up figures include creating the process.
  started_at_ = Now();
  pid_ = tvtest::Spawn(c);
  ::close(sv[1]);
  // Only the caller's end stays open here, so the door's exit can show up as end of file.
  sock_ = sv[0];
  if (measure_peak) {
    ::close(result[1]);
    peak_fd_ = result[0];
  }
}

bool DoorCall::WaitFor(const std::string& text, int timeout_ms, std::size_t from) {
  const Seconds deadline = Now() + timeout_ms / 1000.0;
  // After a failed search for the 9 bytes of "Main Menu" in 100 received, the next one starts at
  // 92 and rechecks the last 8. The size test below keeps `from` from moving back before the
  // caller's offset.
  while (received_.find(text, from) == std::string::npos) {
    if (sock_ < 0 || Now() >= deadline) return false;
    // Only the tail can complete a match that was not there before.
    if (received_.size() >= from + text.size()) from = received_.size() - text.size() + 1;
    if (tvtest::ReadSome(sock_, received_, kPollSliceMs) < 0) return false;
  }
  return true;
}

bool DoorCall::Send(const std::string& keys) {
  // True means the socket took all the bytes, not that the door has read them. The program must
  // ignore SIGPIPE, or writing to a door that has gone would end the benchmark.
  return sock_ >= 0 &&
         ::write(sock_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

bool DoorCall::Drain() {
  if (sock_ < 0) return false;
  for (;;) {
    char buf[65536];
    // MSG_DONTWAIT makes this one call non-blocking and leaves the descriptor blocking for Send.
    ssize_t n = ::recv(sock_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      received_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    // An empty socket is the normal way out. End of file or another error closes it, and sock_ =
    // -1 tells the other methods that the door is gone.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(sock_);
    sock_ = -1;
    return false;
  }
}

void DoorCall::HangUp() {
  if (sock_ >= 0) ::close(sock_);
  sock_ = -1;
}

ProcessRun DoorCall::Finish(int timeout_ms) {
  ProcessRun r;
  const Seconds deadline = Now() + timeout_ms / 1000.0;
  int status = 0;
  rusage ru{};
  for (;;) {
    // The exit is polled for rather than waited for, so output is still read in between; a door
    // blocked on a full socket could not end.
    if (pid_ > 0 && ::wait4(pid_, &status, WNOHANG, &ru) == pid_) break;
    if (Now() >= deadline) {
      // A call that runs out of time is killed and returns the defaults, with exit code -1.
      Kill();
      return r;
    }
    if (sock_ >= 0) {
      pollfd p{sock_, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) Drain();
    } else {
      ::usleep(1000);
    }
  }
  // The process is reaped and its number may be reused, so Kill in the destructor must not signal
  // it.
  pid_ = -1;
  // Picks up what the door wrote between the last read and its exit.
  if (sock_ >= 0) Drain();
  r.wall = Now() - started_at_;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  if (peak_fd_ >= 0) {
    r.max_rss_kib = ReadPeak(peak_fd_);
    ::close(peak_fd_);
    peak_fd_ = -1;
  }
  return r;
}

void DoorCall::Kill() {
  // The test also matters for safety on repeat calls: kill with -1 would signal every process this
  // user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string DoorCall::Listed(char d) const {
  // Sees only what has arrived since the last ClearReceived.
  return tvtest::ListedText(received_, d);
}

std::string DoorCall::Message() const {
  return tvtest::ReadFileBytes(node_dir_ + "/MSGTMP");
}

}  // namespace bench
