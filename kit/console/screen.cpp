// Direct video: the cell primitives with their retrace synchronisation, the
// rectangle and box operations built on them, the exploding window and the
// error record with its messages.
#include "kit/console/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kit/core/clock.h"
#include "kit/core/run.h"
#include "platform/services.h"

namespace kit {

// Draws text, boxes and windows by writing character and attribute pairs straight into video
// memory. VideoAddress turns a column and row into an address, using the segment and offset that
// InitVideo and DetectEnvironment leave in g_screen. With SnowCheck off, a run of cells is handled
// as one block; otherwise, or when no single block is to be had, it goes cell by cell. Rectangles
// pass through plain buffers row by row, and copying, scrolling and the exploding window are built
// from these pieces. Errors go through ReportScreenError, which records the code and may end the
// run.
ScreenState g_screen;

namespace {

constexpr std::size_t kSegmentBytes = 0x10000;  // a 16-bit offset wraps here
// A status port that never shows a retrace would hold every access for ever;
// after this many readings in one waiting phase the access goes ahead.
constexpr int kRetraceWaitLimit = 0x10000;
constexpr int kMaxRepeat = 80;                 // RepeatChar gives one copy above this
constexpr std::uint32_t kFatalPauseMs = 5000;  // the error message stays this long

// Waits for the moment the adapter shows no snow: a vertical retrace, or the
// start of the next horizontal retrace. Call with interrupts off.
void WaitRetrace() {
  auto& v = platform::video();
  std::uint8_t status = v.InPort(kStatusPort);
  // A horizontal retrace already under way may be nearly over, so it is waited out first. A
  // vertical one lasts long enough to use at once.
  for (int i = 0; (status & kHorizontalRetrace) && i < kRetraceWaitLimit; ++i) {
    if (status & kVerticalRetrace) return;
    status = v.InPort(kStatusPort);
  }
  // Leaves at the moment the next retrace begins, which gives the access its whole length. An
  // interrupt between here and the access would use that time up, hence the rule about interrupts.
  for (int i = 0; !(v.InPort(kStatusPort) & kHorizontalRetrace) && i < kRetraceWaitLimit; ++i) {
  }
}

VideoAddr CellAddr(VideoAddr a, std::size_t i) {
  // The cast wraps the offset inside the segment: one cell on from FFFEh is 0000h.
  return {a.segment, static_cast<std::uint16_t>(a.offset + i * kCellBytes)};
}

// The video memory of `len` bytes from a in one piece, or nullptr.
std::uint8_t* Block(VideoAddr a, std::size_t len) {
  // 160 bytes at FF80h would pass the end of the segment. The callers then fall back to their cell
  // loops, where CellAddr wraps each offset.
  if (a.offset + len > kSegmentBytes) return nullptr;
  return platform::video().Memory(a.segment, a.offset, len);
}

// One video-memory access of `len` bytes at a: with SnowCheck, interrupts
// off and the retrace awaited around it.
template <typename Access>
void SyncedAccess(VideoAddr a, std::size_t len, Access access) {
  auto& v = platform::video();
  v.DisableInterrupts();
  WaitRetrace();
  // The access runs with interrupts off, so it should stay as short as one cell. Interrupts come
  // back on even when there is no memory at the address.
  if (std::uint8_t* p = v.Memory(a.segment, a.offset, len)) access(p);
  v.EnableInterrupts();
}

void WriteCell(VideoAddr a, std::uint8_t ch, std::uint8_t attr) {
  auto put = [&](std::uint8_t* p) {
    p[0] = ch;
    p[1] = attr;
  };
  if (g_screen.SnowCheck) {
    SyncedAccess(a, kCellBytes, put);
  } else if (std::uint8_t* p = platform::video().Memory(a.segment, a.offset, kCellBytes)) {
    put(p);
  }
}

// Writes one byte only, so the cell keeps its attribute.
void WriteChar(VideoAddr a, std::uint8_t ch) {
  if (g_screen.SnowCheck) {
    SyncedAccess(a, 1, [&](std::uint8_t* p) { p[0] = ch; });
  } else if (std::uint8_t* p = platform::video().Memory(a.segment, a.offset, 1)) {
    p[0] = ch;
  }
}

// False (and `cell` untouched) where there is no video memory.
bool ReadCell(VideoAddr a, std::uint8_t cell[kCellBytes]) {
  std::uint8_t got[kCellBytes];
  bool found = false;
  auto take = [&](std::uint8_t* p) {
    got[0] = p[0];
    got[1] = p[1];
    found = true;
  };
  if (g_screen.SnowCheck) {
    SyncedAccess(a, kCellBytes, take);  // interrupts are back on before the store
  } else if (std::uint8_t* p = platform::video().Memory(a.segment, a.offset, kCellBytes)) {
    take(p);
  }
  if (found) std::memcpy(cell, got, kCellBytes);
  return found;
}

int Width(int x1, int x2) {
  return x2 - x1 + 1;
}

// Rows of a rectangle of `width` cells at (x, y) on, from or into a buffer.
void SaveRows(int x, int y, int width, int height, std::span<std::uint8_t> buffer) {
  std::size_t row_bytes = static_cast<std::size_t>(width) * kCellBytes;
  // Stops at the last row that fits the buffer whole: with 10 cells, or 20 bytes, to a row, a
  // buffer of 50 bytes takes two rows. Rows lie in it without gaps, so RestoreRows needs the width
  // they were saved with.
  for (int r = 0; r < height && (r + 1) * row_bytes <= buffer.size(); ++r) {
    ReadScreenCells(VideoAddress(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + r)),
                    buffer.data() + r * row_bytes, static_cast<std::uint16_t>(width));
  }
}

void RestoreRows(int x, int y, int width, int height, std::span<const std::uint8_t> buffer) {
  std::size_t row_bytes = static_cast<std::size_t>(width) * kCellBytes;
  for (int r = 0; r < height && (r + 1) * row_bytes <= buffer.size(); ++r) {
    WriteScreenCells(buffer.data() + r * row_bytes,
                     VideoAddress(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + r)),
                     static_cast<std::uint16_t>(width));
  }
}

struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr std::array<FrameChars, 5> kFrames = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 0 blank
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // 1 single
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // 2 double
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // 3 double sides, single top and bottom
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // 4 single sides, double top and bottom
}};

// A number outside the table is itself the character for all six parts: 42 draws the whole box in
// asterisks.
FrameChars FrameFor(std::int16_t frame) {
  if (frame >= 0 && frame < static_cast<std::int16_t>(kFrames.size())) return kFrames[frame];
  auto v = static_cast<std::uint8_t>(frame);
  return {v, v, v, v, v, v};
}

Text<1> Char(std::uint8_t c) {
  return std::string_view(reinterpret_cast<const char*>(&c), 1);
}

// Keeps the low eight bits, so a coordinate of 257 becomes 1.
std::uint8_t B(std::int16_t v) {
  return static_cast<std::uint8_t>(v);
}

// A run of n characters; n of 0 or less is empty.
Text<255> Run(int n, std::uint8_t ch) {
  if (n <= 0) return {};
  // The limit of 255 comes before the cast, so that a run of 256 does not wrap to none. RepeatChar
  // still cuts anything above 80 to one character.
  return RepeatChar(static_cast<std::uint8_t>(std::min(n, 255)), static_cast<char>(ch));
}

}  // namespace

// Yellow on blue, 14 and 1, gives 1Eh. The foreground has to stay below 16, or its upper bits mix
// with the background.
std::uint8_t MakeAttr(std::uint8_t fg, std::uint8_t bg) {
  return static_cast<std::uint8_t>((bg << 4) | fg);
}

Text<255> RepeatChar(std::uint8_t n, char ch) {
  if (n > kMaxRepeat) n = 1;
  return std::string(n, ch);
}

VideoAddr VideoAddress(std::uint8_t col, std::uint8_t row) {
  // Columns and rows count from 1: column 1 of row 1 is VideoOffset itself, and column 3 of row 2
  // lies one row and two cells further.
  int offset = g_screen.VideoOffset + (row - 1) * kBytesPerRow + (col - 1) * kCellBytes;
  return {g_screen.VideoSegment, static_cast<std::uint16_t>(offset)};
}

// Text is not cut at the right edge. Memory runs on from row to row, so what is too long continues
// at the start of the next row.
void PutAttrText(std::uint8_t col, std::uint8_t row, std::uint8_t attr, const Text<255>& text) {
  if (text.empty()) return;
  VideoAddr a = VideoAddress(col, row);
  if (!g_screen.SnowCheck) {
    if (std::uint8_t* p = Block(a, text.size() * kCellBytes)) {
      for (std::size_t i = 0; i < text.size(); ++i) {
        p[i * kCellBytes] = text.at(i);
        p[i * kCellBytes + 1] = attr;
      }
      return;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) WriteCell(CellAddr(a, i), text.at(i), attr);
}

// Changes characters only; each cell keeps the colours it had.
void PutText(std::uint8_t col, std::uint8_t row, const Text<255>& text) {
  if (text.empty()) return;
  VideoAddr a = VideoAddress(col, row);
  if (!g_screen.SnowCheck) {
    if (std::uint8_t* p = Block(a, text.size() * kCellBytes)) {
      for (std::size_t i = 0; i < text.size(); ++i) p[i * kCellBytes] = text.at(i);
      return;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) WriteChar(CellAddr(a, i), text.at(i));
}

void ReadScreenCells(VideoAddr from, std::uint8_t* to, std::uint16_t n) {
  if (n == 0) return;
  std::size_t len = static_cast<std::size_t>(n) * kCellBytes;
  if (!g_screen.SnowCheck) {
    if (std::uint8_t* p = Block(from, len)) {
      std::memcpy(to, p, len);
      return;
    }
  }
  // A cell without video memory leaves its place in the caller's buffer as it was, so the buffer
  // should hold something sensible beforehand. It must have room for n whole cells.
  for (std::size_t i = 0; i < n; ++i) ReadCell(CellAddr(from, i), to + i * kCellBytes);
}

void WriteScreenCells(const std::uint8_t* from, VideoAddr to, std::uint16_t n) {
  if (n == 0) return;
  std::size_t len = static_cast<std::size_t>(n) * kCellBytes;
  if (!g_screen.SnowCheck) {
    if (std::uint8_t* p = Block(to, len)) {
      // memmove, unlike memcpy, allows the source to overlap the target, as it can when both are
      // video memory.
      std::memmove(p, from, len);
      return;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The source cell is fetched before the access waits with interrupts off.
    std::uint8_t ch = from[i * kCellBytes], attr = from[i * kCellBytes + 1];
    WriteCell(CellAddr(to, i), ch, attr);
  }
}

// Both corners belong to the rectangle: columns 10 to 19 and rows 5 to 8 make 10 by 4 cells, or 80
// bytes. Corners in the wrong order give 0, which CopyRect takes as nothing to do.
std::size_t RectBytes(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  if (x2 < x1 || y2 < y1) return 0;
  return static_cast<std::size_t>(Width(x1, x2)) * Width(y1, y2) * kCellBytes;
}

void SaveRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
              std::span<std::uint8_t> buffer) {
  if (x2 < x1 || y2 < y1) return;
  SaveRows(x1, y1, Width(x1, x2), Width(y1, y2), buffer);
}

void RestoreRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::span<const std::uint8_t> buffer) {
  if (x2 < x1 || y2 < y1) return;
  RestoreRows(x1, y1, Width(x1, x2), Width(y1, y2), buffer);
}

void CopyRect(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2, std::uint8_t nx,
              std::uint8_t ny) {
  g_screen.ScreenError = 0;
  std::size_t size = RectBytes(x1, y1, x2, y2);
  if (size == 0) return;
  // A copy that is too large moves nothing. The caller can tell from ScreenError if the run goes
  // on.
  if (size > kMaxCopyBuffer) {
    ReportScreenError(kErrCopyMemory);
    return;
  }
  // Through a buffer, so that overlapping places come out right.
  std::vector<std::uint8_t> buffer(size);
  SaveRect(x1, y1, x2, y2, buffer);
  RestoreRows(nx, ny, Width(x1, x2), Width(y1, y2), buffer);
}

void ScrollRegion(std::uint8_t direction, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
                  std::uint8_t y2) {
  g_screen.ScreenError = 0;
  auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
  switch (direction) {
    case kScrollUp:
      // Scrolling rows 5 to 10 up copies rows 6 to 10 onto 5 to 9 and blanks row 10. A region of
      // one row gives CopyRect an empty rectangle, so only the blanking is left. The blanked row
      // keeps its attributes, as PutText writes characters only.
      CopyRect(x1, u8(y1 + 1), x2, y2, x1, y1);
      PutText(x1, y2, RepeatChar(u8(Width(x1, x2)), ' '));
      break;
    case kScrollDown:
      CopyRect(x1, y1, x2, u8(y2 - 1), x1, u8(y1 + 1));
      PutText(x1, y1, RepeatChar(u8(Width(x1, x2)), ' '));
      break;
    case kScrollLeft:
      CopyRect(u8(x1 + 1), y1, x2, y2, x1, y1);
      // The counter is an int because a byte could never pass a y2 of 255, and the loop would not
      // end.
      for (int row = y1; row <= y2; ++row) PutText(x2, u8(row), " ");
      break;
    case kScrollRight:
      CopyRect(x1, y1, u8(x2 - 1), y2, u8(x1 + 1), y1);
      for (int row = y1; row <= y2; ++row) PutText(x1, u8(row), " ");
      break;
    default:
      break;
  }
}

void FillRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
              std::int16_t bg) {
  // Without this limit the blanks would run on into the next row. If x1 lies beyond x2, the run is
  // empty and nothing is drawn.
  if (x2 > kScreenColumns) x2 = kScreenColumns;
  std::uint8_t attr = MakeAttr(B(fg), B(bg));
  Text<255> blanks = Run(Width(x1, x2), ' ');
  for (int row = y1; row <= y2; ++row)
    PutAttrText(B(x1), B(static_cast<std::int16_t>(row)), attr, blanks);
}

void DrawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t fg,
             std::int16_t bg, std::int16_t frame) {
  FrameChars f = FrameFor(frame);
  std::uint8_t attr = MakeAttr(B(fg), B(bg));
  // The corners are drawn apart, so columns 10 to 20 need 9 characters, placed from 11 to 19.
  // Neighbouring corners leave an empty run.
  Text<255> horizontal = Run(x2 - x1 - 1, f.horizontal);
  PutAttrText(B(x1), B(y1), attr, Char(f.top_left));
  PutAttrText(B(x1 + 1), B(y1), attr, horizontal);
  PutAttrText(B(x2), B(y1), attr, Char(f.top_right));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    PutAttrText(B(x1), static_cast<std::uint8_t>(row), attr, Char(f.vertical));
    PutAttrText(B(x2), static_cast<std::uint8_t>(row), attr, Char(f.vertical));
  }
  PutAttrText(B(x1), B(y2), attr, Char(f.bottom_left));
  PutAttrText(B(x1 + 1), B(y2), attr, horizontal);
  PutAttrText(B(x2), B(y2), attr, Char(f.bottom_right));
}

void DrawFilledBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t fg, std::int16_t bg, std::int16_t frame) {
  DrawBox(x1, y1, x2, y2, fg, bg, frame);
  // Fills only inside the frame. A box two cells wide or high has no inside: the run of blanks is
  // empty or the row loop does not start.
  FillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fg, bg);
}

void ExplodeWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                   std::int16_t fg, std::int16_t bg, std::int16_t frame) {
  constexpr int kStartSpan = 3;  // the first box is 4 cells wide and high
  int h = 2 * Width(y1, y2) > Width(x1, x2) ? 2 : 1;
  int left = x1, right = x2, top = y1, bottom = y2;
  // The first box sits in the middle: columns 1 to 80 start at 39 to 42, and rows 1 to 25 at 12 to
  // 15. A side that spans less than this has its full length from the start.
  if (x2 - x1 >= kStartSpan) {
    left = x1 + (x2 - x1) / 2 - 1;
    right = left + kStartSpan;
  }
  if (y2 - y1 >= kStartSpan) {
    top = y1 + (y2 - y1) / 2 - 1;
    bottom = top + kStartSpan;
  }
  std::int32_t pause =
      std::clamp(g_screen.ExplodeDelay / kExplodeDelayPerMs, 0, kMaxExplodePauseMs);
  auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  do {
    DrawFilledBox(s16(left), s16(top), s16(right), s16(bottom), fg, bg, frame);
    // Each edge stops exactly on its target instead of stepping past it. The loop's end test
    // compares for equality, so an edge that overshot would keep it running for ever.
    left = x1 + h > left ? x1 : left - h;
    if (top > y1) --top;
    right = right + h <= x2 ? right + h : x2;
    if (bottom + 1 <= y2) ++bottom;
    if (pause > 0) ConsoleDelay(static_cast<std::uint32_t>(pause));
  } while (!(left == x1 && top == y1 && right == x2 && bottom == y2));
  // The loop ends as soon as the edges reach full size, before that size is drawn, so the finished
  // window is drawn here.
  DrawFilledBox(x1, y1, x2, y2, fg, bg, frame);
}

Text<255> ScreenErrorMessage(std::uint8_t code) {
  switch (code) {
    case 1:
      return "Max screens exceeded";
    case 2:
      return "Max Windows Exceeded";
    case 3:
      return "Insufficient memory to create screen";
    case 4:
      return "Screen not saved cannot activate.";
    case 5:
      return "Screen has not been created - cannot activate";
    case 6:
      return "Screen has not been created - cannot dispose";
    case 7:
      return "Screen has not been created - cannot restore";
    case 8:
      return "Screen does not exist cannot clear";
    case 9:
      return "Insufficient memory for Screen Copy/Move";
    case 10:
      return "Visible screen must be active for Window operations";
    case 11:
      return "Visible screen must be active for Message operations";
    case 13:
      return "Can only save " + std::to_string(kSavedLines) +
             " screen lines - check CONST SavedLines";
    // Code 12 has no text of its own and ends here with the unknown ones.
    default:
      return "?) -- Utterly confused";
  }
}

void ReportScreenError(std::uint8_t code) {
  // Stored before the test, so that a caller with reporting switched off can still read the code.
  // With reporting on, the error is fatal: message, pause, end of run.
  g_screen.ScreenError = code;
  if (!g_screen.ReportScreenErrors) return;
  auto& con = platform::console();
  con.Write("Fatal Error (Win -- " + ScreenErrorMessage(code) + "\r\n");
  ConsoleDelay(kFatalPauseMs);
  EndRun(kExitNormal);
}

void ResetScreenState() {
  // This also drops the video address and SnowCheck that detection found, so InitVideo and
  // DetectEnvironment have to run again before drawing relies on them.
  g_screen = ScreenState{};
}

}  // namespace kit
