// Code page 437, the PC's character set, as Unicode: how the host console
// shows a cell on a UTF-8 terminal and how a typed character becomes a PC
// key. Cells 00h-1Fh and 7Fh are the PC's graphic characters (smileys, card
// suits, arrows, the house), never controls, so nothing in a cell can act on
// the sysop's terminal; cell 00h shows as a blank. A terminal whose locale
// is not UTF-8 gets a printable ASCII stand-in for every cell instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

char32_t Cp437ToUnicode(std::uint8_t c);
// Appends the UTF-8 form of the character.
void AppendCp437AsUtf8(std::uint8_t c, std::string& out);
// The printable ASCII character that stands in for it where UTF-8 cannot be
// shown: lines and corners become - = | +, shades and blocks #, accented
// letters their plain letter.
char Cp437ToAscii(std::uint8_t c);

// Appends a character of the Basic Multilingual Plane as UTF-8.
void AppendUtf8(char32_t u, std::string& out);
// The CP437 byte showing this character, if the code page has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);

}  // namespace platform
