// The local ANSI interpreter: parameter fields, the colour state carried from
// sequence to sequence, and the console calls each final letter makes.
#include "kit/console/ansi.h"

#include <algorithm>

#include "kit/console/colour.h"
#include "platform/services.h"

namespace kit {

// Applies one escape sequence to the local console. AnsiInterpret picks the action from the last
// character; for a colour sequence the text is cut into fields, AnsiNumber turns each into a byte,
// and AnsiRendition folds the bytes into g_ansi and sets one text attribute. Colours, bold, blink
// and the saved cursor stay in g_ansi between calls, so a sequence that names only a background
// keeps the earlier foreground. AnsiStartup puts that record back to its start values.
AnsiState g_ansi;

namespace {

constexpr std::uint8_t kBlinkColour = 16;  // added to a foreground for blink
constexpr std::uint8_t kAttrBlink = 0x80;
constexpr std::uint8_t kAttrBackground = 0x70;
constexpr std::uint8_t kAttrForeground = 0x0F;
constexpr std::uint8_t kDefaultForeground = kLightGrey;

// The field of up to two characters at position p (counting from 1).
std::string_view FieldAt(std::string_view s, std::size_t p) {
  if (p < 1 || p > s.size()) return {};
  return s.substr(p - 1, kAnsiFieldWidth);
}

void SelectRendition(std::string_view s) {
  std::array<std::size_t, kAnsiMaxColourFields> starts{};
  int count = 0;
  starts[count++] = 2;
  // i counts from 0 and FieldAt from 1, so the field after a semicolon at i starts at i + 2.
  // "[0;1;33;40m" gives the starts 2, 4, 6 and 9 and the values 0, 1, 33 and 40.
  for (std::size_t i = 0; i < s.size() && count < kAnsiMaxColourFields; ++i)
    if (s[i] == ';') starts[count++] = i + 2;
  std::array<std::uint8_t, kAnsiMaxColourFields> values{};
  for (int k = 0; k < count; ++k) values[k] = AnsiNumber(FieldAt(s, starts[k]));
  AnsiRendition(std::span<const std::uint8_t>(values.data(), static_cast<std::size_t>(count)));
}

void MoveCursor(std::string_view s, char final_letter) {
  auto& con = platform::console();
  int n = AnsiNumber(FieldAt(s, 2));
  // "[A" has no number and moves one step, while an explicit 0 as in "[0A" moves none.
  if (s.size() >= 2 && s[1] == final_letter) n = 1;
  int x = con.WhereX(), y = con.WhereY();
  switch (final_letter) {
    case 'A':
      // Stopping n at the row keeps y from going below 0, which the cast for GotoXY would turn
      // into a large row: row 3 less 5 would become 254.
      if (n > y) n = y;
      y -= n;
      break;
    case 'B':
      y += n;
      break;
    case 'C':
      x += n;
      break;
    default:  // 'D'
      if (n > x) n = x;
      x -= n;
      break;
  }
  // The console ignores a place off the screen; so do we when it would not
  // even fit its arguments.
  if (x > 0xFF || y > 0xFF) return;
  con.GotoXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
}

void SetPosition(std::string_view s) {
  std::uint8_t row = AnsiNumber(FieldAt(s, 2));
  // A missing row reads as 0 and becomes 1, so "[H" goes to the top left and "[5H" to column 1 of
  // row 5.
  if (row == 0) row = 1;
  std::uint8_t col = 1;
  if (std::size_t semi = s.find(';'); semi != std::string_view::npos)
    col = AnsiNumber(FieldAt(s, semi + 2));
  // A column of 0 ('[5;0H', '[5;H') is off the screen: the cursor stays.
  platform::console().GotoXY(col, row);
}

}  // namespace

std::uint8_t AnsiNumber(std::string_view field) {
  field = field.substr(0, kAnsiFieldWidth);
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  int v = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) v = v * 10 + (field[i] - '0');
  return static_cast<std::uint8_t>(v);
}

void AnsiRendition(std::span<const std::uint8_t> values) {
  for (const std::uint8_t v :
       values.first(std::min<std::size_t>(values.size(), kAnsiMaxColourFields))) {
    if (v >= 30 && v <= 37) {
      g_ansi.AnsiForeground =
          static_cast<std::uint8_t>(kAnsiColourMap[v - 30] + (g_ansi.AnsiBold ? kBright : 0));
    } else if (v >= 40 && v <= 47) {
      g_ansi.AnsiBackground = kAnsiColourMap[v - 40];
    } else if (v == 0) {
      g_ansi.AnsiBold = false;
      g_ansi.AnsiBlink = false;
      g_ansi.AnsiForeground = kDefaultForeground;
      g_ansi.AnsiBackground = 0;
    } else if (v == 1) {
      g_ansi.AnsiBold = true;
    } else if (v == 5) {
      g_ansi.AnsiBlink = true;
    }
  }
  // Catches bold that comes after its colour: 33 then 1 gives 6, then 14. The test against 8 keeps
  // a colour that is already bright from being raised twice.
  if (g_ansi.AnsiBold && g_ansi.AnsiForeground < kBright) g_ansi.AnsiForeground += kBright;
  if (g_ansi.AnsiBlink && g_ansi.AnsiForeground < kBlinkColour)
    g_ansi.AnsiForeground += kBlinkColour;

  auto& con = platform::console();
  std::uint8_t attr = con.TextAttr();
  attr = static_cast<std::uint8_t>((attr & ~kAttrBackground) | ((g_ansi.AnsiBackground & 7) << 4));
  // Blink is the 16 in the foreground number and moves to the attribute's top bit: foreground 30
  // on background 1 gives 9Eh.
  attr = static_cast<std::uint8_t>((attr & kAttrBackground) |
                                   (g_ansi.AnsiForeground & kAttrForeground) |
                                   (g_ansi.AnsiForeground >= kBlinkColour ? kAttrBlink : 0));
  con.SetTextAttr(attr);
}

void AnsiInterpret(const Text<255>& sequence) {
  std::string_view s = sequence.view();
  if (s.empty()) return;
  auto& con = platform::console();
  switch (s.back()) {
    case 'm':
      SelectRendition(s);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      MoveCursor(s, s.back());
      break;
    case 'H':
    case 'f':
      SetPosition(s);
      break;
    case 'J':
      con.ClrScr();
      break;
    case 'K':
      con.ClrEol();
      break;
    case 's':
      g_ansi.AnsiSavedX = con.WhereX();
      g_ansi.AnsiSavedY = con.WhereY();
      break;
    case 'u':
      con.GotoXY(g_ansi.AnsiSavedX, g_ansi.AnsiSavedY);
      break;
    default:
      break;
  }
}

void AnsiStartup() {
  g_ansi = AnsiState{};
}

void ResetAnsiState() {
  AnsiStartup();
}

}  // namespace kit
