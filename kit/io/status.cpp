#include "kit/io/status.h"

namespace kit {

std::array<Text<78>, 10> StatusTop;
std::array<Text<78>, 10> StatusBottom;

// Placeholders until the status line lands.
void DrawStatusLine() {}
void SelectStatusLine(std::uint8_t) {}
void BuildStatusTexts() {}
void ResetStatusState() {
  for (auto& t : StatusTop) t.clear();
  for (auto& t : StatusBottom) t.clear();
}

}  // namespace kit
