// Calendar time as DOS reports it (INT 21h functions 2Ah and 2Ch), and the
// virtual machine's settable clock.
#pragma once

#include <climits>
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
// machine advance it instantly. A run that waits a virtual week without an
// end, or reads a clock that never moves a million times over, is hung.
struct VirtualRunaway {
  const char* what() const { return "virtual clock ran a week without an end"; }
};
struct VirtualSpin : VirtualRunaway {
  const char* what() const { return "the time was read a million times and never moved"; }
};

inline constexpr std::int64_t kRunawayMs = 7LL * 24 * 3600 * 1000;
inline constexpr std::int64_t kNoEvent = INT64_MAX;  // NextEventAfter: nothing is to come
inline constexpr int kTimerTickMs = 55;  // one PC timer tick, about 1/18.2 s: a wait's least step

// A part of the virtual machine that input comes from on a schedule (the
// FOSSIL's caller, the console's keys): what a wait for input must know.
class WakeSource {
 public:
  virtual ~WakeSource() = default;
  virtual bool InputWaiting() const = 0;
  // Bytes or keys read so far: a wait tells new input from input it has
  // already returned for and that nobody read.
  virtual std::uint64_t InputTaken() const = 0;
  // The first time after `now` at which something happens (input due, the
  // carrier going), or kNoEvent.
  virtual std::int64_t NextEventAfter(std::int64_t now) const = 0;
};

class VirtualClock {
 public:
  void Set(int year, int month, int day, int hour, int minute, int second, int hundredths = 0);
  void SetTime(int hour, int minute, int second, int hundredths = 0);  // keeps the date
  // Throws VirtualRunaway once the clock has run more than a virtual week
  // past its last Set: a test that waits for a key nobody sends fails instead
  // of spinning for ever.
  void Advance(std::int64_t ms);
  // The same, as the machine's own time passing while it works (a wait, a
  // pause, a driver's call): no set of the clock (changes() stays).
  void Pass(std::int64_t ms);
  DateTime Now() const;
  std::int64_t millis() const { return ms_; }
  // Every Set, and every Advance that moved the clock, counted: the moves
  // made from outside the machine (a test's), not its own Pass.
  std::uint64_t changes() const { return changes_; }
  // How far past its last Set the clock may run (kRunawayMs by default).
  void set_runaway_limit(std::int64_t ms) { runaway_ms_ = ms; }

 private:
  std::int64_t ms_ = ToMillis(DateTime{2026, 12, 22, 2, 12, 0, 0, 0});
  std::int64_t set_at_ = ms_;
  std::int64_t runaway_ms_ = kRunawayMs;
  std::uint64_t changes_ = 0;
  // The calendar date of the last day Now() saw: the time of day is read far
  // more often than the day changes.
  mutable std::int64_t cached_day_ = INT64_MIN;
  mutable DateTime cached_date_;
};

}  // namespace platform
