// Text output to the caller and the local console, in colour. Every text goes
// to the caller through the FOSSIL and, at the same moment, to the console
// (when Snoop is on), led by the ANSI colour sequence of its colour triple
// (background, foreground, blink). Texts may carry inline colour codes:
// Ctrl-K "[" and two hex digits, background then foreground, as in a PC
// text attribute. In plain mode (no Ansi) the caller gets no sequences but
// the console still changes colour. The print operations run DoorWatch at
// their start and end, so output ends the run on carrier loss or time-out.
// Every screen of the door and the kit's own messages go through it. The door
// does not use the stop keys (it leaves OutputKeyCheck off): they are kept for
// other doors on the kit, and output_test.cpp uses them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr std::size_t kColorSequenceMax = 15;  // ESC [1;5;37;47m and the like
inline constexpr std::uint8_t kTextRows = 23;         // the text area above the status line

// The output side's state: one record, g_output, set back as a whole by
// ResetOutputState.
struct OutputState {
  std::uint8_t CurrentBack = 0;  // colours of the last DoorPrint/DoorPrintLn
  std::uint8_t CurrentFore = 15;
  std::uint8_t CurrentBlink = 0;
  bool OutputKeyCheck = false;                  // after each print look for a stop key
  std::string StopKeys = std::string(1, '\0');  // keys (upper-cased) that stop output
  bool OutputStopped = false;  // a stop key was pressed: DoorPrint/DoorPrintLn print nothing
  char PendingKey = 0;         // the stop key, kept for the next key read; 0 = none
  bool DropStopKey = false;    // do not keep the stop key as PendingKey
  bool operator==(const OutputState&) const = default;
};
extern OutputState g_output;

// The SGR sequence of a colour triple: ESC "[" (blink = 1 ? bold ";5" :
// "0;" bold) ";3" fore ";4" back "m", with ANSI colour digits. A background
// of 8-15 selects 0-7.
Text<kColorSequenceMax> ColorSequence(std::uint8_t back, std::uint8_t fore, std::uint8_t blink);
// The colour sequence of an inline code's two hex digits (upper case), in
// ANSI mode; empty in plain mode or when a digit is not hexadecimal.
Text<kColorSequenceMax> ColorCodeToAnsi(char x, char y);
// Sends the colour sequence to caller and console (Ansi), or applies it to
// the console only (plain).
void DoorSetColor(std::uint8_t back, std::uint8_t fore, std::uint8_t blink);
// The worker behind DoorPrint and DoorPrintLn: mode "CrLf" ends the line,
// any other mode leaves the cursor behind the text.
void DoorWrite(const Text<255>& text, const Text<5>& mode, std::uint8_t back, std::uint8_t fore,
               std::uint8_t blink);
// Raw output of an already coloured text: console (when Snoop; sequences go
// to the local ANSI interpreter) and caller.
void SendText(const Text<255>& text);

void DoorPrint(std::uint8_t back, std::uint8_t fore, std::uint8_t blink, const Text<255>& text);
// The echo of what the caller typed, as DoorPrint in the current colours,
// except that the console shows every character as its glyph: a typed BEL
// never rings the sysop's terminal, a typed LF never moves the sysop's
// screen (the caller's own terminal gets the characters as typed).
void DoorEchoTyped(const Text<255>& text);
void DoorPrintLn(std::uint8_t back, std::uint8_t fore, std::uint8_t blink, const Text<255>& text);
void DoorNewLine();
void DoorBackspace(char ch);                          // BS, ch, BS to caller and console
void DoorClearScreen();                               // caller's screen and the console text area
void DoorGotoXY(std::uint8_t row, std::uint8_t col);  // ANSI only; row <= 25, col <= 80
void DoorLocalPrint(std::uint8_t back, std::uint8_t fore, std::uint8_t blink,
                    const Text<255>& text);
void DoorLocalPrintLn(std::uint8_t back, std::uint8_t fore, std::uint8_t blink,
                      const Text<255>& text);
// Keeps the console cursor out of the status rows 24-25 by scrolling rows
// 1-23 up when it is below them.
void KeepAboveStatusLine();
void ResetOutputState();

}  // namespace kit
