// A program on the host machine that never looks whether an end was asked,
// for the end-to-end test of the host's forced end after SIGINT or SIGTERM.
//
// Usage: deaf_prog MARKER
//   Leaves a restore entry that writes "restored" to the file MARKER, says
//   "ready" on standard output, then sleeps until a signal ends it.
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/machine.h"
#include "platform/host/restore.h"

int main(int argc, char** argv) {
  if (argc < 2) return 250;
  platform::InstallHost(argc, argv);
  int marker = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (marker < 0 || platform::RestoreWrite(marker, "restored\n") < 0) return 251;
  if (::write(STDOUT_FILENO, "ready\n", 6) != 6) return 252;
  for (;;) ::pause();
}
