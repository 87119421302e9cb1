// The host machine's INT 2Fh and INT 15h: the time-slice release is the
// console's idle wait; every installation check goes unanswered; see
// multiplex.h.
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
