// A small door on the kit for end-to-end tests of the host machine: it opens
// COM1 through the kit's FOSSIL layer, greets the caller in colour, echoes
// every key typed (in another colour) until Q, says goodbye and ends.
//
// Usage: kitecho [CODE]
//   CODE  the exit code after Q (default 0). No FOSSIL on COM1 ends with 30,
//         carrier loss with 1, as in every door on the kit.
// The caller's connection comes from MX_COM1 / MX_COM as usual.
#include <cstdlib>
#include <string>

#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "kit/reset.h"
#include "platform/host/machine.h"
#include "platform/regs.h"
#include "platform/services.h"

namespace {

constexpr std::uint8_t kBlack = 0, kLightCyan = 11, kYellow = 14, kLightGreen = 10;
constexpr std::int16_t kMinutes = 60;
constexpr std::uint8_t kInactivityMinutes = 5;

void ReleaseTimeSlice() {
  platform::Regs r;
  r.ax = 0x1680;
  r.cx = kit::WatchIdleMs();
  platform::multiplex().Int2F(r);
}

}  // namespace

int main(int argc, char** argv) {
  platform::InstallHost(argc, argv);
  const int code = argc > 1 ? std::atoi(argv[1]) : 0;
  kit::ResetKit();
  return kit::RunProgram([code] {
    kit::g_fossil.SavedExitProc = kit::g_run.ExitProc;
    kit::g_run.ExitProc = kit::KitExitProc;
    kit::DoorInfo.LocalMode = false;
    kit::DoorInfo.ComPort = 0;
    kit::DoorInfo.Ansi = true;
    kit::DoorInfo.Snoop = true;
    kit::DoorInfo.TimeLeft = kMinutes;
    kit::DoorInfo.InactivityMinutes = kInactivityMinutes;
    kit::DoorInfo.IdleHook = ReleaseTimeSlice;
    if (!kit::FossilStart()) kit::EndRun(kit::kExitNoFossil);
    kit::DoorPrintLn(kBlack, kYellow, 0, "Kit echo: type, Q ends");
    for (;;) {
      char c = kit::DoorGetKey();
      if (c == 'Q' || c == 'q') break;
      kit::DoorPrint(kBlack, kLightCyan, 0, std::string(1, c));
    }
    kit::DoorPrintLn(kBlack, kLightGreen, 0, "");
    kit::DoorPrintLn(kBlack, kLightGreen, 0, "Bye");
    kit::EndRun(static_cast<std::uint8_t>(code));
  });
}
