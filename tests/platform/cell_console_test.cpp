// The cell console's text output against a plain model of it, one character
// at a time: characters at the cursor in the current attribute, a wrap after
// column 80, a scroll below row 25 (the new row blank in the attribute), CR,
// LF, BS and BEL acting as controls. Runs of text go into the cells at once;
// they must land exactly as the model's characters do.
#include "platform/cell_console.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/virtual/console.h"

namespace {

using platform::kScreenCols;
using platform::kScreenRows;

struct Model {
  std::array<std::array<std::uint8_t, 2>, kScreenCols * kScreenRows> cells{};
  int x = 1, y = 1, bells = 0;
  std::uint8_t attr = 0x07;

  std::array<std::uint8_t, 2>& At(int cx, int cy) { return cells[(cy - 1) * kScreenCols + cx - 1]; }
  void LineFeed() {
    if (y < kScreenRows) {
      ++y;
      return;
    }
    for (int r = 1; r < kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) At(c, r) = At(c, r + 1);
    for (int c = 1; c <= kScreenCols; ++c) At(c, kScreenRows) = {' ', attr};
  }
  void Put(std::uint8_t ch) {
    if (ch == 7) {
      ++bells;
    } else if (ch == 8) {
      if (x > 1) --x;
    } else if (ch == 10) {
      LineFeed();
    } else if (ch == 13) {
      x = 1;
    } else {
      At(x, y) = {ch, attr};
      if (++x > kScreenCols) {
        x = 1;
        LineFeed();
      }
    }
  }
};

struct Start {
  std::uint8_t x, y, attr;
};

void Expect(const std::string& what, const std::string& text, Start at) {
  platform::VirtualClock clock;
  platform::VirtualConsole console(clock);
  Model model;
  // A screen of different rows, so that a scroll shows.
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string mark(1, static_cast<char>('a' + row));
    console.GotoXY(1, static_cast<std::uint8_t>(row));
    console.Write(mark);
    for (int c = 1; c <= kScreenCols; ++c) model.At(c, row) = {' ', 0x07};
    model.At(1, row) = {static_cast<std::uint8_t>(mark[0]), 0x07};
  }
  console.GotoXY(at.x, at.y);
  console.SetTextAttr(at.attr);
  model.x = at.x;
  model.y = at.y;
  model.attr = at.attr;

  console.Write(text);
  for (char ch : text) model.Put(static_cast<std::uint8_t>(ch));
  for (int y = 1; y <= kScreenRows; ++y)
    for (int x = 1; x <= kScreenCols; ++x) {
      ASSERT_EQ(console.CharAt(x, y), model.At(x, y)[0]) << what << " at " << x << "," << y;
      ASSERT_EQ(console.AttrAt(x, y), model.At(x, y)[1]) << what << " at " << x << "," << y;
    }
  EXPECT_EQ(console.WhereX(), model.x) << what;
  EXPECT_EQ(console.WhereY(), model.y) << what;
  EXPECT_EQ(console.bells(), model.bells) << what;
}

TEST(CellConsoleTest, TextLandsAsCharactersOneAtATimeWould) {
  std::string line80, long_run;
  for (int i = 0; i < 80; ++i) line80 += static_cast<char>('0' + i % 10);
  for (int i = 0; i < 250; ++i) long_run += static_cast<char>('A' + i % 26);
  const struct {
    const char* what;
    std::string text;
    Start at;
  } cases[] = {
      {"a short run", "Hello", {1, 1, 0x07}},
      {"a run up to the last column", line80, {1, 3, 0x1E}},
      {"a run that wraps twice", long_run, {5, 10, 0x4F}},
      {"wrapping on the bottom row scrolls", long_run, {70, 25, 0x70}},
      {"from the last column", "ab", {80, 12, 0x07}},
      {"controls inside runs", "one\r\ntwo\bX\athree\n\rfour\b\b\bZ", {78, 24, 0x0A}},
      {"backspace at the first column stays", "\b\bQ", {1, 2, 0x07}},
      {"line feeds off the bottom", "\n\n\nend\r\n", {40, 25, 0x2C}},
      {"code page 437 bytes", "\xC9\xCD\xBB\xB1\xDB\xFF\x01\x1A", {76, 7, 0x0C}},
      {"nothing", "", {33, 9, 0x07}},
  };
  for (const auto& c : cases) Expect(c.what, c.text, c.at);
}

}  // namespace
