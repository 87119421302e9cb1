// The local ANSI interpreter against the virtual console: colours, cursor
// moves, clears, and saving and restoring the cursor.
#include "kit/console/ansi.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/support/vm_fixture.h"

namespace {

using namespace kit;

// Feeds ANSI sequences, written without their escape character, to AnsiInterpret and reads the
// effect back from the virtual console: attribute, cursor position and cell contents. The fixture
// resets the interpreter's colour state for each test, and its small helpers place the cursor, run
// sequences in order and return the result. Colour state lives in two places, the interpreter's
// own g_ansi fields and the console's current attribute, so tests that depend on a known colour
// set both. Most tests are tables of cases run through one loop.
class AnsiTest : public tvtest::VmTest {
 protected:
  AnsiTest() { AnsiStartup(); }
  std::uint8_t Attr() { return vm().console.TextAttr(); }
  // Runs the sequences in order and returns the console's attribute.
  std::uint8_t After(std::initializer_list<const char*> seqs) {
    for (const char* s : seqs) AnsiInterpret(s);
    return Attr();
  }
  void Cursor(int x, int y) { vm().console.GotoXY(x, y); }
  std::pair<int, int> Where() { return {vm().console.WhereX(), vm().console.WhereY()}; }
};

// At most two characters count, so "100" gives 10. A text that starts with a separator or a letter
// gives 0, while a leading blank is skipped.
TEST_F(AnsiTest, AnsiNumberReadsTheFirstTwoCharacters) {
  EXPECT_EQ(AnsiNumber("33"), 33);
  EXPECT_EQ(AnsiNumber("1;"), 1);
  EXPECT_EQ(AnsiNumber("5m"), 5);
  EXPECT_EQ(AnsiNumber(";5"), 0);
  EXPECT_EQ(AnsiNumber("m"), 0);
  EXPECT_EQ(AnsiNumber(""), 0);
  EXPECT_EQ(AnsiNumber(" 7"), 7);
  EXPECT_EQ(AnsiNumber("100"), 10);
}

TEST_F(AnsiTest, ColourSequences) {
  struct Case {
    std::initializer_list<const char*> seqs;
    std::uint8_t attr;
  };
  // The attribute holds the foreground in bits 0-2, bold in bit 3, the background in bits 4-6 and
  // blink in bit 7. ANSI and the PC number colours differently: 34 is blue, which is 1 here, and
  // 42 is green, which is 2. Blinking blue on green is therefore 0x80 + 0x20 + 0x01 = 0xA1.
  const Case cases[] = {
      {{"[1;31;44m", "[m"}, 0x07},  // reset: grey on black, bold and blink off
      {{"[1;31;44m", "[0m"}, 0x07}, {{"[0;1;33;40m"}, 0x0E},  // yellow on black
      {{"[0m", "[1;31m"}, 0x0C},                              // bold first
      {{"[0m", "[31;1m"}, 0x0C},                              // bold after: the same light red
      {{"[0;44m", "[1;31m"}, 0x1C},                           // keeps the previous background
      {{"[0;42m", "[5;34m"}, 0xA1},                           // blinking blue on green
      {{"[0;1;36m", "[44m"}, 0x1B},                           // background only: the rest stays
      {{"[0;32m", "[7m"}, 0x02},  // reverse, underline, concealed: nothing
      {{"[0;32m", "[4m"}, 0x02},    {{"[0;32m", "[8m"}, 0x02},
      {{"[0;32m", "[100m"}, 0x02},  // read as 10: no effect
      {{"[0;1;5;37;41m"}, 0xCF},    // bright white blinking on red
      {{"[0;5m", "[36m"}, 0x83},    // blink stays on for later colours
  };
  for (const Case& k : cases) {
    // The last sequence names the row in a failure message, so each row needs at least one
    // sequence.
    SCOPED_TRACE(*(k.seqs.end() - 1));
    // Bold and blink are remembered between sequences, so without this a row would inherit them
    // from the row before.
    AnsiStartup();
    vm().console.SetTextAttr(0x07);
    EXPECT_EQ(After(k.seqs), k.attr);
  }
}

// In the first text nine zeros come before the 34, which makes it the tenth field and the last one
// to count. In the second the bold and the yellow both come too late, and the resets leave 0x07.
TEST_F(AnsiTest, ColourFieldsBeyondTheTenthAreIgnored) {
  EXPECT_EQ(After({"[0;0;0;0;0;0;0;0;0;34;31m"}), 0x01);  // the 31 is the eleventh
  EXPECT_EQ(After({"[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;33m"}), 0x07);
  EXPECT_EQ(After({"[0;0;0;0;0;0;0;0;1;33m"}), 0x0E);  // exactly ten
}

TEST_F(AnsiTest, CursorUpDownLeftRight) {
  struct Case {
    int x, y;
    const char* seq;
    int want_x, want_y;
  };
  // A move that would leave the screen is dropped whole, not cut short at the edge: from row 5,
  // "[3A" reaches row 2 but "[5A" would reach row 0 and moves nothing. A missing number means 1,
  // while a written 0 means no move.
  const Case cases[] = {
      {10, 5, "[3A", 10, 2},  {10, 5, "[5A", 10, 5},   {10, 5, "[9A", 10, 5},
      {10, 5, "[A", 10, 4},   {10, 5, "[0A", 10, 5},   {10, 5, "[4B", 10, 9},
      {10, 5, "[B", 10, 6},   {10, 24, "[2B", 10, 24}, {10, 5, "[20C", 30, 5},
      {75, 5, "[6C", 75, 5},  {75, 5, "[5C", 80, 5},   {10, 5, "[9D", 1, 5},
      {10, 5, "[10D", 10, 5}, {10, 5, "[D", 9, 5},     {10, 5, "[99B", 10, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seq);
    Cursor(k.x, k.y);
    AnsiInterpret(k.seq);
    EXPECT_EQ(Where(), std::make_pair(k.want_x, k.want_y));
  }
}

TEST_F(AnsiTest, CursorPosition) {
  struct Case {
    const char* seq;
    int want_x, want_y;
  };
  // The sequence gives the row first and the column second, so "[10;20H" ends at x 20, y 10. A
  // missing row, or a column left out together with its semicolon, counts as 1, but "[5;H" is
  // refused like the positions off the screen.
  const Case cases[] = {
      {"[H", 1, 1},        {"[15H", 1, 15},   {"[10;20H", 20, 10}, {"[;20H", 20, 1},
      {"[10;20f", 20, 10}, {"[0;0H", 33, 7},  {"[5;0H", 33, 7},    {"[5;H", 33, 7},
      {"[30;5H", 33, 7},   {"[5;81H", 33, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seq);
    // A start that no accepted row ends on, so an ignored sequence can be told from one that
    // moved.
    Cursor(33, 7);
    AnsiInterpret(k.seq);
    EXPECT_EQ(Where(), std::make_pair(k.want_x, k.want_y));
  }
}

TEST_F(AnsiTest, ClearScreenAndLineInTheCurrentColour) {
  auto& c = vm().console;
  // The parameter makes no difference: each form clears the whole screen and homes the cursor.
  for (const char* seq : {"[J", "[0J", "[1J", "[2J"}) {
    SCOPED_TRACE(seq);
    c.Write("junk");
    Cursor(40, 12);
    AnsiInterpret("[0;1;33;44m");
    AnsiInterpret(seq);
    EXPECT_EQ(Where(), std::make_pair(1, 1));
    EXPECT_EQ(c.RowText(1), std::string(80, ' '));
    EXPECT_EQ(c.AttrAt(1, 1), 0x1E);
    EXPECT_EQ(c.AttrAt(80, 25), 0x1E);
  }

  // The text below starts at column 1 of row 1 because the last clear left the cursor there.
  AnsiInterpret("[0m");
  c.Write("0123456789");
  Cursor(5, 1);
  // Only the background changes, so the grey foreground stays and the colour becomes 0x27, which
  // the erased cells must take.
  AnsiInterpret("[42m");
  AnsiInterpret("[K");
  EXPECT_EQ(c.RowText(1).substr(0, 10), "0123      ");
  EXPECT_EQ(c.AttrAt(5, 1), 0x27);
  EXPECT_EQ(c.AttrAt(80, 1), 0x27);
  EXPECT_EQ(c.AttrAt(4, 1), 0x07);
  EXPECT_EQ(Where(), std::make_pair(5, 1));
}

TEST_F(AnsiTest, SaveAndRestoreTheCursor) {
  auto& c = vm().console;
  AnsiInterpret("[u");  // nothing saved yet: the top left
  EXPECT_EQ(Where(), std::make_pair(1, 1));

  Cursor(12, 8);
  AnsiInterpret("[s");
  // Text, a jump, a clear and a colour change all come between save and restore, to show that none
  // of them disturbs the saved position.
  c.Write("some text\r\n");
  AnsiInterpret("[20;70H");
  AnsiInterpret("[2J");
  AnsiInterpret("[1;32m");
  AnsiInterpret("[u");
  EXPECT_EQ(Where(), std::make_pair(12, 8));

  Cursor(3, 4);
  AnsiInterpret("[s");  // a second save replaces the first
  Cursor(50, 20);
  AnsiInterpret("[u");
  EXPECT_EQ(Where(), std::make_pair(3, 4));
}

TEST_F(AnsiTest, AnUnknownFinalLetterChangesNothing) {
  auto& c = vm().console;
  Cursor(9, 9);
  c.SetTextAttr(0x1F);
  // Final letters are case sensitive: "[2j", "[1;31M" and "[3a" do nothing although J, m and A are
  // known. The list also has texts with no final letter, down to the empty one.
  for (const char* seq : {"[2j", "[31x", "[5", "[", "", "[1;31M", "[3a"}) {
    AnsiInterpret(seq);
    EXPECT_EQ(Where(), std::make_pair(9, 9)) << seq;
    EXPECT_EQ(Attr(), 0x1F) << seq;
  }
}

TEST_F(AnsiTest, StartupClearsTheColourState) {
  AnsiInterpret("[1;5;31;44m");
  Cursor(5, 6);
  AnsiInterpret("[s");
  AnsiStartup();
  EXPECT_FALSE(g_ansi.AnsiBold);
  EXPECT_FALSE(g_ansi.AnsiBlink);
  EXPECT_EQ(g_ansi.AnsiForeground, 0);
  EXPECT_EQ(g_ansi.AnsiBackground, 0);
  // The console's attribute is set by hand, so extra bits could come only from the interpreter's
  // state: leftover bold and blink would give 0x8A.
  vm().console.SetTextAttr(0x07);
  EXPECT_EQ(After({"[32m"}), 0x02);  // neither bold nor blink carried over
}

}  // namespace
