#include "platform/host/multiplex.h"

namespace platform {
namespace {
constexpr std::uint16_t kReleaseTimeSlice = 0x1680;
constexpr std::uint16_t kDesqviewPause = 0x1000;
}  // namespace

void HostMultiplex::Int2F(Regs& r) {
  if (r.ax == kReleaseTimeSlice) {
    console_.Wait(r.cx ? r.cx : kIdleWaitMs, true);
    r.set_al(0);  // released
  }
}

void HostMultiplex::Int15(Regs& r) {
  if (r.ax == kDesqviewPause) console_.Wait(kIdleWaitMs, true);
}

}  // namespace platform
