// Tessaravolin Tag: the tagline door. Answers --help and --version before
// anything else, so they change nothing; otherwise installs the host
// machine, runs the program's start-up stages and the door, and returns the
// exit code of the run.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/door.h"
#include "platform/host/machine.h"

int main(int argc, char** argv) {
  const std::vector<std::string> params(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto code = app::AnswerCommandLine(params, stdout, stderr)) return *code;
  platform::InstallHost(argc, argv);
  return app::RunProgramMain();
}
