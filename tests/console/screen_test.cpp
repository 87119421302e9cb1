// Direct video: cells, rectangles, boxes, the exploding window, the retrace
// synchronisation and the error record, read back from the virtual screen.
#include "kit/console/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "kit/core/run.h"
#include "tests/console/screen_helpers.h"
#include "tests/support/vm_fixture.h"

namespace {

using namespace kit;
using tvtest::BlankImage;
using tvtest::DoubleBoxInto;
using tvtest::PatternScreen;
using tvtest::ScreenImage;
using tvtest::SetCell;

// Draws through the kit's direct video routines and compares the virtual screen, cell by cell or
// as a whole image, with an expected image built by separate helpers. Many tests fill the screen
// with a pattern first, so that a misplaced, lost or spilled cell is visible. Drawing goes where
// the g_screen fields point, and the same structure carries the error code, the snow check switch
// and the explosion delay, so a test sets the fields it needs before it draws. Intermediate boxes
// of the exploding window are caught by a console that records the screen at each pause, and the
// video service's counters show how memory was reached.
class ScreenTest : public tvtest::VmTest {
 protected:
  std::string Image() { return ScreenImage(vm().console); }
  // Columns count from 1 and both ends are included: 78 to 80 becomes a start of 77 and a length
  // of 3.
  std::string Row(int y, int from, int to) {
    return vm().console.RowText(y).substr(from - 1, to - from + 1);
  }
  // The cell at (x, y) of an image.
  static std::pair<std::uint8_t, std::uint8_t> Cell(const std::string& image, int x, int y) {
    // A row takes 160 bytes and a cell two, character first, so (5, 2) starts at byte 160 + 8 =
    // 168.
    int off = (y - 1) * 160 + (x - 1) * 2;
    return {static_cast<std::uint8_t>(image[off]), static_cast<std::uint8_t>(image[off + 1])};
  }
};

TEST_F(ScreenTest, MakeAttrAndRepeatChar) {
  EXPECT_EQ(MakeAttr(15, 0), 0x0F);
  EXPECT_EQ(MakeAttr(0, 7), 0x70);
  EXPECT_EQ(MakeAttr(14, 1), 0x1E);
  // The background is shifted up by four: 31 gives 0x1F0, with the foreground 0x1F3, and the byte
  // keeps 0xF3.
  EXPECT_EQ(MakeAttr(3, 31), 0xF3);  // low 8 bits kept

  EXPECT_EQ(RepeatChar(0, 'x'), "");
  EXPECT_EQ(RepeatChar(3, 'x'), "xxx");
  EXPECT_EQ(RepeatChar(80, '-'), std::string(80, '-'));
  EXPECT_EQ(RepeatChar(81, 'x'), "x");  // above 80: one copy, not 80
}

TEST_F(ScreenTest, PutAttrTextWrapsAndLeavesCursorAndColour) {
  auto& c = vm().console;
  c.GotoXY(10, 5);
  c.SetTextAttr(0x1E);
  // Three characters fit in columns 78 to 80; the other two continue at column 1 of the next row.
  PutAttrText(78, 3, 0x4F, "abcde");
  EXPECT_EQ(Row(3, 78, 80), "abc");
  EXPECT_EQ(Row(4, 1, 2), "de");
  EXPECT_EQ(c.AttrAt(80, 3), 0x4F);
  EXPECT_EQ(c.AttrAt(2, 4), 0x4F);
  // The cell right after the wrapped text keeps its old colour, so the write stops where the text
  // does.
  EXPECT_EQ(c.AttrAt(3, 4), 0x07);
  EXPECT_EQ(c.WhereX(), 10);
  EXPECT_EQ(c.WhereY(), 5);
  EXPECT_EQ(c.TextAttr(), 0x1E);

  std::string before = Image();
  PutAttrText(1, 1, 0x4F, "");
  EXPECT_EQ(Image(), before);

  PutText(79, 3, "XY");  // characters only
  EXPECT_EQ(Row(3, 78, 80), "aXY");
  EXPECT_EQ(c.AttrAt(79, 3), 0x4F);
}

TEST_F(ScreenTest, CellsGoWhereTheVideoFieldsPoint) {
  EXPECT_EQ(VideoAddress(1, 1).offset, 0);
  // The last cell is at 24 * 160 + 79 * 2 = 3998.
  EXPECT_EQ(VideoAddress(80, 25).offset, 3998);
  EXPECT_EQ(VideoAddress(3, 2).segment, 0xB800);

  // The offset is added to each address, so what is drawn at row 1 shows up on row 3 of the real
  // screen.
  g_screen.VideoOffset = 2 * 160;  // a buffer that starts two rows down
  PutAttrText(1, 1, 0x1F, "hi");
  EXPECT_EQ(Row(3, 1, 2), "hi");
  EXPECT_EQ(vm().console.AttrAt(1, 3), 0x1F);

  // Where the video service has no memory nothing is written, and a text
  // that runs past the last cell loses its tail.
  ResetScreenState();
  // Only two cells are left before the end of the screen, so "cd" has nowhere to go and must not
  // wrap round to the top.
  PutAttrText(79, 25, 0x1F, "abcd");
  EXPECT_EQ(Row(25, 79, 80), "ab");
  std::string before = Image();
  g_screen.VideoSegment = 0xA000;
  PutAttrText(1, 1, 0x1F, "lost");
  std::array<std::uint8_t, 8> cells{};
  // The read has no memory behind it either; the call has to return and leave the screen alone.
  ReadScreenCells(VideoAddress(1, 1), cells.data(), 4);
  EXPECT_EQ(Image(), before);
}

TEST_F(ScreenTest, SaveAndRestoreRectKeepRowsTogether) {
  PatternScreen(vm().console);
  std::string before = Image();
  std::vector<std::uint8_t> buffer(RectBytes(5, 2, 7, 3));
  // The checks below index into the buffer, so a wrong size has to stop the test first.
  ASSERT_EQ(buffer.size(), 3u * 2 * 2);
  SaveRect(5, 2, 7, 3, buffer);
  EXPECT_EQ(buffer[0], Cell(before, 5, 2).first);
  EXPECT_EQ(buffer[1], Cell(before, 5, 2).second);
  EXPECT_EQ(buffer[6], Cell(before, 5, 3).first);  // second row follows without a gap

  // The buffer holds no position, only packed rows, so it can be put back anywhere as long as the
  // rectangle has the same width and height.
  RestoreRect(20, 10, 22, 11, buffer);
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 3; ++dx)
      EXPECT_EQ(Cell(Image(), 20 + dx, 10 + dy), Cell(before, 5 + dx, 2 + dy));
}

TEST_F(ScreenTest, CopyRectOntoAnOverlappingPlace) {
  struct Case {
    int x1, y1, x2, y2, nx, ny;
  };
  // The targets lie down and right, up and left, one row down and one column left. A plain copy in
  // a single fixed order would overwrite source cells before reading them in some of these,
  // whichever order it used.
  for (Case k : {Case{10, 5, 30, 12, 13, 7}, Case{10, 5, 30, 12, 8, 3}, Case{1, 1, 80, 20, 1, 2},
                 Case{2, 1, 80, 25, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << k.x1 << "," << k.y1 << " to " << k.nx << "," << k.ny);
    PatternScreen(vm().console);
    std::string before = Image();
    // A stale code is planted so that the 0 below proves a successful copy clears it.
    g_screen.ScreenError = 7;
    CopyRect(k.x1, k.y1, k.x2, k.y2, k.nx, k.ny);
    EXPECT_EQ(g_screen.ScreenError, 0);
    std::string after = Image();
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        // Works back from a screen cell to the cell it should have come from: in the first case
        // (13, 7) maps to (10, 5). Cells whose source falls outside the rectangle must be
        // unchanged.
        int sx = x - k.nx + k.x1, sy = y - k.ny + k.y1;
        bool inside = sx >= k.x1 && sx <= k.x2 && sy >= k.y1 && sy <= k.y2;
        auto want = inside ? Cell(before, sx, sy) : Cell(before, x, y);
        ASSERT_EQ(Cell(after, x, y), want) << "at " << x << "," << y;
      }
  }
}

TEST_F(ScreenTest, CopyRectTooLargeForTheHeapReportsErrorNine) {
  PatternScreen(vm().console);
  std::string before = Image();
  CopyRect(1, 1, 255, 255, 1, 2);  // 130050 bytes
  // The error has to come before the first cell is written, as the unchanged image shows.
  EXPECT_EQ(g_screen.ScreenError, kErrCopyMemory);
  EXPECT_EQ(Image(), before);

  // A failed scroll still blanks its vacated line: one blank, since a run
  // of more than 80 is a single character.
  ScrollRegion(kScrollDown, 1, 3, 255, 255);
  EXPECT_EQ(g_screen.ScreenError, kErrCopyMemory);
  std::string expected = before;
  // Scrolling down vacates the top line of the region, row 3. Only the character changes; the cell
  // keeps its attribute.
  SetCell(expected, 1, 3, ' ', Cell(before, 1, 3).second);
  EXPECT_EQ(Image(), expected);
}

TEST_F(ScreenTest, ScrollUpTheTextAreaAboveTheStatusRows) {
  PatternScreen(vm().console);
  std::string before = Image();
  ScrollRegion(kScrollUp, 1, 1, 80, 23);
  std::string after = Image();
  // Each row now holds what was one row below it. Row 23 has no source inside the region and is
  // checked separately.
  for (int y = 1; y <= 22; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(Cell(after, x, y), Cell(before, x, y + 1));
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(Cell(after, x, 23).first, ' ');
    EXPECT_EQ(Cell(after, x, 23).second, 23);  // the attributes row 23 had
  }
  // Row 24 starts at byte 23 * 160, so this compares everything below the region in one go.
  EXPECT_EQ(after.substr(23 * 160), before.substr(23 * 160));  // rows 24 and 25
}

TEST_F(ScreenTest, ScrollInEachDirectionBlanksTheVacatedLine) {
  // Region 10-14 x 5-8. For each direction: where the cell at (x, y) comes
  // from (dx, dy), and which cells end blank.
  struct Case {
    std::uint8_t dir;
    int dx, dy;
    std::function<bool(int, int)> vacated;
  };
  const Case cases[] = {
      {kScrollUp, 0, 1, [](int, int y) { return y == 8; }},
      {kScrollDown, 0, -1, [](int, int y) { return y == 5; }},
      {kScrollLeft, 1, 0, [](int x, int) { return x == 14; }},
      {kScrollRight, -1, 0, [](int x, int) { return x == 10; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.dir));
    PatternScreen(vm().console);
    std::string before = Image();
    ScrollRegion(k.dir, 10, 5, 14, 8);
    std::string after = Image();
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        bool inside = x >= 10 && x <= 14 && y >= 5 && y <= 8;
        auto want = Cell(before, x, y);
        // The vacated line is tested first, because its source cell would lie outside the region.
        // It becomes blank but keeps the attributes it had, since want already holds the old cell.
        if (inside && k.vacated(x, y))
          want.first = ' ';
        else if (inside)
          want = Cell(before, x + k.dx, y + k.dy);
        ASSERT_EQ(Cell(after, x, y), want) << "at " << x << "," << y;
      }
  }
  std::string before = Image();
  ScrollRegion(4, 10, 5, 14, 8);  // no such direction
  EXPECT_EQ(Image(), before);
}

TEST_F(ScreenTest, FillRectStopsAtColumnEighty) {
  // Columns past 80 are cut off, unlike a text, which goes on in the next row: 75 to 90 paints six
  // cells per row.
  FillRect(75, 3, 90, 4, 14, 1);
  std::string expected = BlankImage();
  for (int y = 3; y <= 4; ++y)
    for (int x = 75; x <= 80; ++x) SetCell(expected, x, y, ' ', 0x1E);
  EXPECT_EQ(Image(), expected);
}

TEST_F(ScreenTest, DrawBoxInEachStyle) {
  struct Style {
    std::int16_t frame;
    std::array<std::uint8_t, 6> chars;  // corners TL TR BL BR, horizontal, vertical
  };
  // Frame values 0 to 4 select a set of line characters, with 0 drawing blanks. In the other two
  // rows the value is itself the character used for the whole frame.
  const Style styles[] = {
      {0, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},    {1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}},
      {2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}},    {3, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA}},
      {4, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}},    {'*', {'*', '*', '*', '*', '*', '*'}},
      {0xB1, {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1}},
  };
  for (const Style& s : styles) {
    SCOPED_TRACE(s.frame);
    PatternScreen(vm().console);
    std::string before = Image();
    DrawBox(10, 5, 15, 9, 11, 4, s.frame);
    std::string expected = before;
    // Foreground 11 on background 4 gives 0x4B.
    const std::uint8_t a = 0x4B;
    SetCell(expected, 10, 5, s.chars[0], a);
    SetCell(expected, 15, 5, s.chars[1], a);
    SetCell(expected, 10, 9, s.chars[2], a);
    SetCell(expected, 15, 9, s.chars[3], a);
    // The runs go between the corners, from 11 to 14, so they do not overwrite columns 10 and 15.
    for (int x = 11; x <= 14; ++x) {
      SetCell(expected, x, 5, s.chars[4], a);
      SetCell(expected, x, 9, s.chars[4], a);
    }
    for (int y = 6; y <= 8; ++y) {
      SetCell(expected, 10, y, s.chars[5], a);
      SetCell(expected, 15, y, s.chars[5], a);
    }
    EXPECT_EQ(Image(), expected);  // the inside untouched
  }
}

TEST_F(ScreenTest, BoxTwoColumnsWideHasNoHorizontalRun) {
  PatternScreen(vm().console);
  std::string before = Image();
  // Both columns are taken by corners, so the run from 11 to 10 is empty and must not draw
  // anything.
  DrawBox(10, 5, 11, 7, 15, 0, 1);
  std::string expected = before;
  SetCell(expected, 10, 5, 0xDA, 0x0F);
  SetCell(expected, 11, 5, 0xBF, 0x0F);
  SetCell(expected, 10, 6, 0xB3, 0x0F);
  SetCell(expected, 11, 6, 0xB3, 0x0F);
  SetCell(expected, 10, 7, 0xC0, 0x0F);
  SetCell(expected, 11, 7, 0xD9, 0x0F);
  EXPECT_EQ(Image(), expected);

  // One column wide: the box stays on its column, nothing spills beside it.
  before = Image();
  DrawFilledBox(30, 5, 30, 9, 15, 0, 2);
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(Cell(Image(), 29, y), Cell(before, 29, y));
    EXPECT_EQ(Cell(Image(), 31, y), Cell(before, 31, y));
  }
}

TEST_F(ScreenTest, FilledBoxPaintsTheStatusRows) {
  PatternScreen(vm().console);
  std::string before = Image();
  // Frame 0 has blanks for its border, so with foreground 0 on background 7 the whole box is a
  // plain bar in 0x70.
  DrawFilledBox(1, 24, 80, 25, 0, 7, 0);
  std::string expected = before;
  for (int y = 24; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) SetCell(expected, x, y, ' ', 0x70);
  EXPECT_EQ(Image(), expected);

  DrawFilledBox(3, 3, 8, 6, 14, 1, 2);
  expected = Image();
  DoubleBoxInto(expected, 3, 3, 8, 6, 0x1E);
  EXPECT_EQ(Image(), expected);
}

TEST_F(ScreenTest, ExplodeWindowGrowsFromTheCentreOfTheSysopWindow) {
  g_screen.ExplodeDelay = kExplodeDelayStart;
  // The recorder stands in for the installed console until the end of the scope, so it has to
  // exist before the window is drawn.
  tvtest::PauseRecorder rec(vm());
  ExplodeWindow(1, 2, 79, 14, 15, 0, 2);

  // The left edge starts at column 39 and moves one column per box, so it needs 38 steps to reach
  // column 1. The box drawn on the last step is the full window, which gets no pause and so no
  // frame.
  ASSERT_EQ(rec.frames.size(), 38u);  // boxes before the full one, one pause each
  std::string first = BlankImage();
  // The first box is 4 by 4 around the middle of the window, columns 39 to 42 and rows 7 to 10.
  DoubleBoxInto(first, 39, 7, 42, 10, 0x0F);
  EXPECT_EQ(rec.frames[0], first);
  // Each frame grows by one column on each side until the edges are reached;
  // the rows reach theirs sooner.
  std::string second = first;
  DoubleBoxInto(second, 38, 6, 43, 11, 0x0F);
  EXPECT_EQ(rec.frames[1], second);
  std::string last = BlankImage();
  DoubleBoxInto(last, 1, 2, 79, 14, 0x0F);
  std::string final_image = Image();
  EXPECT_EQ(final_image, last);
  std::string before_last = BlankImage();
  // By this frame the right edge has moved 37 columns, from 42 to 79, and both rows have long
  // arrived. Only the left edge is one short.
  DoubleBoxInto(before_last, 2, 2, 79, 14, 0x0F);
  EXPECT_EQ(rec.frames[37], before_last);
  for (std::uint32_t ms : rec.pauses) EXPECT_EQ(ms, kExplodeDelayStart / kExplodeDelayPerMs);
}

TEST_F(ScreenTest, ExplodeWindowOnSmallRectangles) {
  g_screen.ExplodeDelay = kExplodeDelayStart;
  {
    // At most 4 by 4: the full box twice and nothing else.
    tvtest::PauseRecorder rec(vm());
    int calls0 = vm().video.memory_calls;
    // One box is drawn by itself to learn its cost in memory calls, so the check below needs no
    // fixed number.
    DrawFilledBox(10, 10, 13, 12, 15, 1, 1);
    int one_box = vm().video.memory_calls - calls0;
    vm().console.ResetScreen();
    calls0 = vm().video.memory_calls;
    ExplodeWindow(10, 10, 13, 12, 15, 1, 1);
    EXPECT_EQ(vm().video.memory_calls - calls0, 2 * one_box);
    // The pause falls between the two drawings, so the one recorded frame already equals the final
    // screen.
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0], Image());
  }
  {
    // Narrow and tall: full width at once, rows grow from the middle, and
    // the horizontal step is 2.
    vm().console.ResetScreen();
    tvtest::PauseRecorder rec(vm());
    ExplodeWindow(10, 1, 13, 20, 15, 0, 2);
    ASSERT_FALSE(rec.frames.empty());
    std::string first = BlankImage();
    // The width of 4 is reached at once, while the height of 20 starts as the four middle rows, 9
    // to 12.
    DoubleBoxInto(first, 10, 9, 13, 12, 0x0F);
    EXPECT_EQ(rec.frames[0], first);
    EXPECT_EQ(rec.frames.size(), 8u);  // the top moves from 9 to 1, the bottom from 12 to 20
  }
  {
    // Wide and flat: full height at once.
    vm().console.ResetScreen();
    tvtest::PauseRecorder rec(vm());
    ExplodeWindow(1, 1, 40, 3, 15, 0, 2);
    std::string first = BlankImage();
    // A height of 3 is no more than the starting size, so the first box already has its final rows
    // and only the columns, from 19 to 22, still have to grow.
    DoubleBoxInto(first, 19, 1, 22, 3, 0x0F);
    ASSERT_FALSE(rec.frames.empty());
    EXPECT_EQ(rec.frames[0], first);
  }
}

TEST_F(ScreenTest, ExplodeWithoutDelayMakesNoPause) {
  g_screen.ExplodeDelay = 0;
  tvtest::PauseRecorder rec(vm());
  ExplodeWindow(1, 2, 79, 14, 15, 0, 2);
  // With no delay the console's Delay is not called even with 0, or there would be frames here.
  EXPECT_TRUE(rec.frames.empty());
  g_screen.ExplodeDelay = 1000000;  // capped
  ExplodeWindow(1, 2, 79, 14, 15, 0, 2);
  // The earlier drawing left no pauses, so all 38 belong to this one. The cap shortens each pause
  // but does not drop any.
  ASSERT_EQ(rec.pauses.size(), 38u);
  EXPECT_EQ(rec.pauses[0], static_cast<std::uint32_t>(kMaxExplodePauseMs));
}

// Every drawing operation once, on a patterned screen.
void DrawEverything() {
  PutAttrText(70, 2, 0x1F, "wraps past the end of the row");
  PutText(5, 6, "chars only");
  CopyRect(3, 3, 30, 10, 6, 5);
  ScrollRegion(kScrollUp, 1, 1, 80, 23);
  ScrollRegion(kScrollDown, 5, 5, 20, 12);
  ScrollRegion(kScrollLeft, 5, 5, 20, 12);
  ScrollRegion(kScrollRight, 5, 5, 20, 12);
  FillRect(60, 15, 95, 17, 2, 4);
  DrawFilledBox(1, 24, 80, 25, 0, 7, 0);
  DrawBox(40, 10, 50, 14, 14, 1, 3);
  // Ten columns by two rows at two bytes a cell is exactly 40 bytes, the size that both calls
  // below work with.
  std::array<std::uint8_t, 40> buf{};
  SaveRect(1, 1, 10, 2, buf);
  RestoreRect(30, 20, 39, 21, buf);
  ExplodeWindow(10, 3, 60, 12, 15, 0, 2);
}

TEST_F(ScreenTest, SnowCheckGivesTheSameScreenAndSyncsEveryAccess) {
  PatternScreen(vm().console);
  g_screen.SnowCheck = false;
  DrawEverything();
  std::string plain = Image();
  // With the check off, drawing must leave the interrupt flag and the ports alone. These zeros
  // also matter later: the interrupt and port counters are not reset before the second run, so its
  // totals start from here.
  EXPECT_EQ(vm().video.interrupt_disables, 0);
  EXPECT_EQ(vm().video.port_reads, 0);

  vm().console.ResetScreen();
  // The copies and scrolls move whatever is on the screen, so both runs need the same starting
  // picture for their results to be equal.
  PatternScreen(vm().console);
  g_screen.SnowCheck = true;
  vm().video.memory_calls = vm().video.memory_calls_interrupts_on = 0;
  DrawEverything();
  EXPECT_EQ(Image(), plain);

  const auto& v = vm().video;
  EXPECT_GT(v.memory_calls, 4000);  // one call per cell, not per row
  // No access may happen while interrupts are on, since one taken between the retrace and the
  // access would let the moment pass.
  EXPECT_EQ(v.memory_calls_interrupts_on, 0);
  // Each memory call has its own disable and enable, so interrupts are not held off for a whole
  // drawing.
  EXPECT_EQ(v.interrupt_disables, v.memory_calls);
  EXPECT_EQ(v.interrupt_enables, v.interrupt_disables);
  EXPECT_TRUE(v.interrupts_on);
  EXPECT_GT(v.port_reads, v.memory_calls);  // the retrace is awaited
}

TEST_F(ScreenTest, ScreenErrorMessages) {
  EXPECT_EQ(ScreenErrorMessage(1), "Max screens exceeded");
  EXPECT_EQ(ScreenErrorMessage(9), "Insufficient memory for Screen Copy/Move");
  EXPECT_EQ(ScreenErrorMessage(13), "Can only save 25 screen lines - check CONST SavedLines");
  // Codes without a message of their own, such as 12 and 0, share this text.
  EXPECT_EQ(ScreenErrorMessage(12), "?) -- Utterly confused");
  EXPECT_EQ(ScreenErrorMessage(0), "?) -- Utterly confused");
}

TEST_F(ScreenTest, ReportScreenErrorWithReportingOffOnlyStoresTheCode) {
  PatternScreen(vm().console);
  vm().console.GotoXY(7, 8);
  std::string before = Image();
  // With reporting off the call just returns: the program goes on, and neither the screen, the
  // cursor nor the clock of delays is touched.
  int rc = RunProgram([] { ReportScreenError(9); });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(g_screen.ScreenError, 9);
  EXPECT_EQ(Image(), before);
  EXPECT_EQ(vm().console.WhereX(), 7);
  EXPECT_EQ(vm().console.total_delay_ms(), 0u);
}

TEST_F(ScreenTest, ReportScreenErrorWithReportingOnEndsTheRun) {
  g_screen.ReportScreenErrors = true;
  // Stays false because ReportScreenError ends the run from inside, and the statement after it is
  // never reached. The run still gives exit code 0.
  bool returned = false;
  int rc = RunProgram([&] {
    ReportScreenError(9);
    returned = true;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(g_screen.ScreenError, 9);
  // The first 60 characters are the 20 of the heading followed by the 40 of the message for code
  // 9.
  EXPECT_EQ(vm().console.RowText(1).substr(0, 60),
            "Fatal Error (Win -- Insufficient memory for Screen Copy/Move");
  // The message ends its line, which leaves the cursor on row 2.
  EXPECT_EQ(vm().console.WhereY(), 2);
  EXPECT_EQ(vm().console.total_delay_ms(), 5000u);
}

}  // namespace
