// The sysop's two-row status bar on rows 24 and 25 of the local console.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

extern std::array<Text<78>, 10> StatusTop;     // layouts 1 to 10 at [0] to [9]
extern std::array<Text<78>, 10> StatusBottom;

void DrawStatusLine();
void SelectStatusLine(std::uint8_t n);
void BuildStatusTexts();
void ResetStatusState();

}  // namespace kit
