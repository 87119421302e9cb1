// Direct video: cell-level drawing into text-mode video memory, rectangles,
// framed boxes and the exploding window, and the screen manager's error
// record. Every access to video memory goes through the video service's
// Memory (platform::video()), with the retrace synchronisation of colour
// adapters that show snow when SnowCheck is on. None of these moves the
// console's cursor or changes its current attribute. The status bar, the
// output's scrolling, the detection and the sysop window use it; the exploding
// window serves the sysop window alone, which the door does not show (see
// kit/bbs/dropfile.h).
//
// Columns and rows count from 1 at the top left of the 80 x 25 screen; the
// cell at (column, row) lies at VideoOffset + (row - 1) * 160 + (column - 1) * 2
// in the segment VideoSegment, character byte first, then attribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/interrupts.h"
#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr int kCellBytes = 2;  // character, attribute
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kBytesPerRow = kScreenColumns * kCellBytes;          // 160
inline constexpr std::uint16_t kStatusPort = platform::kVideoStatusPort;  // colour adapter status
inline constexpr std::uint8_t kHorizontalRetrace = platform::kHorizontalRetraceBit;
inline constexpr std::uint8_t kVerticalRetrace = platform::kVerticalRetraceBit;
inline constexpr std::uint8_t kSavedLines = 25;  // lines a saved whole screen holds
// The largest block the heap hands out for CopyRect's buffer (a real-mode
// heap block of 64 KB less one paragraph).
inline constexpr std::size_t kMaxCopyBuffer = 65520;
inline constexpr std::int32_t kExplodeDelayStart = 100;  // set by the kit start-up
// ExplodeWindow pauses ExplodeDelay / kExplodeDelayPerMs milliseconds after
// each frame, at most kMaxExplodePauseMs.
inline constexpr std::int32_t kExplodeDelayPerMs = 20;
inline constexpr std::int32_t kMaxExplodePauseMs = 100;

// Screen manager error codes (only kErrCopyMemory is raised here).
inline constexpr std::uint8_t kErrCopyMemory = 9;

// Screen state, set up by the video detection before the first drawing: one
// record, g_screen, set back as a whole by ResetScreenState.
struct ScreenState {
  std::uint16_t VideoBaseSegment = platform::kColourTextSegment;  // B000h in mode 7
  std::uint16_t VideoSegment = platform::kColourTextSegment;      // where the primitives write
  std::uint16_t VideoOffset = 0;                                  // offset of the first cell
  bool SnowCheck = false;           // synchronise each access with the retrace
  std::int32_t ExplodeDelay = 0;    // ExplodeWindow's pause setting
  std::uint16_t ScreenError = 0;    // last error of a screen operation, 0 = none
  bool ReportScreenErrors = false;  // show an error and end the program
  bool operator==(const ScreenState&) const = default;
};
extern ScreenState g_screen;

struct VideoAddr {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

std::uint8_t MakeAttr(std::uint8_t fg, std::uint8_t bg);  // (bg * 16) | fg, low 8 bits

// n copies of ch; empty for 0, and a single copy when n is above 80.
Text<255> RepeatChar(std::uint8_t n, char ch);

VideoAddr VideoAddress(std::uint8_t col, std::uint8_t row);

// Character and attribute into consecutive cells from (col, row) on; a text
// that runs past column 80 goes on at column 1 of the next row.
void PutAttrText(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const Text<255>& text);
// Only the character bytes; the attributes stay.
void PutText(std::uint8_t col, std::uint8_t row, const Text<255>& text);

// n cells (2 bytes each) between video memory and ordinary memory. Cells
// where the video service has no memory are skipped.
void ReadScreenCells(VideoAddr from, std::uint8_t* to, std::uint16_t n);
void WriteScreenCells(const std::uint8_t* from, VideoAddr to, std::uint16_t n);

// Rectangle buffers: row by row, top row first, (x2 - x1 + 1) cells a row.
// A buffer shorter than the rectangle takes (or gives) only its whole rows.
std::size_t RectBytes(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void SaveRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
              std::span<std::uint8_t> buffer);
void RestoreRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::span<const std::uint8_t> buffer);
// Copies the rectangle so that its top left lands at (nx, ny); overlapping
// places come out right. Error 9 when the buffer would exceed kMaxCopyBuffer.
void CopyRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t nx,
              std::uint8_t ny);

enum ScrollDirection : std::uint8_t {
  kScrollUp = 0,
  kScrollDown = 1,
  kScrollLeft = 2,
  kScrollRight = 3
};
// Moves the rectangle's content one row or column; the vacated line gets
// blanks in the attributes it had.
void ScrollRegion(std::uint8_t direction, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                  std::uint8_t y2);

// Blanks in MakeAttr(fg, bg); x2 is cut at 80.
void FillRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
              std::int16_t bg);
// Frame styles: 0 blank, 1 single, 2 double, 3 double sides, 4 double top and
// bottom; any other value is the frame character itself.
void DrawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
             std::int16_t bg, std::int16_t frame);
void DrawFilledBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t fg, std::int16_t bg, std::int16_t frame);
// Opens the box by drawing ever larger filled boxes from its centre.
void ExplodeWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t fg, std::int16_t bg, std::int16_t frame);

// The message of an error code, without the "Fatal Error (Win -- " prefix.
Text<255> ScreenErrorMessage(std::uint8_t code);
// Stores the code in ScreenError; with ReportScreenErrors on, shows the
// message on the console, waits 5 s and ends the run with exit code 0.
void ReportScreenError(std::uint8_t code);

void ResetScreenState();

}  // namespace kit
