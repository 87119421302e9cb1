// Direct video: cell-level drawing into text-mode video memory, rectangles,
// framed boxes and the exploding window. None of these moves the console's
// cursor or changes its current attribute.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

extern std::uint16_t VideoBaseSegment;
extern std::uint16_t VideoSegment;
extern std::uint16_t VideoOffset;
extern bool SnowCheck;
extern std::int32_t ExplodeDelay;
extern std::uint16_t ScreenError;
extern bool ReportScreenErrors;

std::uint8_t MakeAttr(std::uint8_t fg, std::uint8_t bg);
void PutAttrText(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const Text<255>& text);
void PutText(std::uint8_t col, std::uint8_t row, const Text<255>& text);
void ScrollRegion(std::uint8_t direction, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                  std::uint8_t y2);
void DrawFilledBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t fg, std::int16_t bg, std::int16_t frame);
void ExplodeWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t fg, std::int16_t bg, std::int16_t frame);
void ResetScreenState();

}  // namespace kit
