// Child processes: spawning, waiting, running to the end (process.h).
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace tvtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPollEvery = 10ms;

// The pattern "LC_*" compares three characters, so LC_ALL matches and LC does not; "*" alone
// matches every name.
bool NameMatches(const std::string& pattern, const std::string& name) {
  if (!pattern.empty() && pattern.back() == '*')
    return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
  return name == pattern;
}

// The shell of Child::shell_job, between fork and exec: only async-signal-
// safe calls. The job's process returns; the shell waits for it and ends.
volatile sig_atomic_t g_job = 0;

void PassOn(int sig) {
  // A pid of 0 would send the signal to the shell's own process group.
  if (g_job > 0) ::kill(static_cast<pid_t>(g_job), sig);
}

void ShellForJob(int tty) {
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    // Back in Spawn, the job goes on to its descriptors and exec; the shell never returns from
    // here.
    return;
  }
  if (job < 0) ::_exit(126);
  ::setpgid(job, job);
  ::tcsetpgrp(tty, job);
  // Set before the handlers go in, so PassOn has a job to signal from its first call.
  g_job = job;
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2}) ::signal(sig, PassOn);
  // The shell outlives the fork, not an exec: it holds none of the test's
  // descriptors (a caller's socket held here would hide its hang-up).
  ::close_range(0, ~0U, 0);
  int status = 0;
  while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell dies of the job's signal, so the waiting test sees the same end: a job ended by
  // SIGTERM (15) gives 1015 from ExitCode.
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::kill(::getpid(), WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

std::mutex& ForkLock() {
  static std::mutex m;
  return m;
}

pid_t Spawn(const Child& c) {
  // Everything the child needs is built here, before the fork.
  std::vector<std::string> env;
  // True for an entry of ours that must not be copied: its name is unset, or `env` brings its own
  // value. Entries of `env` are added even when `unset` matches them.
  auto replaced = [&](const std::string& entry) {
    std::string name = entry.substr(0, entry.find('='));
    for (const auto& u : c.unset)
      if (NameMatches(u, name)) return true;
    for (const auto& e : c.env)
      if (e.substr(0, e.find('=')) == name) return true;
    return false;
  };
  if (!c.only_env)
    for (char** e = environ; *e; ++e)
      if (!replaced(*e)) env.push_back(*e);
  for (const auto& e : c.env) env.push_back(e);
  // These point into `env` and `args`, which must not change from here on.
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = c.argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = c.dir.string();
  // The program by PATH, as execvp would look for it.
  std::string exe = args.at(0);
  // The first executable match wins and empty PATH entries are skipped. A relative path holding
  // '/' is resolved by execve after the chdir, so from the child's directory.
  if (exe.find('/') == std::string::npos) {
    std::stringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string d; std::getline(dirs, d, ':');) {
      fs::path p = fs::path(d) / exe;
      if (!d.empty() && ::access(p.c_str(), X_OK) == 0) {
        exe = p.string();
        break;
      }
    }
  }

  std::unique_lock<std::mutex> lock(ForkLock());
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int null = ::open("/dev/null", O_RDWR);
  if (c.own_group) ::setpgid(0, 0);
  if (c.new_session && !c.controlling_tty) ::setsid();
  if (c.controlling_tty) {
    ::setsid();
    ::ioctl(c.in, TIOCSCTTY, 0);
    if (c.shell_job) ShellForJob(c.in);  // returns in the job's process
  }
  ::dup2(c.in >= 0 ? c.in : null, 0);
  ::dup2(c.out >= 0 ? c.out : null, 1);
  ::dup2(c.err >= 0 ? c.err : null, 2);
  // Pairs are applied in order, after 0 to 2 are set, so a number written by one pair must not be
  // the source of a later one.
  for (auto [from, to] : c.fds) {
    if (from == to) {
      ::fcntl(to, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
    } else {
      ::dup2(from, to);  // the copy is inherited: dup2 clears close-on-exec
    }
  }
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
  ::execve(exe.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

int ExitCode(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : kSignalled + WTERMSIG(wait_status);
}

std::optional<int> ExitedNow(pid_t pid) {
  int status = 0;
  // waitpid gives 0 while the child runs and -1 once it has been reaped, so the code is handed out
  // only once.
  if (::waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  return ExitCode(status);
}

int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return kNotEnded;
    }
    std::this_thread::sleep_for(kPollEvery);
  }
  return ExitCode(status);
}

Output RunToEnd(Child c, std::chrono::milliseconds timeout) {
  Output r;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (c.out == kCapture) {
    // Close-on-exec keeps the pipe's original ends out of the program; Spawn's dup2 leaves it only
    // the copies at 1 and 2.
    if (::pipe2(out, O_CLOEXEC) != 0) return r;
    c.out = out[1];
  }
  if (c.err == kCapture) {
    if (::pipe2(err, O_CLOEXEC) != 0) {
      for (int fd : out)
        if (fd >= 0) ::close(fd);
      return r;
    }
    c.err = err[1];
  }
  const pid_t pid = Spawn(c);
  pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 0;
  for (int* pipe : {out, err}) {
    // While our own copy of the write end stays open, read would never report the end of the
    // output.
    if (pipe[1] >= 0) ::close(pipe[1]);
    if (pipe[0] >= 0) ++open;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // A time-out or an interrupted poll goes back to the deadline check. poll ignores entries
    // whose descriptor is negative, such as uncaptured or finished pipes.
    if (::poll(p, 2, static_cast<int>(left.count())) <= 0) continue;
    for (pollfd& f : p) {
      // A hang-up is read too, as the pipe may still hold bytes; only a read without data closes
      // it.
      if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t n = ::read(f.fd, buf, sizeof buf);
      if (n > 0) {
        (f.fd == out[0] ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(f.fd);
        f.fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : p)
    if (f.fd >= 0) ::close(f.fd);
  // The wait starts `timeout` afresh, so a 5 s limit can take about 10 s in all. A pipe still held
  // by a descendant counts as open even when the child itself has ended.
  if (open == 0) {
    r.code = WaitExit(pid, timeout);
    return r;
  }
  ::kill(c.own_group ? -pid : pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return r;
}

std::string MissingTools(const std::vector<std::string>& tools) {
  std::string missing;
  const char* path = std::getenv("PATH");
  for (const auto& t : tools) {
    bool found = false;
    // With PATH unset the list is empty and every tool is reported missing.
    std::stringstream dirs(path ? path : "");
    for (std::string d; !found && std::getline(dirs, d, ':');)
      found = !d.empty() && ::access((fs::path(d) / t).c_str(), X_OK) == 0;
    if (!found) missing += " " + t;
  }
  return missing;
}

}  // namespace tvtest
