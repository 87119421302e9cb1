// CellConsole: the console's text output over the 80 x 25 cell memory that
// direct video also writes to, so the screen has one truth. Both machines'
// consoles derive from it and add keys, pauses and (on the host) the drawing
// on a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace platform {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kRowBytes = kScreenCols * 2;             // character, attribute
inline constexpr int kScreenBytes = kRowBytes * kScreenRows;  // 4000

class CellConsole : public Console {
 public:
  CellConsole();

  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;
  std::uint8_t WhereX() override { return x_; }
  std::uint8_t WhereY() override { return y_; }
  void GotoXY(std::uint8_t x, std::uint8_t y) override;
  void ClrScr() override;
  void ClrEol() override;
  std::uint8_t TextAttr() override { return attr_; }
  void SetTextAttr(std::uint8_t attr) override { attr_ = attr; }

  // The cell memory: row by row, character byte then attribute byte.
  std::uint8_t* cells() { return cells_.data(); }
  const std::uint8_t* cells() const { return cells_.data(); }

  // Reading back (columns and rows from 1).
  std::uint8_t CharAt(int x, int y) const { return cells_[Offset(x, y)]; }
  std::uint8_t AttrAt(int x, int y) const { return cells_[Offset(x, y) + 1]; }
  std::string RowText(int y) const;  // the 80 characters of row y, CP437
  int bells() const { return bells_; }

  // Sets every cell to a blank in attribute 07h and the cursor home.
  void ResetScreen();

 protected:
  virtual void Bell() { ++bells_; }
  static int Offset(int x, int y) { return (y - 1) * kRowBytes + (x - 1) * 2; }

 private:
  void PutChar(std::uint8_t c);
  void PutGlyph(std::uint8_t c);
  // The bytes PutChar acts on instead of putting them into a cell.
  static bool IsControl(std::uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }
  void LineFeed();

  std::array<std::uint8_t, kScreenBytes> cells_{};
  std::uint8_t x_ = 1, y_ = 1;
  std::uint8_t attr_ = 0x07;
  int bells_ = 0;
};

}  // namespace platform
