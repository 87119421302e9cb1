// The host machine's INT 2Fh and INT 15h: the time-slice release is the
// console's idle wait; every installation check goes unanswered; see
// multiplex.h.
#include "platform/host/multiplex.h"

#include <algorithm>

#include "platform/interrupts.h"

namespace platform {
void HostMultiplex::Int2F(Regs& r) {
  if (r.ax == kMuxReleaseTimeSlice) {
    const long ms = r.cx ? std::max<long>(1, r.cx / clock_rate_) : kIdleWaitMs;
    console_.Wait(static_cast<int>(ms), true);
    r.set_al(0);  // released
  }
}

void HostMultiplex::Int15(Regs& r) {
  if (r.ax == kSysDesqviewPause) console_.Wait(kIdleWaitMs, true);
}

}  // namespace platform
