// The character-set call's answer in registers and in words; see
// fossil_charset.h.
#include "platform/fossil_charset.h"

namespace platform {

// Carries an answer about the caller's character set between CharsetAnswer and the registers, and
// turns it into a line for the logs. PutCharsetAnswer and CharsetAnswerOf mirror each other
// register for register, so a change to one needs the same change in the other.
void PutCharsetAnswer(const CharsetAnswer& a, Regs& r) {
  r.set_cl(a.utf8 ? 1 : 0);
  r.set_ch(static_cast<std::uint8_t>(a.how));
  r.si = a.column;
  r.di = a.after;
  r.bp = a.margin;
}

CharsetAnswer CharsetAnswerOf(const Regs& r) {
  CharsetAnswer a;
  a.utf8 = r.cl() == 1;
  a.how = static_cast<CharsetHow>(r.ch());
  a.column = r.si;
  a.after = r.di;
  a.margin = r.bp;
  return a;
}

std::string CharsetWords(const CharsetAnswer& a) {
  const std::string set = a.utf8 ? "UTF-8" : "CP437";
  const std::string column = std::to_string(a.column), margin = std::to_string(a.margin);
  switch (a.how) {
    case CharsetHow::kBySetting:
      return set + ", as the setting says";
    case CharsetHow::kProbed:
      // No column is numbered 0 here: it marks a cursor that left its row, so there is no second
      // column to name.
      if (a.after == 0)
        return set + ": one UTF-8 character moved the caller's cursor off its row (from column " +
               column + ", right margin " + margin + ")";
      return set + ": one UTF-8 character moved the caller's cursor from column " + column +
             " to " + std::to_string(a.after) + " (right margin " + margin + ")";
    case CharsetHow::kNoAnswer:
      return set + ": no answer to the UTF-8 probe within " + std::to_string(kProbeWaitMs) + " ms";
    case CharsetHow::kRelay:
      return set + ": not probed, the caller is not on a socket the door speaks telnet on";
    case CharsetHow::kNoAnsi:
      return set + ": not probed, the caller's terminal takes no ANSI";
    case CharsetHow::kNoRoom:
      return set + ": not probed, the caller's cursor stands at column " + column +
             ", too near the right margin (" + margin + ")";
    case CharsetHow::kUntried:
      return "UTF-8 or CP437, as the caller's terminal answers the UTF-8 probe (not tried)";
  }
  // Reached when CH held a number outside CharsetHow, since CharsetAnswerOf casts it as it comes;
  // the set is then told without a reason.
  return set;
}

}  // namespace platform
