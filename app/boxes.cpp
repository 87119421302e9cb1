// The door's box rows: each a border run drawn through the kit's output at
// its screen place, for every screen of the door.
#include "app/boxes.h"

#include <string>

#include "kit/io/output.h"

namespace app {
namespace {

// Builds a box row as one string and prints it in magenta with a single call after placing the
// cursor. The top, separator, bottom and empty rows differ only in the three characters they hand
// to Row, while BoxTitle places the cursor once and lets its three pieces follow each other.
void Row(std::uint8_t row, std::uint8_t col, std::uint8_t width, char left, char fill, char right,
         LineEnd end) {
  kit::DoorGotoXY(row, col);
  std::string line(1, left);
  // The width counts both borders, so 29 gives 27 fill characters. It must be at least 2, as the
  // unsigned subtraction wraps below that.
  line.append(width - 2u, fill);
  line += right;
  Put(kMagenta, line, end);
}

}  // namespace

void Put(std::uint8_t fore, const Text<255>& text, LineEnd end) {
  if (end == LineEnd::kYes) {
    kit::DoorPrintLn(kBlack, fore, 0, text);
  } else {
    kit::DoorPrint(kBlack, fore, 0, text);
  }
}

void BoxTop(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end) {
  Row(row, col, width, '\xD6', kHorizontal, '\xB7', end);
}

void BoxSeparator(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end) {
  Row(row, col, width, '\xC7', kHorizontal, '\xB6', end);
}

void BoxBottom(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end) {
  Row(row, col, width, '\xD3', kHorizontal, '\xBD', end);
}

void BoxEmpty(std::uint8_t row, std::uint8_t col, std::uint8_t width, LineEnd end) {
  Row(row, col, width, kVertical, ' ', kVertical, end);
}

void BoxTitle(std::uint8_t row, std::uint8_t col, const Text<255>& left, const Text<255>& title,
              const Text<255>& right, LineEnd end) {
  kit::DoorGotoXY(row, col);
  // Left and title take the default LineEnd::kNo, which keeps the pieces on one row.
  Put(kMagenta, left);
  Put(kLightMagenta, title);
  Put(kMagenta, right, end);
}

}  // namespace app
