#include "platform/virtual/multiplex.h"

namespace platform {

void VirtualMultiplex::Int2F(Regs& r) {
  int2f_calls.push_back(r);
  switch (r.ax) {
    case 0x1680:  // release the time slice
      clock_.Advance(kTimerTickMs);
      r.set_al(0);
      break;
    case 0x1000:  // SHARE installation check
      if (config.share) r.set_al(0xFF);
      break;
    case 0xD44D:  // 4DOS installation check
      if (config.fourdos) {
        r.ax = 0x44DD;
        r.set_bl(config.fourdos_major);
        r.set_bh(config.fourdos_minor);
        r.set_dl(config.fourdos_shell);
      }
      break;
    case 0x160A:  // Windows version and mode
      if (config.windows) {
        r.ax = 0;
        r.set_bh(config.windows_major);
        r.set_bl(config.windows_minor);
        r.cx = config.windows_mode;
      }
      break;
    default:
      break;
  }
}

void VirtualMultiplex::Int15(Regs& r) {
  int15_calls.push_back(r);
  if (r.ax == 0x1000) clock_.Advance(kTimerTickMs);                      // DESQview: pause
  if (r.ax == 0xDE07 && config.desqview) r.ax = config.desqview_window;  // DESQview: window
}

}  // namespace platform
