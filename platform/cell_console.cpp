// The cell console's text output: characters at the cursor with CR, LF, BS
// and BEL, scrolling, clearing and the attribute, over the cell memory that
// both machines' consoles and video BIOSes share; see cell_console.h.
#include "platform/cell_console.h"

#include <cstring>

namespace platform {

CellConsole::CellConsole() {
  ResetScreen();
}

void CellConsole::ResetScreen() {
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = 0x07;
  }
  x_ = y_ = 1;
  attr_ = 0x07;
}

void CellConsole::Write(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // A run of characters that stays on the cursor's row goes in at once;
    // controls and the character that wraps take the way of PutChar.
    std::size_t room = static_cast<std::size_t>(kScreenCols - x_);  // cells right of the cursor's
    std::uint8_t* cell = cells_.data() + Offset(x_, y_);
    const std::uint8_t* run = p;
    while (run < end && room > 0 && !IsControl(*run)) {
      cell[0] = *run++;
      cell[1] = attr_;
      cell += 2;
      --room;
    }
    if (run == p) {
      PutChar(*p++);
      continue;
    }
    x_ = static_cast<std::uint8_t>(x_ + (run - p));
    p = run;
  }
}

void CellConsole::LineFeed() {
  if (y_ < kScreenRows) {
    ++y_;
    return;
  }
  std::memmove(cells_.data(), cells_.data() + kRowBytes, kScreenBytes - kRowBytes);
  for (int x = 1; x <= kScreenCols; ++x) {
    cells_[Offset(x, kScreenRows)] = ' ';
    cells_[Offset(x, kScreenRows) + 1] = attr_;
  }
}

void CellConsole::PutChar(std::uint8_t c) {
  switch (c) {
    case 7:
      Bell();
      return;
    case 8:
      if (x_ > 1) --x_;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      x_ = 1;
      return;
    default:
      break;
  }
  PutGlyph(c);
}

void CellConsole::WriteGlyphs(std::string_view bytes) {
  for (char c : bytes) PutGlyph(static_cast<std::uint8_t>(c));
}

void CellConsole::PutGlyph(std::uint8_t c) {
  cells_[Offset(x_, y_)] = c;
  cells_[Offset(x_, y_) + 1] = attr_;
  if (++x_ > kScreenCols) {
    x_ = 1;
    LineFeed();
  }
}

void CellConsole::GotoXY(std::uint8_t x, std::uint8_t y) {
  if (x < 1 || x > kScreenCols || y < 1 || y > kScreenRows) return;
  x_ = x;
  y_ = y;
}

void CellConsole::ClrScr() {
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = attr_;
  }
  x_ = y_ = 1;
}

void CellConsole::ClrEol() {
  for (int x = x_; x <= kScreenCols; ++x) {
    cells_[Offset(x, y_)] = ' ';
    cells_[Offset(x, y_) + 1] = attr_;
  }
}

std::string CellConsole::RowText(int y) const {
  std::string s(kScreenCols, ' ');
  for (int x = 1; x <= kScreenCols; ++x) s[x - 1] = static_cast<char>(CharAt(x, y));
  return s;
}

}  // namespace platform
