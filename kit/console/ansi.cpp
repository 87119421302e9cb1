#include "kit/console/ansi.h"

namespace kit {

// Placeholder until the interpreter lands.
void AnsiInterpret(const Text<255>&) {}
std::uint8_t AnsiNumber(std::string_view) { return 0; }
void AnsiStartup() {}
void ResetAnsiState() {}

}  // namespace kit
