// The event clock: one reading of DOS's time of day per event, and the date
// and time texts; see clock.h.
#include "kit/core/clock.h"

#include <string>

#include "platform/interrupts.h"
#include "platform/services.h"

namespace kit {

ClockState g_clock;

namespace {

// Appends v (0 to 99) as two digits with a leading zero.
void AppendTwoDigits(std::string& s, int v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}

}  // namespace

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

Text<11> ClockText(const DosTime& t, bool with_hundredths) {
  std::string s;
  AppendTwoDigits(s, t.hour);
  s += ':';
  AppendTwoDigits(s, t.minute);
  s += ':';
  AppendTwoDigits(s, t.second);
  if (with_hundredths) {
    s += '.';
    AppendTwoDigits(s, t.hundredths);
  }
  return s;
}

Text<8> TimeText() {
  return ClockText(ReadDosTime(), false);
}

Text<8> DateText() {
  platform::Regs r;
  r.set_ah(platform::kDosGetDate);
  platform::dos().Int21(r);
  std::string s;
  AppendTwoDigits(s, r.dh());
  s += '-';
  AppendTwoDigits(s, r.dl());
  s += '-';
  AppendTwoDigits(s, r.cx % 100);
  return s;
}

Text<11> LogTimeText() {
  return ClockText(ReadDosClock(), true);  // the moment of the line itself
}

}  // namespace kit
