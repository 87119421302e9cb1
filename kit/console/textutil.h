// The kit's text helpers, the one home of each, used by the whole kit and by
// the door: case mapping that knows the accented letters of code page 437,
// names capitalised, a line centred, a flag byte as eight marks, a 16-bit
// value in hexadecimal, trimming, padding, cutting and repeating, the last
// place of a part, the first words, and numbers as decimal digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/text.h"

namespace kit {

using platform::Text;

// Characters the kit writes and reads in more than one place.
inline constexpr char kBs = 8;
inline constexpr char kLf = 10;
inline constexpr char kFormFeed = 12;
inline constexpr char kCr = 13;
inline constexpr char kEsc = 27;
inline constexpr char kBullet = '\xFE';  // the small square of code page 437

// Entry b: eight "X"/"-" marks, bit 7 first.
extern const std::array<Text<8>, 256> FlagPatterns;

char UpCaseChar(char c);
char UpCaseAscii(char c);  // a-z only, the accented letters unchanged
char LowCaseChar(char c);
Text<255> UpCaseString(const Text<255>& s);
Text<255> ProperCase(const Text<255>& s);
Text<255> CenterText(const Text<255>& s, std::int16_t width);
Text<8> FlagString(std::uint8_t b);  // bit 0 first
Text<4> HexWord(std::uint16_t v);

Text<255> TrimLeft(const Text<255>& s);   // without leading blanks (20h only)
Text<255> TrimRight(const Text<255>& s);  // without trailing blanks (20h only)
// Position (from 1) of the last occurrence of part in text; 0 when either is
// empty, text is not longer than part, or part does not occur.
std::int16_t LastPos(const Text<255>& part, const Text<255>& text);
Text<11> NumToStr(std::int32_t value);  // decimal, "-" when negative

// Text routines on texts of at most 255 characters.
Text<255> PadRight(const Text<255>& text, int n);  // cut to n, or blanks after up to n
Text<255> PadLeft(const Text<255>& text, int n);   // cut to n, or blanks before up to n
Text<255> LeftStr(const Text<255>& text, int n);   // the first n characters
Text<255> Replicate(int n, char ch);               // empty when n <= 0
// The first n words, words being separated by single blanks.
Text<255> FirstWords(const Text<255>& text, int n);

}  // namespace kit
