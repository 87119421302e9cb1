// Garbage a caller may send: random bursts of telnet commands cut
// anywhere, 0xFF runs, NULs, long runs of any bytes, escape sequences, CR
// and LF mixes, the door's keys, letters and digits with backspaces. The
// real door's garbage-callers test and its many cases on the virtual
// machine draw from the same bursts.
#pragma once

#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tvtest {

// One random burst of the caller's bytes.
inline std::string Burst(std::mt19937& rng) {
  auto pick = [&](std::string_view from) { return from[rng() % from.size()]; };
  auto count = [&](unsigned max) { return 1 + rng() % max; };
  std::string b;
  switch (rng() % 9) {
    case 0: {  // a telnet command cut anywhere
      static const std::string kCommands[] = {"\xFF\xFB\x01", "\xFF\xFD\x03",
                                              "\xFF\xFA\x18\x00xterm\xFF\xF0",
                                              "\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", "\xFF\xF4"};
      const std::string& c = kCommands[rng() % std::size(kCommands)];
      b = c.substr(0, 1 + rng() % c.size());
      break;
    }
    case 1:
      b.assign(count(64), '\xFF');
      break;
    case 2:
      b.assign(count(32), '\0');
      break;
    case 3:  // a long burst of any bytes
      for (unsigned i = 0, n = 200 + rng() % 1800; i < n; ++i) b += static_cast<char>(rng());
      break;
    case 4: {
      static const std::string kEscapes[] = {"\x1B",   "\x1B[A",    "\x1B[1;5H", "\x1B[2J",
                                             "\x1BOP", "\x1B[?25l", "\x1B[",     "\x1B[21~"};
      b = kEscapes[rng() % std::size(kEscapes)];
      break;
    }
    case 5:
      for (unsigned i = 0, n = count(8); i < n; ++i) b += pick("\r\n\r\n\0");
      break;
    case 6:  // the keys the door's screens take
      for (unsigned i = 0, n = count(4); i < n; ++i) b += pick("YNyn0123456789QSCP\r");
      break;
    default:
      for (unsigned i = 0, n = count(20); i < n; ++i)
        b += pick("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \x08");
      break;
  }
  return b;
}

// The bytes the door's line input puts into a typed line: codes 32-126 and
// the control codes it does not refuse (BEL, LF, VT, FF, 29-31); not NUL,
// CR, the erase keys (8, 16, 127) nor its refused set (1-6, 9, 14, 15,
// 17-28, 128-255).
inline bool LineInputTakes(unsigned char c) {
  if (c >= 32 && c <= 126) return true;
  return c == 7 || c == 10 || c == 11 || c == 12 || (c >= 29 && c <= 31);
}

}  // namespace tvtest
