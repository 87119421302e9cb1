// Tessaravolin Tag: the tagline door. Answers --help and --version before
// anything else, so they change nothing; --check runs the start-up checks on
// the host's check machine, which opens no connection and touches no
// terminal, and writes nothing; otherwise installs the host machine, runs
// the program's start-up stages and the door, and returns the exit code of
// the run.
#include <cstdio>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/cli.h"
#include "app/door.h"
#include "platform/host/check.h"
#include "platform/host/machine.h"

int main(int argc, char** argv) {
  const std::vector<std::string> params(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto code = app::AnswerCommandLine(params, stdout, stderr)) return *code;
  if (app::ReadCliAction(params) == app::CliAction::kCheck) {
    platform::InstallCheckHost(argc, argv);
    app::CheckProbe probe;
    probe.connection = [](std::uint8_t port) { return platform::CheckPort(port).what; };
    probe.not_tried = platform::PortNotTried;
    probe.local_call = platform::StdioWords;
    probe.why_not_writable = platform::WhyNotWritable;
    return app::RunCheck(probe, stdout, stderr);
  }
  platform::InstallHost(argc, argv);
  return app::RunProgramMain();
}
