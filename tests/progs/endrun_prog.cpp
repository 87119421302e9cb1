// A small program that ends through EndRun with a chosen exit code after the
// door's termination hook is installed, for end-to-end tests of the error log.
//
// Usage: endrun_prog CODE NODE [START_AT_EPOCH_MS]
//   CODE  the exit code to end with ("rt:N" ends with run-time error N)
//   NODE  the three-digit node text
//   START_AT_EPOCH_MS  wait until that wall time first (so many processes end
//                      at the same moment)
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/termination.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "platform/host/machine.h"

int main(int argc, char** argv) {
  if (argc < 3) return 250;
  platform::InstallHost(argc, argv);
  const std::string code = argv[1];
  const std::string node = argv[2];
  if (argc > 3) {
    auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(std::atoll(argv[3])));
    std::this_thread::sleep_until(at);
  }
  return kit::RunProgram([&] {
    kit::g_fossil.SavedExitProc = kit::g_run.ExitProc;
    kit::g_run.ExitProc = kit::KitExitProc;
    kit::DoorInfo.THISNODE = node;
    kit::DoorInfo.ProgramName = "Tessaravolin Tag1.01";
    kit::DoorInfo.OnExitHook = app::TerminationHook;
    if (code.rfind("rt:", 0) == 0)
      kit::RunTimeError(static_cast<std::uint16_t>(std::stoi(code.substr(3))));
    kit::EndRun(static_cast<std::uint8_t>(std::stoi(code)));
  });
}
