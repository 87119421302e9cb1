// The local ANSI interpreter: applies one escape sequence, handed in without
// its ESC (from "[" to the final letter, as in "[0;1;33;40m"), to the local
// console: colour, cursor moves, clears, and saving and restoring the cursor.
// Only the last character selects the action; nothing goes to the caller. The
// output's console side feeds it every sequence; the door's start-up calls
// AnsiStartup.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr std::string_view kAnsiFinalLetters = "ABCDfHJKmus";
inline constexpr int kAnsiMaxColourFields = 10;  // fields of an 'm' beyond these are ignored
inline constexpr int kAnsiFieldWidth = 2;        // characters read of one parameter field

// Interpreter state, kept for the whole run: one record, g_ansi, set back as
// a whole by AnsiStartup and ResetAnsiState.
struct AnsiState {
  std::uint8_t AnsiForeground = 0;  // PC colour 0-15, plus 16 when blinking
  std::uint8_t AnsiBackground = 0;  // PC colour 0-7
  bool AnsiBold = false;
  bool AnsiBlink = false;
  std::uint8_t AnsiSavedX = 1;  // cursor saved by 's'; the top left until then
  std::uint8_t AnsiSavedY = 1;
  bool operator==(const AnsiState&) const = default;
};
extern AnsiState g_ansi;

void AnsiInterpret(const Text<255>& sequence);
// What an 'm' sequence with these parameter values does: the colour state
// and the console's text attribute (only the first kAnsiMaxColourFields).
void AnsiRendition(std::span<const std::uint8_t> values);
// The number written by the leading digits of the field's first two
// characters (leading blanks skipped); 0 when there are none.
std::uint8_t AnsiNumber(std::string_view field);
void AnsiStartup();     // the interpreter's start at program start-up
void ResetAnsiState();  // back to the start values

}  // namespace kit
