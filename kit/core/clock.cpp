// The event clock: one reading of DOS's time of day per event; see clock.h.
#include "kit/core/clock.h"

#include "platform/interrupts.h"
#include "platform/services.h"

namespace kit {

ClockState g_clock;

DosTime ReadDosClock() {
  platform::Regs r;
  r.set_ah(platform::kDosGetTime);
  platform::dos().Int21(r);
  return DosTime{r.ch(), r.cl(), r.dh(), r.dl()};
}

DosTime ReadDosTime() {
  const std::uint64_t sets = platform::dos().ClockSets();
  if (!g_clock.Read || sets != g_clock.Sets) {
    g_clock.Time = ReadDosClock();
    g_clock.Read = true;
    g_clock.Sets = sets;
  }
  return g_clock.Time;
}

void TimeMayHaveMoved() {
  g_clock.Read = false;
}

void ConsoleDelay(std::uint32_t ms) {
  platform::console().Delay(ms);
  TimeMayHaveMoved();
}

void ResetClockState() {
  g_clock = ClockState{};
}

}  // namespace kit
