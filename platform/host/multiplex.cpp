#include "platform/host/multiplex.h"

#include "platform/interrupts.h"

namespace platform {
void HostMultiplex::Int2F(Regs& r) {
  if (r.ax == kMuxReleaseTimeSlice) {
    console_.Wait(r.cx ? r.cx : kIdleWaitMs, true);
    r.set_al(0);  // released
  }
}

void HostMultiplex::Int15(Regs& r) {
  if (r.ax == kSysDesqviewPause) console_.Wait(kIdleWaitMs, true);
}

}  // namespace platform
