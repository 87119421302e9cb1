// The door's dialog boxes: rows placed at fixed screen positions, drawn in
// code page 437 with double vertical and single horizontal strokes, borders
// in magenta and titles in light magenta, each row ending its line or not as
// its screen needs (callers without ANSI see the rows one after another).
// Every screen of the door draws with them.
#pragma once

#include <cstdint>

#include "kit/console/colour.h"
#include "platform/text.h"

namespace app {

using platform::Text;

// The kit's colours that the door's screens use.
using kit::kBlack;
using kit::kBlue;
using kit::kLightGreen;
using kit::kLightMagenta;
using kit::kLightRed;
using kit::kMagenta;
using kit::kRed;
using kit::kWhite;
using kit::kYellow;

// Box characters.
inline constexpr char kVertical = '\xBA';
inline constexpr char kHorizontal = '\xC4';

enum class LineEnd { kNo, kYes };

// A top, separator, bottom or empty row of a box `width` wide at (row, col).
void BoxTop(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end);
void BoxSeparator(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end);
void BoxBottom(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end);
void BoxEmpty(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end);

// A text row in three pieces: the left border piece and the right border
// piece in magenta, the title between them in light magenta; `end` applies
// after the right piece.
void BoxTitle(std::uint8_t row, std::uint8_t col, const Text<255>& left, const Text<255>& title,
              const Text<255>& right, LineEnd end);

// Writes `text` in (black, fore), with or without a line end.
void Put(std::uint8_t fore, const Text<255>& text, LineEnd end = LineEnd::kNo);

}  // namespace app
