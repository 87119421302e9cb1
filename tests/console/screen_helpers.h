// Helpers for the console tests: screen images, a box drawn into an expected
// image, and a console that records the screen at every pause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cell_console.h"
#include "platform/services.h"
#include "platform/virtual/machine.h"

namespace tvtest {

// The 4000 bytes of the screen, character and attribute per cell.
inline std::string ScreenImage(const platform::CellConsole& c) {
  return std::string(reinterpret_cast<const char*>(c.cells()), platform::kScreenBytes);
}

// An image of a screen of blanks in one attribute.
inline std::string BlankImage(std::uint8_t attr = 0x07) {
  std::string s(platform::kScreenBytes, ' ');
  for (int i = 1; i < platform::kScreenBytes; i += 2) s[i] = static_cast<char>(attr);
  return s;
}

inline void SetCell(std::string& image, int x, int y, std::uint8_t ch, std::uint8_t attr) {
  int off = (y - 1) * platform::kRowBytes + (x - 1) * 2;
  image[off] = static_cast<char>(ch);
  image[off + 1] = static_cast<char>(attr);
}

// Fills the screen with a pattern where every cell differs from its
// neighbours: letters by column, attributes by row.
inline void PatternScreen(platform::CellConsole& c) {
  for (int y = 1; y <= platform::kScreenRows; ++y)
    for (int x = 1; x <= platform::kScreenCols; ++x) {
      int off = (y - 1) * platform::kRowBytes + (x - 1) * 2;
      c.cells()[off] = static_cast<std::uint8_t>('A' + (x + y) % 26);
      c.cells()[off + 1] = static_cast<std::uint8_t>(y);
    }
}

// What a double-framed filled box in `attr` looks like, drawn on `image`.
inline void DoubleBoxInto(std::string& image, int x1, int y1, int x2, int y2, std::uint8_t attr) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      std::uint8_t ch = ' ';
      bool top = y == y1, bottom = y == y2, left = x == x1, right = x == x2;
      if (top && left)
        ch = 0xC9;
      else if (top && right)
        ch = 0xBB;
      else if (bottom && left)
        ch = 0xC8;
      else if (bottom && right)
        ch = 0xBC;
      else if (top || bottom)
        ch = 0xCD;
      else if (left || right)
        ch = 0xBA;
      SetCell(image, x, y, ch, attr);
    }
}

// A console in front of the virtual one that keeps a screen image at every
// pause. Installed while it lives.
class PauseRecorder : public platform::Console {
 public:
  explicit PauseRecorder(platform::VirtualMachine& vm) : vm_(vm) {
    platform::Machine m = platform::Installed();
    m.console = this;
    platform::Install(m);
  }
  ~PauseRecorder() override { vm_.Install(); }

  std::vector<std::string> frames;  // the screen at each pause
  std::vector<std::uint32_t> pauses;

  bool KeyPressed() override { return c().KeyPressed(); }
  std::uint8_t ReadKey() override { return c().ReadKey(); }
  void Write(std::string_view b) override { c().Write(b); }
  std::uint8_t WhereX() override { return c().WhereX(); }
  std::uint8_t WhereY() override { return c().WhereY(); }
  void GotoXY(std::uint8_t x, std::uint8_t y) override { c().GotoXY(x, y); }
  void ClrScr() override { c().ClrScr(); }
  void ClrEol() override { c().ClrEol(); }
  std::uint8_t TextAttr() override { return c().TextAttr(); }
  void SetTextAttr(std::uint8_t a) override { c().SetTextAttr(a); }
  void Delay(std::uint32_t ms) override {
    frames.push_back(ScreenImage(vm_.console));
    pauses.push_back(ms);
    c().Delay(ms);
  }

 private:
  platform::VirtualConsole& c() { return vm_.console; }
  platform::VirtualMachine& vm_;
};

}  // namespace tvtest
