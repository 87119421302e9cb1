// DOS's time of day for the kit and the door, read once per event. The time
// can only have moved for the door when something happened: a key or a byte
// was taken, a wait went round once more (its deadline came, or input), a
// pause ended; or, on a machine whose clock can be set, it was set
// (platform::Dos::ClockSets). The first ReadDosTime after such an event
// reads the clock (INT 21h function 2Ch); every later one until the next
// event gives that same reading, so the watch, the status bar and everything else a key
// drives see one time and cost one reading between them. ReadDosClock reads
// the clock itself, for what must see the time move without an event: the
// generator's seed, a count of seconds while a driver refuses. And the date
// and the time as the texts the kit and the door show and log.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

struct DosTime {
  std::uint8_t hour = 0;        // 0-23
  std::uint8_t minute = 0;      // 0-59
  std::uint8_t second = 0;      // 0-59
  std::uint8_t hundredths = 0;  // 0-99
  bool operator==(const DosTime&) const = default;
};

// The event clock's state: one record, set back as a whole by
// ResetClockState (the first reading after it goes to the clock).
struct ClockState {
  bool Read = false;  // Time holds the reading of the event being handled
  DosTime Time;
  std::uint64_t Sets = 0;  // the machine's ClockSets at that reading
  bool operator==(const ClockState&) const = default;
};
extern ClockState g_clock;

// The time of day of the event being handled.
DosTime ReadDosTime();
// One reading of INT 21h function 2Ch, now.
DosTime ReadDosClock();
// Something happened that can have moved the time: the next ReadDosTime
// reads the clock again.
void TimeMayHaveMoved();
// The console's pause of `ms` milliseconds, after which the time has moved:
// the kit's and the door's every pause goes through it.
void ConsoleDelay(std::uint32_t ms);
void ResetClockState();

// The time of day as HH:MM:SS, or HH:MM:SS.hh with the hundredths.
Text<11> ClockText(const DosTime& t, bool with_hundredths);
// The time of day of the event being handled as HH:MM:SS, 24-hour.
Text<8> TimeText();
// Today's date as MM-DD-YY, from INT 21h function 2Ah.
Text<8> DateText();
// The time of day as HH:MM:SS.hh, from INT 21h function 2Ch: a reading of
// its own, the moment of a debug log line.
Text<11> LogTimeText();

}  // namespace kit
