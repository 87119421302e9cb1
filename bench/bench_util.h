// Shared pieces of the benchmarks (not tests: they measure and print, they
// assert nothing): the tagline files they run on, timing and medians,
// reference processes, and the real door in a door and a node directory of
// its own. Files, temporary directories, child processes, loopback sockets
// and the node's drop file come from the tests' support without GoogleTest
// (tests/support/), which the benchmarks link.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Seconds = double;

// --- files ----------------------------------------------------------------

// A TAGLINES.TXT of `lines` different CR LF lines of 12 to 90 characters
// (about one in four longer than the 70 the door keeps), made of ordinary
// words, none holding kNoMatch. The same count always gives the same bytes.
std::string MakeTaglines(std::size_t lines);
inline constexpr const char* kNoMatch = "ZQXJV";  // a search text no line holds

// The same bytes as MakeTaglines(lines), written to `path` a piece at a
// time (10,000,000 lines make 528 MB, more than is worth holding at once).
void WriteTaglines(const std::string& path, std::size_t lines);

// A fresh directory under the temporary directory (it ends the benchmark
// with exit code 2 when none can be made); RemoveTree takes it away.
std::string MakeTempDir(const char* tag);
void RemoveTree(const std::string& path);

// --- time -----------------------------------------------------------------

Seconds Now();  // steady clock
double Median(std::vector<double> v);
double Percentile(std::vector<double> v, double p);  // p in [0, 100]

// One plain sequential read of the file (64 KiB read() calls) counting its
// line feeds, the way `wc -l` does; returns the count.
std::size_t PlainLineCount(const std::string& path);

// The least, middle and greatest of a set of measurements.
struct Spread {
  double min = 0, median = 0, max = 0;
};
Spread SpreadOf(const std::vector<double>& v);

// Every figure with a goal is also recorded, one line each ("what | against"
// TAB value TAB goal), in the file BENCH_RESULTS names (nothing without it):
// bench_summary sets a run's figures beside those of the run before and
// marks those that moved by more than a set share as noisy.

// One figure beside its reference from the same run, with their ratio and
// the goal (a ratio `goal` or less is met; unit: how both values read).
// A goal of 0 or less: no goal, only the figures.
void PrintFigure(const std::string& what, double value, const std::string& reference,
                 double ref_value, const std::string& unit, double goal);
// A figure with an absolute goal (value at most `limit`), reference beside it.
void PrintLimit(const std::string& what, double value, const std::string& reference,
                double ref_value, const std::string& unit, double limit);
// Paired runs: value[i] and ref[i] were measured one right after the other.
// Prints the least, median and greatest of each and of the rounds' ratios
// value[i] / ref[i], and the median ratio beside the goal.
void PrintPaired(const std::string& what, const std::vector<double>& value,
                 const std::string& reference, const std::vector<double>& ref,
                 const std::string& unit, double goal);

// --- processes --------------------------------------------------------------

struct ProcessRun {
  int exit_code = -1;  // -1: killed by a signal or not started
  Seconds wall = 0;
  Seconds cpu = 0;       // user + system
  long max_rss_kib = 0;  // peak resident set (wait4)
};

// Every process the benchmarks time, the door and each reference alike,
// starts here, the same way: fork and exec from this process, with nothing
// of its environment but `env`, in `dir` (empty: here), its standard input
// and output one end of a new socket pair whose other end comes back in
// `sock`, standard error thrown away, `fds` (ours, theirs) inherited.
struct Launched {
  pid_t pid = -1;
  int sock = -1;
  Seconds started_at = 0;  // just before the fork
};
Launched Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                const std::string& dir = "", const std::vector<std::pair<int, int>>& fds = {});

// Launches argv and runs it to its end, reading what it writes (into `out`
// when given): wall time from the launch to its exit, with its CPU time.
// Its max_rss_kib is that of a child of this (large) process, so it is left
// 0: PeakKib measures memory.
ProcessRun RunProcess(const std::vector<std::string>& argv, std::string* out = nullptr);

// The launcher (bench/peak.cpp) that starts commands as fresh processes, so
// that wait4 reports their own peak memory; set once by the benchmark from
// PEAK in its environment or the directory of its own program.
void SetPeakLauncher(const std::string& path);
const std::string& PeakLauncher();
// Peak resident memory of argv run to its end through the launcher, in KiB
// (0 when it could not be measured).
long PeakKib(const std::vector<std::string>& argv);

// CPU seconds a live process has used so far (/proc/PID/schedstat, or the
// user + system ticks of /proc/PID/stat where that is missing).
Seconds ProcCpu(pid_t pid);
// Resident, proportional and private memory of a live process in KiB
// (/proc/PID/smaps_rollup).
struct Memory {
  long rss_kib = 0, pss_kib = 0, private_kib = 0;
};
Memory ProcMemory(pid_t pid);

// --- the real door ----------------------------------------------------------

// (The message in MSGTMP and the signature line: tvtest::kMessage and
// tvtest::kSignature, tests/support/node.h.)
inline constexpr const char* kQuestion = " Add a TagLine to your Message? ";
// The last bytes of the main menu as a caller without ANSI gets them: its
// bottom row.
extern const std::string kMenuEnd;

// The door as a sysop installs it: `dir` gets a copy of the built program
// and TAGLINES.TXT (a symbolic link to `taglines`); returns the program's path.
std::string InstallDoor(const std::string& built, const std::string& dir,
                        const std::string& taglines);

// One call of the real door as a BBS that hands its doors the caller on
// standard input and output makes it: a node directory of its own with
// DORINFO1.DEF (COM1, no ANSI) and MSGTMP, the door's standard input and
// output one end of a socket pair (MX_COM1=stdio,raw, MX_CONSOLE=none), the
// caller's end held here.
class DoorCall {
 public:
  DoorCall(const std::string& program, const std::string& node_dir);
  ~DoorCall();
  DoorCall(const DoorCall&) = delete;
  DoorCall& operator=(const DoorCall&) = delete;

  // Forks and execs the door; returns at once. With `measure_peak` the door
  // runs under the peak launcher and Finish reports its own peak memory.
  void Start(bool measure_peak = false);
  // Reads until `text` is in what arrived at or after offset `from`.
  bool WaitFor(const std::string& text, int timeout_ms = 60000, std::size_t from = 0);
  bool Send(const std::string& keys);
  // Reads whatever has arrived without waiting; false once the door hung up.
  bool Drain();
  void HangUp();  // the caller goes: carrier lost
  // Waits for the door's end, reading all it sends; its exit (and, when
  // started with measure_peak, its peak memory).
  ProcessRun Finish(int timeout_ms = 60000);
  void Kill();

  // The text listed under digit d in what arrived ("" when not listed).
  std::string Listed(char d) const;
  std::string Message() const;  // MSGTMP as it stands
  const std::string& received() const { return received_; }
  void ClearReceived() { received_.clear(); }
  pid_t pid() const { return pid_; }  // the launcher's, when measuring peak memory
  int caller_fd() const { return sock_; }
  Seconds started_at() const { return started_at_; }

 private:
  std::string program_, node_dir_;
  int sock_ = -1, peak_fd_ = -1;
  pid_t pid_ = -1;
  Seconds started_at_ = 0;
  std::string received_;
};

}  // namespace bench
