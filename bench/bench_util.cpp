// The benchmarks' shared pieces: files, time, processes and the real door's
// calls (bench_util.h).
#include "bench/bench_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace bench {
namespace {

namespace fs = std::filesystem;

// Makes repeatable tagline files, measures the time, CPU and memory of processes, prints the
// figures against goals, and drives calls of the real door. Launch starts a child with one socket
// as its input and output; RunProcess and DoorCall::Start build on it. A DoorCall is started, then
// driven by WaitFor and Send while received_ gathers the output, and ended by Finish, which reaps
// the process and returns its figures. A sock_, pid_ or peak_fd_ of -1 means there is nothing left
// to read, wait for or close. The print functions also hand figures that have a goal to Record.
constexpr std::size_t kMinLine = 12, kMaxLine = 90;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kPollSliceMs = 50;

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

// The lines of MakeTaglines one at a time: the same seed, the same words.
class TaglineMaker {
 public:
  void Next(std::string& out) {
    constexpr std::size_t kWordCount = sizeof kWords / sizeof kWords[0];
    // Step() % 79 gives 0 to 78, so a line aims at 12 to 90 characters.
    const std::size_t want = kMinLine + Step() % (kMaxLine - kMinLine + 1);
    const std::size_t start = out.size();
    while (out.size() - start < want) {
      if (out.size() > start) out += ' ';
      out += kWords[Step() % kWordCount];
    }
    // The last word mostly overshoots and is cut. With want 12, "the cat sat on" becomes "the cat
    // sat " and then loses its blank, so a line may end one character short of want.
    out.resize(start + want);
    while (out.back() == ' ') out.pop_back();
    out += "\r\n";
  }

 private:
  std::uint32_t Step() {
    // Unsigned arithmetic wraps at 2^32, which is the generator's modulus.
    seed_ = seed_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before callers take a remainder.
    return seed_ >> 8;
  }
  // The fixed start makes runs comparable: MakeTaglines and WriteTaglines give the same bytes for
  // the same number of lines.
  std::uint32_t seed_ = 12345;
};

}  // namespace

std::string MakeTaglines(std::size_t lines) {
  std::string out;
  TaglineMaker make;
  for (std::size_t i = 0; i < lines; ++i) make.Next(out);
  return out;
}

void WriteTaglines(const std::string& path, std::size_t lines) {
  constexpr std::size_t kPieceLines = 100000;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(2);
  }
  TaglineMaker make;
  std::string piece;
  // The inner loop advances i, so 250000 lines go out as pieces of 100000, 100000 and 50000, and
  // memory holds one piece however large the file gets.
  for (std::size_t i = 0; i < lines;) {
    piece.clear();
    for (std::size_t k = 0; k < kPieceLines && i < lines; ++k, ++i) make.Next(piece);
    if (std::fwrite(piece.data(), 1, piece.size(), f) != piece.size()) {
      std::perror(path.c_str());
      std::exit(2);
    }
  }
  std::fclose(f);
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
  // The error_code form keeps a failed removal from throwing; the result is ignored.
  fs::remove_all(path, ec);
}

Seconds Now() {
  // The steady clock does not jump when the system time is set; only differences between two
  // readings mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  // No averaging of the middle pair: for 1, 2, 3, 4 the index is 0.5 * 3 + 0.5 = 2, so the result
  // is 3.
  return Percentile(std::move(v), 50);
}

// Takes a copy, so sorting leaves the caller's order alone, which PrintPaired needs to match its
// rounds. No values give 0.
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Adding 0.5 rounds to the nearest index: p 90 of 11 values gives 9.5, cut to 9, the tenth
  // smallest.
  std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Counts newline bytes, so a last line without one is not counted. A file that cannot be opened
// gives 0.
std::size_t PlainLineCount(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<char> buf(kReadChunk);
  std::size_t lines = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) break;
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

Spread SpreadOf(const std::vector<double>& v) {
  // min_element of an empty vector returns its end, which must not be dereferenced.
  if (v.empty()) return {};
  return {*std::min_element(v.begin(), v.end()), Median(v), *std::max_element(v.begin(), v.end())};
}

namespace {

// One line of the results file for bench_summary.
void Record(const std::string& what, const std::string& reference, double value, double goal) {
  const char* path = std::getenv("BENCH_RESULTS");
  // Without BENCH_RESULTS, or for a figure without a goal, nothing is recorded.
  if (!path || !*path || goal <= 0) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s | %s\t%.6g\t%.6g\n", what.c_str(), reference.c_str(), value, goal);
    std::fclose(f);
  }
}

// Ends the line its caller began. Without a usable reference the ratio is 0, which would meet any
// goal, so measured forces MISSED.
void PrintGoal(double ratio, double goal, bool measured) {
  if (goal > 0)
    std::printf(" | goal <= %.2f: %s\n", goal, measured && ratio <= goal ? "met" : "MISSED");
  else
    std::printf(" | (no goal)\n");
  std::fflush(stdout);
}

}  // namespace

void PrintFigure(const std::string& what, double value, const std::string& reference,
                 double ref_value, const std::string& unit, double goal) {
  const double ratio = ref_value > 0 ? value / ref_value : 0;
  std::printf("  %-44s %10.3f %-3s | %-34s %10.3f %-3s | ratio %6.2f", what.c_str(), value,
              unit.c_str(), reference.c_str(), ref_value, unit.c_str(), ratio);
  PrintGoal(ratio, goal, ref_value > 0);
  Record(what, reference, ratio, goal);
}

// Here the goal applies to the value itself; the ratio to the reference is only shown.
void PrintLimit(const std::string& what, double value, const std::string& reference,
                double ref_value, const std::string& unit, double limit) {
  const double ratio = ref_value > 0 ? value / ref_value : 0;
  std::printf("  %-44s %10.3f %-3s | %-34s %10.3f %-3s | ratio %6.2f | goal <= %.3f %s: %s\n",
              what.c_str(), value, unit.c_str(), reference.c_str(), ref_value, unit.c_str(), ratio,
              limit, unit.c_str(), value <= limit ? "met" : "MISSED");
  std::fflush(stdout);
  Record(what, "at most " + std::to_string(limit) + " " + unit, value, limit);
}

// Takes the median of the ratios of each round, not the ratio of the medians, so a slowdown that
// hits both sides of a round cancels out. Values 10, 20, 90 against 10, 5, 30 give ratios 1, 4, 3
// and so 3, where the medians would give 2.
void PrintPaired(const std::string& what, const std::vector<double>& value,
                 const std::string& reference, const std::vector<double>& ref,
                 const std::string& unit, double goal) {
  std::vector<double> ratios;
  // Rounds without a partner, or with a reference of 0, are left out.
  for (std::size_t i = 0; i < value.size() && i < ref.size(); ++i)
    if (ref[i] > 0) ratios.push_back(value[i] / ref[i]);
  const Spread v = SpreadOf(value), r = SpreadOf(ref), q = SpreadOf(ratios);
  std::printf(
      "  %-40s %8.3f %-3s [%.3f-%.3f] | %-30s %8.3f %-3s [%.3f-%.3f] | ratio %5.2f [%.2f-%.2f]",
      what.c_str(), v.median, unit.c_str(), v.min, v.max, reference.c_str(), r.median, unit.c_str(),
      r.min, r.max, q.median, q.min, q.max);
  PrintGoal(q.median, goal, !ratios.empty());
  if (!ratios.empty()) Record(what, reference, q.median, goal);
}

Launched Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& dir, const std::vector<std::pair<int, int>>& fds) {
  Launched l;
  int sv[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return l;
  tvtest::Child c;
  c.argv = argv;
  c.env = env;
  c.only_env = true;
  c.dir = dir;
  // The child gets one end for both directions. The parent closes its own copy after the spawn;
  // otherwise reading the other end would never report the end of the output.
  c.in = c.out = sv[1];
  c.fds = fds;
  // Read before the spawn, so wall times include starting the process.
  l.started_at = Now();
  l.pid = tvtest::Spawn(c);
  ::close(sv[1]);
  l.sock = sv[0];
  return l;
}

ProcessRun RunProcess(const std::vector<std::string>& argv, std::string* out) {
  ProcessRun r;
  const Launched l = Launch(argv);
  if (l.pid <= 0) {
    if (l.sock >= 0) ::close(l.sock);
    return r;
  }
  char buf[65536];
  // The output is read to its end before the wait, even when out is null: a child blocked on a
  // full socket would never exit.
  for (ssize_t n; (n = ::read(l.sock, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (out) out->append(buf, static_cast<std::size_t>(n));
  }
  ::close(l.sock);
  int status = 0;
  rusage ru{};
  ::wait4(l.pid, &status, 0, &ru);
  r.wall = Now() - l.started_at;
  // A process ended by a signal has no exit code and gives -1.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  return r;
}

namespace {
std::string g_peak_launcher;

// "MAXRSS EXIT" from the launcher's result descriptor.
long ReadPeak(int fd) {
  char buf[128] = {};
  std::size_t got = 0;
  // Reads until the writers have closed, as the line may come in parts; one byte of the zeroed
  // buffer stays free as the terminator for sscanf.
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

// Runs the program under the launcher, which is told to report on descriptor 3. Gives 0 when no
// launcher is set or no report arrives, as when the exec fails and the child leaves with 127.
long PeakKib(const std::vector<std::string>& argv) {
  if (g_peak_launcher.empty()) return 0;
  int result[2];
  if (::pipe2(result, O_CLOEXEC) != 0) return 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(result[1], 3);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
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
  // The short report waits in the pipe's buffer, so it can be read after the child has ended.
  const long peak = ReadPeak(result[0]);
  ::close(result[0]);
  return peak;
}

// Gives the CPU time used so far, or -1 when neither source can be read.
Seconds ProcCpu(pid_t pid) {
  // The scheduler's own account, in nanoseconds (clock ticks of /proc/PID/stat
  // are too coarse for a process that hardly runs).
  std::istringstream sched(tvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/schedstat"));
  unsigned long long ns = 0;
  if (sched >> ns) return static_cast<double>(ns) / 1e9;
  std::string stat = tvtest::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');  // the name may hold blanks
  if (close == std::string::npos) return -1;
  unsigned long utime = 0, stime = 0;
  // Fields after the name: state (3) ... utime (14), stime (15).
  if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                  &utime, &stime) != 2)
    return -1;
  // Ticks become seconds: at 100 ticks a second, 250 are 2.5.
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
    // Private memory is the sum of two lines, hence the addition.
    if (key == "Private_Clean:" || key == "Private_Dirty:") m.private_kib += value;
  }
  return m;
}

std::string InstallDoor(const std::string& built, const std::string& dir,
                        const std::string& taglines) {
  const fs::path program = tvtest::InstallProgram(built, dir);
  std::error_code ec;
  // create_symlink fails on an existing name, so a file or link from an earlier install goes
  // first.
  fs::remove(dir + "/TAGLINES.TXT", ec);
  // The target is made absolute because a relative one would be resolved from the link's
  // directory.
  fs::create_symlink(fs::absolute(taglines), dir + "/TAGLINES.TXT");
  return program.string();
}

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
  int result[2] = {-1, -1};
  // Without a launcher or a pipe the call still runs, just without a peak figure.
  if (measure_peak && (PeakLauncher().empty() || ::pipe2(result, O_CLOEXEC) != 0))
    measure_peak = false;
  const std::vector<std::string> argv =
      measure_peak ? std::vector<std::string>{PeakLauncher(), "3", program_}
                   : std::vector<std::string>{program_};
  std::vector<std::pair<int, int>> fds;
  // Puts the pipe's write end at the child's descriptor 3, the number passed to the launcher
  // above.
  if (measure_peak) fds = {{result[1], 3}};
  const Launched l = Launch(argv, {"MX_COM1=stdio,raw", "MX_CONSOLE=none"}, node_dir_, fds);
  started_at_ = l.started_at;
  pid_ = l.pid;
  sock_ = l.sock;
  // The parent gives up its write end, or ReadPeak in Finish would wait for an end that never
  // comes.
  if (measure_peak) {
    ::close(result[1]);
    peak_fd_ = result[0];
  }
}

bool DoorCall::WaitFor(const std::string& text, int timeout_ms, std::size_t from) {
  const Seconds deadline = Now() + timeout_ms / 1000.0;
  // The text is looked for before the deadline is checked, so output already received counts even
  // with a timeout of 0. With 100 bytes received and a text of 32, the next search starts at 69: a
  // match at 68 would already be complete.
  while (received_.find(text, from) == std::string::npos) {
    if (sock_ < 0 || Now() >= deadline) return false;
    // Only the tail can complete a match that was not there before.
    if (received_.size() >= from + text.size()) from = received_.size() - text.size() + 1;
    // Waiting in short slices lets the loop check the deadline while the door is silent.
    if (tvtest::ReadSome(sock_, received_, kPollSliceMs) < 0) return false;
  }
  return true;
}

// True only when one write took all the keys; a partial write counts as failure.
bool DoorCall::Send(const std::string& keys) {
  return sock_ >= 0 &&
         ::write(sock_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

// Takes what has arrived without waiting. True means the connection is still open; at its end or
// on an error the socket is closed and the result is false.
bool DoorCall::Drain() {
  if (sock_ < 0) return false;
  for (;;) {
    char buf[65536];
    ssize_t n = ::recv(sock_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      received_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(sock_);
    sock_ = -1;
    return false;
  }
}

// Drops the connection only: the process still has to be collected by Finish or Kill, and
// received_ keeps its text.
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
    // WNOHANG keeps the loop going, so output is drained while waiting and the door cannot hang on
    // a full socket.
    if (pid_ > 0 && ::wait4(pid_, &status, WNOHANG, &ru) == pid_) break;
    if (Now() >= deadline) {
      // On a timeout the process is killed and the result keeps its default values.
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
  // Cleared as soon as the process is reaped, so a later Kill cannot hit another process that got
  // the same number.
  pid_ = -1;
  // Fetches output sent between the last poll and the exit.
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

// Also waits for the killed process, so no zombie stays; without a running process it does
// nothing.
void DoorCall::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

std::string DoorCall::Listed(char d) const {
  return tvtest::ListedText(received_, d);
}

std::string DoorCall::Message() const {
  return tvtest::ReadFileBytes(node_dir_ + "/MSGTMP");
}

}  // namespace bench
