#include "kit/console/screen.h"

namespace kit {

std::uint16_t VideoBaseSegment = 0xB800;
std::uint16_t VideoSegment = 0xB800;
std::uint16_t VideoOffset = 0;
bool SnowCheck = false;
std::int32_t ExplodeDelay = 0;
std::uint16_t ScreenError = 0;
bool ReportScreenErrors = false;

// Placeholders until the screen manager lands.
std::uint8_t MakeAttr(std::uint8_t fg, std::uint8_t bg) {
  return static_cast<std::uint8_t>((bg << 4) | fg);
}
void PutAttrText(std::uint8_t, std::uint8_t, std::uint8_t, const Text<255>&) {}
void PutText(std::uint8_t, std::uint8_t, const Text<255>&) {}
void ScrollRegion(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
void DrawFilledBox(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                   std::int16_t, std::int16_t) {}
void ExplodeWindow(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                   std::int16_t, std::int16_t) {}
void ResetScreenState() {}

}  // namespace kit
