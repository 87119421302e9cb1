// Text output: colour sequences, inline colour codes, the caller's block
// writes and the console echo with its escape state, line ends, backspace,
// clear screen and cursor positioning.
#include "kit/io/output.h"

#include <array>

#include "kit/console/ansi.h"
#include "kit/console/colour.h"
#include "kit/console/screen.h"
#include "kit/console/textutil.h"
#include "kit/core/door_info.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "platform/services.h"

namespace kit {

OutputState g_output;

namespace {

constexpr std::uint8_t kColourBits = 7;  // the eight colours of a background
constexpr std::uint8_t kForeBits = 15;

// The ANSI colour digit of a PC colour 0-7.
char AnsiDigit(std::uint8_t colour) {
  return static_cast<char>('0' + kAnsiColourMap[colour & kColourBits]);
}

const Text<5> kModeCrLf = "CrLf";
const Text<5> kModeNoCrLf = "NoCrLf";

// The value of an upper-case hex digit, or -1.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Text<kColorSequenceMax> BuildSequence(std::uint8_t back, std::uint8_t fore, bool blink) {
  fore &= kForeBits;
  const char bold = fore >= kBright ? '1' : '0';
  std::string s(1, kEsc);
  s += '[';
  if (blink) {
    s += bold;
    s += ";5";
  } else {
    s += "0;";
    s += bold;
  }
  s += ";3";
  s += AnsiDigit(fore);
  s += ";4";
  s += AnsiDigit(back);
  s += 'm';
  return s;
}

// The console side of an output: plain characters at the cursor, escape
// sequences (from "[" to the final letter, without the ESC) to the local
// interpreter. A sequence still open at the end is dropped.
void ConsoleText(std::string_view text) {
  if (!platform::console().HasTerminal()) return;
  constexpr std::string_view kSequenceStops = "ABCDfHJKmus\x1b";  // the final letters, or ESC
  static_assert(kSequenceStops.substr(0, kAnsiFinalLetters.size()) == kAnsiFinalLetters);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t esc = text.find(kEsc, at);
    if (esc != at) platform::console().Write(text.substr(at, esc - at));
    if (esc == std::string_view::npos) return;
    // An ESC inside a sequence starts it again.
    std::size_t stop = text.find_first_of(kSequenceStops, esc + 1);
    while (stop != std::string_view::npos && text[stop] == kEsc)
      stop = text.find_first_of(kSequenceStops, (esc = stop) + 1);
    if (stop == std::string_view::npos) return;  // still open at the end: dropped
    AnsiInterpret(text.substr(esc + 1, stop - esc));
    at = stop + 1;
  }
}

// After a print: a key waiting on either side becomes PendingKey; a stop key
// stops further output.
void CheckStopKey() {
  bool read = false;
  if (!DoorInfo.LocalMode && FossilCharReady()) {
    g_output.PendingKey = 0;
    g_output.PendingKey = UpCaseChar(DoorReadKey());
    read = true;
  } else if (platform::console().KeyPressed()) {
    g_output.PendingKey = UpCaseChar(ReadConsoleKey());
    read = true;
  }
  if (!read) return;
  if (g_output.StopKeys.find(g_output.PendingKey) != std::string::npos) {
    g_output.OutputStopped = true;
    if (g_output.DropStopKey) g_output.PendingKey = 0;
  } else {
    g_output.OutputStopped = false;
    g_output.PendingKey = 0;
  }
}

bool Silenced() {
  return g_output.OutputKeyCheck && g_output.OutputStopped;
}

}  // namespace

Text<kColorSequenceMax> ColorSequence(std::uint8_t back, std::uint8_t fore, std::uint8_t blink) {
  return BuildSequence(back, fore, blink == 1);
}

Text<kColorSequenceMax> ColorCodeToAnsi(char x, char y) {
  const int back = HexValue(x), fore = HexValue(y);
  if (!DoorInfo.Ansi || back < 0 || fore < 0) return {};
  return BuildSequence(static_cast<std::uint8_t>(back), static_cast<std::uint8_t>(fore),
                       back >= kBright);
}

void DoorSetColor(std::uint8_t back, std::uint8_t fore, std::uint8_t blink) {
  if (DoorInfo.Ansi) {
    SendText(ColorSequence(back, fore, blink));
    return;
  }
  // The console alone: the parameters ColorSequence would write, handed to
  // the interpreter as numbers.
  fore &= kForeBits;
  const std::uint8_t bold = fore >= kBright ? 1 : 0;
  const auto f = static_cast<std::uint8_t>(30 + kAnsiColourMap[fore & kColourBits]);
  const auto b = static_cast<std::uint8_t>(40 + kAnsiColourMap[back & kColourBits]);
  const std::array<std::uint8_t, 4> values = blink == 1
                                                 ? std::array<std::uint8_t, 4>{bold, 5, f, b}
                                                 : std::array<std::uint8_t, 4>{0, bold, f, b};
  if (platform::console().HasTerminal()) AnsiRendition(values);
}

void SendText(const Text<255>& text) {
  if (DoorInfo.Snoop) ConsoleText(text);
  if (!DoorInfo.LocalMode) FossilSendBlock(text);
}

namespace {

// DoorWrite's work; `typed` is text the caller typed, which the console
// shows character by character as it is, with no inline codes or escape
// sequences read in it and no control code acting on the sysop's terminal.
void Write(const Text<255>& text, const Text<5>& mode, std::uint8_t back, std::uint8_t fore,
           std::uint8_t blink, bool typed) {
  DoorWatch();
  if (fore != g_output.CurrentFore || back != g_output.CurrentBack ||
      blink != g_output.CurrentBlink) {
    g_output.CurrentFore = fore;
    g_output.CurrentBack = back;
    g_output.CurrentBlink = blink;
    DoorWatch();
  }
  DoorSetColor(back, fore, blink);

  // Inline codes, always the first one left: a code whose digits are not
  // hexadecimal yields nothing, a code cut off at the end is removed.
  Text<255> out = text;
  for (std::size_t p;
       !typed && (p = out.view().find(kInlineColourIntro)) != std::string_view::npos;) {
    std::string s(out.view().substr(0, p));
    if (p + kInlineColourLength <= out.size()) {
      s += ColorCodeToAnsi(out[p + 2], out[p + 3]).view();
      s += out.view().substr(p + kInlineColourLength);
    }
    out = s;
  }
  if (typed) {
    if (DoorInfo.Snoop && platform::console().HasTerminal()) platform::console().WriteGlyphs(out);
    if (!DoorInfo.LocalMode) FossilSendBlock(out);
  } else {
    SendText(out);
  }

  if (mode == kModeCrLf) {
    DoorPrint(0, 0, 0, "");
    DoorNewLine();
    DoorPrint(back, fore, blink, "");
  }
  if (g_output.OutputKeyCheck) CheckStopKey();
  DoorWatch();
}

}  // namespace

void DoorWrite(const Text<255>& text, const Text<5>& mode, std::uint8_t back, std::uint8_t fore,
               std::uint8_t blink) {
  Write(text, mode, back, fore, blink, false);
}

void DoorEchoTyped(const Text<255>& text) {
  if (Silenced()) return;
  Write(text, kModeNoCrLf, g_output.CurrentBack, g_output.CurrentFore, g_output.CurrentBlink, true);
}

void DoorPrint(std::uint8_t back, std::uint8_t fore, std::uint8_t blink, const Text<255>& text) {
  if (Silenced()) return;
  DoorWrite(text, kModeNoCrLf, back, fore, blink);
}

void DoorPrintLn(std::uint8_t back, std::uint8_t fore, std::uint8_t blink, const Text<255>& text) {
  if (Silenced()) return;
  DoorWrite(text, kModeCrLf, back, fore, blink);
  if (DoorInfo.StatusLine) KeepAboveStatusLine();
}

void DoorNewLine() {
  if (!DoorInfo.LocalMode) {
    FossilSendChar(kCr);
    FossilSendChar(kLf);
  }
  if ((DoorInfo.Snoop || DoorInfo.LocalMode) && platform::console().HasTerminal()) {
    platform::console().Write("\r\n");
    if (DoorInfo.StatusLine) KeepAboveStatusLine();
  }
}

void DoorBackspace(char ch) {
  if (!DoorInfo.LocalMode) {
    DoorWatch();
    FossilSendChar(kBs);
    FossilSendChar(static_cast<std::uint8_t>(ch));
    FossilSendChar(kBs);
  }
  const char erase[] = {kBs, ch, kBs};
  if (platform::console().HasTerminal())
    platform::console().Write(std::string_view(erase, sizeof erase));
}

void DoorClearScreen() {
  platform::Console& con = platform::console();
  const bool shown = con.HasTerminal();  // a screen someone sees
  if (shown) con.SetTextAttr(kAttrLightGreyOnBlack);
  if (DoorInfo.StatusLine) {
    if (!DoorInfo.LocalMode) FossilSendChar(kFormFeed);
    if (DoorInfo.Snoop && shown) {
      for (std::uint8_t row = 1; row <= kTextRows; ++row) {
        con.GotoXY(1, row);
        con.ClrEol();
      }
    }
    if (shown) con.GotoXY(1, 1);
  } else if (DoorInfo.Ansi) {
    // ANSI.SYS homes the cursor on ESC [2J, VT100-style terminals (xterm,
    // most telnet clients today) leave it where it was: the ESC [H makes
    // every screen start at the top left on both kinds.
    DoorPrint(0, 15, 0, "\x1B[2J\x1B[H");
  } else {
    if (shown) con.ClrScr();
    FossilSendChar(kFormFeed);
  }
}

void DoorGotoXY(std::uint8_t row, std::uint8_t col) {
  if (row > kScreenRows || col > kScreenColumns || !DoorInfo.Ansi) return;
  DoorPrint(g_output.CurrentBack, g_output.CurrentFore, g_output.CurrentBlink,
            "\x1B[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

void DoorLocalPrint(std::uint8_t back, std::uint8_t fore, std::uint8_t blink,
                    const Text<255>& text) {
  DoorSetColor(back, fore, blink);
  if (DoorInfo.Snoop) ConsoleText(text);
}

void DoorLocalPrintLn(std::uint8_t back, std::uint8_t fore, std::uint8_t blink,
                      const Text<255>& text) {
  DoorSetColor(back, fore, blink);
  if (DoorInfo.Snoop) ConsoleText(text + "\r\n");
  if (DoorInfo.StatusLine) KeepAboveStatusLine();
}

void KeepAboveStatusLine() {
  platform::Console& con = platform::console();
  if (!con.HasTerminal() || con.WhereY() <= kTextRows) return;
  const std::uint8_t col = con.WhereX();
  ScrollRegion(0, 1, 1, kScreenColumns, kTextRows);
  con.GotoXY(1, kTextRows);
  con.Write("\r\n");
  con.GotoXY(col, kTextRows);
}

void ResetOutputState() {
  g_output = OutputState{};
}

}  // namespace kit
