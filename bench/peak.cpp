// Runs a command as a fresh process and reports its peak resident memory.
//
// A process started by a large one (a benchmark holding a big file) starts
// its account of peak memory at what its parent had when it forked, so
// `ru_maxrss` of a child of the benchmark says little. This launcher is
// small and forks the command itself, so `wait4` gives the command's own
// peak.
//
// Usage: peak FD COMMAND [ARG ...]   writes "MAXRSS_KIB EXIT_CODE\n" on
// descriptor FD. Standard input, output and error pass to the command.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int out = std::atoi(argv[1]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out);
    ::execvp(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || ::wait4(pid, &status, 0, &ru) != pid) return 1;
  ::dprintf(out, "%ld %d\n", ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
