// Text utilities shared by the kit and the door: case mapping that knows the
// accented letters of code page 437, names capitalised, a line centred, a
// flag byte as eight marks, a 16-bit value in hexadecimal.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

// Entry b: eight "X"/"-" marks, bit 7 first.
extern const std::array<Text<8>, 256> FlagPatterns;

char UpCaseChar(char c);
char LowCaseChar(char c);
Text<255> UpCaseString(const Text<255>& s);
Text<255> ProperCase(const Text<255>& s);
Text<255> CenterText(const Text<255>& s, std::int16_t width);
Text<8> FlagString(std::uint8_t b);  // bit 0 first
Text<4> HexWord(std::uint16_t v);

}  // namespace kit
