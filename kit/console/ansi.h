// The local ANSI interpreter: applies one escape sequence (without its ESC,
// from "[" to the final letter) to the local console.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace kit {

using platform::Text;

void AnsiInterpret(const Text<255>& sequence);
std::uint8_t AnsiNumber(std::string_view field);
void AnsiStartup();     // the interpreter's start at program start-up
void ResetAnsiState();  // back to the start values

}  // namespace kit
