// Child processes for the end-to-end tests and the benchmarks: the real
// door, the kit's test programs (tests/progs/) and tools such as tmux,
// started with only async-signal-safe calls between fork and exec (the
// tests run several calls at once, each from its own thread), waited for
// with a time-out, or run to their end with their output read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvtest {

// The codes of an end that is no exit code of the program's.
inline constexpr int kNotEnded = -2;     // it did not end in time (and was killed)
inline constexpr int kSignalled = 1000;  // + the signal's number: a signal ended it

// Held while a descriptor is open without close-on-exec and around every
// fork (Spawn takes it), so no child inherits another thread's descriptor:
// a copy of the executable still open for writing would make its exec fail
// (text file busy), and a caller's socket held by another child would hide
// a hang-up.
std::mutex& ForkLock();

// For Child::out and Child::err in RunToEnd: a pipe that RunToEnd reads.
inline constexpr int kCapture = -2;

struct Child {
  std::vector<std::string> argv;  // argv[0] looked up on PATH when it holds no '/'
  std::vector<std::string> env;   // NAME=value added to (or replacing) ours
  // Names taken out of ours; a name ending in '*' takes every name it starts.
  std::vector<std::string> unset;
  bool only_env = false;                 // nothing of our environment, only `env`
  std::filesystem::path dir;             // working directory (empty: ours)
  int in = -1, out = -1, err = -1;       // -1: /dev/null
  std::vector<std::pair<int, int>> fds;  // (our descriptor, its number in the child), inherited
  bool new_session = false;              // a session of its own, no controlling terminal
  bool controlling_tty = false;          // new session with `in` as its controlling terminal
  // With controlling_tty: the program runs as a job of a shell on that
  // terminal, as a sysop starts it at a prompt. The child leads the session
  // and runs the program in a process group of its own in the foreground,
  // passes the signals it gets on to it, and ends as the program ended.
  bool shell_job = false;
  bool own_group = false;  // a process group of its own (RunToEnd kills all of it)
};

pid_t Spawn(const Child& c);

// The exit code of a wait status, or kSignalled + the signal's number.
int ExitCode(int wait_status);
// Looks once, without waiting: the child's ExitCode once it has ended (it is
// reaped then), nothing while it runs.
std::optional<int> ExitedNow(pid_t pid);
// Waits for the child's end: its ExitCode, or kNotEnded when it has not
// ended within `timeout` (it is killed then).
int WaitExit(pid_t pid, std::chrono::milliseconds timeout);

struct Output {
  int code = kNotEnded;  // ExitCode; kNotEnded when its output did not close in time
  std::string out, err;
};
// Runs `c` to its end, reading its standard output and error where they are
// kCapture. When they have not closed within `timeout` the child (its group,
// with own_group) is killed and the code is kNotEnded; once they have, the
// child has `timeout` again to end (as WaitExit).
Output RunToEnd(Child c, std::chrono::milliseconds timeout);

// The programs of `tools` missing from PATH, each after a blank (empty when
// all are there).
std::string MissingTools(const std::vector<std::string>& tools);

}  // namespace tvtest
