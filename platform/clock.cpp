// The calendar arithmetic behind DateTime (days from and to a civil date, the
// weekday) and the virtual clock that the virtual machine's services and
// tests move on; see clock.h.
#include "platform/clock.h"

namespace platform {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // The year is counted from March, so a leap day comes last and January and February belong to
  // the year before.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first: -1 gives era -1 and yoe
  // 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before it: 31 for April.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing, so an era's last day, doe 146096, becomes 145999 and
  // stays in year 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

std::int64_t ToMillis(const DateTime& t) {
  std::int64_t days = DaysFromCivil(t.year, t.month, t.day);
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.hundredths * 10;
}

DateTime FromMillis(std::int64_t ms) {
  // Rounds down, so rest is never negative: -1 ms is day -1 at 23:59:59.99.
  std::int64_t days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  std::int64_t rest = ms - days * 86400000;
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  // The added 7 keeps a negative remainder usable: day -1 gives 3, a Wednesday.
  t.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.hundredths = static_cast<int>(rest / 10 % 100);
  return t;
}

DateTime VirtualClock::Now() const {
  constexpr std::int64_t kDayMs = 86'400'000;
  const std::int64_t day = ms_ >= 0 ? ms_ / kDayMs : (ms_ - (kDayMs - 1)) / kDayMs;
  // The starting INT64_MIN matches no day, so the first call always fills the cache.
  if (day != cached_day_) {
    cached_date_ = FromMillis(day * kDayMs);
    cached_day_ = day;
  }
  DateTime t = cached_date_;
  const std::int64_t rest = ms_ - day * kDayMs;
  t.hour = static_cast<int>(rest / 3'600'000);
  t.minute = static_cast<int>(rest / 60'000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.hundredths = static_cast<int>(rest / 10 % 100);
  return t;
}

void VirtualClock::Advance(std::int64_t ms) {
  if (ms != 0) ++changes_;
  Pass(ms);
}

void VirtualClock::Pass(std::int64_t ms) {
  ms_ += ms;
  // The time is already added when this throws; running exactly to the limit is still allowed.
  if (ms_ - set_at_ > runaway_ms_) throw VirtualRunaway{};
}

void VirtualClock::Set(int year, int month, int day, int hour, int minute, int second,
                       int hundredths) {
  // The weekday 0 is a filler: ToMillis ignores it and Now() works it out from the date.
  ms_ = ToMillis(DateTime{year, month, day, 0, hour, minute, second, hundredths});
  // Restarts the runaway allowance, also for SetTime, which ends here.
  set_at_ = ms_;
  ++changes_;
}

void VirtualClock::SetTime(int hour, int minute, int second, int hundredths) {
  DateTime t = Now();
  Set(t.year, t.month, t.day, hour, minute, second, hundredths);
}

}  // namespace platform
