// Calendar time as DOS reports it (INT 21h functions 2Ah and 2Ch), and the
// virtual machine's settable clock.
#pragma once

#include <cstdint>

namespace platform {

struct DateTime {
  int year = 2000, month = 1, day = 1;  // month 1-12, day 1-31
  int weekday = 6;                      // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Milliseconds since 1 January 1970, 00:00 (local time, no zones) and back.
std::int64_t ToMillis(const DateTime& t);
DateTime FromMillis(std::int64_t ms);

// A clock that moves only when told to: pauses and waits on the virtual
// machine advance it instantly.
class VirtualClock {
 public:
  void Set(int year, int month, int day, int hour, int minute, int second, int hundredths = 0);
  void SetTime(int hour, int minute, int second, int hundredths = 0);  // keeps the date
  void Advance(std::int64_t ms) { ms_ += ms; }
  DateTime Now() const { return FromMillis(ms_); }
  std::int64_t millis() const { return ms_; }

 private:
  std::int64_t ms_ = ToMillis(DateTime{2026, 12, 22, 2, 12, 0, 0, 0});
};

}  // namespace platform
