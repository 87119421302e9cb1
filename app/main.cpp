// Tessaravolin Tag: the tagline door. Installs the host machine, runs the
// program's start-up stages and the door, and returns the exit code of the run.
#include "app/door.h"
#include "platform/host/machine.h"

int main(int argc, char** argv) {
  platform::InstallHost(argc, argv);
  return app::RunProgramMain();
}
