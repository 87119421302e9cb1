#include "platform/host/multiplex.h"

namespace platform {
namespace {
constexpr std::uint16_t kReleaseTimeSlice = 0x1680;
constexpr std::uint16_t kDesqviewPause = 0x1000;
}  // namespace

void HostMultiplex::ReleaseTimeSlice() {
  const auto start = Clock::now();
  // Releases follow each other when the door does nothing in between but
  // look for input; anything longer in between is work, and ends the idling.
  if (!idle_ || start - last_end_ > std::chrono::milliseconds(kIdleWaitMs)) idle_since_ = start;
  const bool long_idle = start - idle_since_ >= std::chrono::milliseconds(kIdleLongAfterMs);
  console_.Wait(long_idle ? kIdleLongWaitMs : kIdleWaitMs, true);
  idle_ = !console_.InputWaiting();
  last_end_ = Clock::now();
}

void HostMultiplex::Int2F(Regs& r) {
  if (r.ax == kReleaseTimeSlice) {
    ReleaseTimeSlice();
    r.set_al(0);  // released
  }
}

void HostMultiplex::Int15(Regs& r) {
  if (r.ax == kDesqviewPause) ReleaseTimeSlice();
}

}  // namespace platform
