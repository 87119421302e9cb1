// The sysop's status bar: layouts, macros, the text routines, switching
// layouts and the bar's place below the text area.
#include "kit/io/status.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/console/textutil.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/io/input.h"
#include "tests/support/vm_fixture.h"

namespace {

using namespace kit;

// Built on VmTest directly, without the scripted caller of the other suites. The constructor fills
// the fields the bar shows; a test changes the ones it needs and then builds or draws.
class StatusTest : public tvtest::VmTest {
 protected:
  StatusTest() {
    auto& d = DoorInfo;
    // Names and places are given in lower case because the bar capitalises them itself.
    d.UserName = "john smith";
    d.Location = "anytown";
    d.THISNODE = "001";
    d.BaudString = "2400 BAUD,N,8,1";
    d.SecurityLevel = 100;
    d.TimeLeft = 45;
    d.Ansi = true;
    d.ProgramName = "TVTAG  ";
    d.BbsName = "the tessaravolin bbs";
    d.SysopName = "jane doe";
    d.StartDate = "12-22-26";
    d.StartTime = "14:03:10";
    d.StatusPage = 1;
    vm().clock.SetTime(14, 5, 33);
  }
  // Keeps the trailing blanks, unlike IoTest's Row, since the bar has to cover all 80 columns.
  std::string Row(int y) { return vm().console.RowText(y); }
  // Columns 2-79 of a bar row.
  std::string BarText(int y) { return Row(y).substr(1, 78); }
  // A bar row's text as it shows: blanks up to 78 columns.
  static std::string Bar(std::string s) {
    // Pads short rows, but would also cut a longer one without a word.
    s.resize(78, ' ');
    return s;
  }
  // 0x70 is black on light grey. A failed ASSERT leaves only this helper, not the test that called
  // it.
  void ExpectBarColours() {
    for (int y = 24; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) ASSERT_EQ(vm().console.AttrAt(x, y), 0x70) << x << "," << y;
  }
};

TEST_F(StatusTest, TextRoutines) {
  EXPECT_EQ(PadRight("abc", 5), "abc  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcd");
  EXPECT_EQ(PadRight("abc", 0), "");
  EXPECT_EQ(PadLeft("abc", 5), "  abc");
  // Both pad routines cut from the right when the text is too long, so PadLeft also keeps the
  // start.
  EXPECT_EQ(PadLeft("abcdef", 4), "abcd");  // the first n characters, not the last
  EXPECT_EQ(LeftStr("abcdef", 3), "abc");
  EXPECT_EQ(LeftStr("ab", 3), "ab");
  EXPECT_EQ(Replicate(3, '*'), "***");
  EXPECT_EQ(Replicate(0, '*'), "");
  EXPECT_EQ(Replicate(-4, '*'), "");

  // Only blanks separate words, so "Baud,n,8,1" counts as one. Each single blank does: in "a  b"
  // the second word is the empty text between the two, and the result is "a" and one blank.
  EXPECT_EQ(FirstWords("2400 Baud,n,8,1", 1), "2400");
  EXPECT_EQ(FirstWords("one two three", 2), "one two");
  EXPECT_EQ(FirstWords("one two", 5), "one two");
  EXPECT_EQ(FirstWords("single", 1), "single");
  EXPECT_EQ(FirstWords("", 1), "");
  EXPECT_EQ(FirstWords("one two", 0), "");
  EXPECT_EQ(FirstWords("a  b", 2), "a ");  // two blanks: the second word is empty
}

TEST_F(StatusTest, LayoutOneForJohnSmithOfAnytown) {
  BuildStatusTexts();
  DrawStatusLine();
  // Name and location share 50 columns. "John Smith" and "Anytown" take 17 of them, so 33 blanks
  // follow the speed and the row comes to exactly 78.
  EXPECT_EQ(BarText(24),
            "John Smith of Anytown at 2400 Bps  " + std::string(33, ' ') + "[Line 001]");
  EXPECT_EQ(BarText(25), Bar("Security: 100    Time : 45 Min  " + std::string(5, ' ') + "[ANSI]" +
                             std::string(14, ' ') + std::string(15, ' ') + "TVTAG"));
  // RowText counts from 0, so these are screen columns 1 and 80, the blank margins around the 78
  // columns of text.
  EXPECT_EQ(Row(24)[0], ' ');
  EXPECT_EQ(Row(24)[79], ' ');
  EXPECT_EQ(Row(25)[79], ' ');
  ExpectBarColours();
}

TEST_F(StatusTest, LayoutTwoNamesTheBbsAndSysop) {
  BuildStatusTexts();
  // The page is chosen after the build: the texts do not depend on it, and changing layouts needs
  // no new build.
  DoorInfo.StatusPage = 2;
  DrawStatusLine();
  EXPECT_EQ(BarText(24), Bar("BBS Name:   The Tessaravolin Bbs"));
  EXPECT_EQ(BarText(25), Bar("Sysop Name: Jane Doe"));
}

TEST_F(StatusTest, LongNameAndLocationGetNoBlanksBeforeTheLine) {
  struct Case {
    const char* name;
    const char* location;
    std::string upper;  // cut at 78
  };
  const Case cases[] = {
      // 50 characters together: no blanks either.
      {"abcdefghij klmnopqrstu", "vwxyzabcde fghijklmnopqrstuv",
       "Abcdefghij Klmnopqrstu of Vwxyzabcde Fghijklmnopqrstuv at 2400 Bps  [Line 001]"},
      // 51 together: the row reaches 79 characters and loses the last.
      {"bartholomew jones-smithington", "saint petersburg beach",
       "Bartholomew Jones-Smithington of Saint Petersburg Beach at 2400 Bps  [Line 001"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DoorInfo.UserName = k.name;
    DoorInfo.Location = k.location;
    // The name and location go into the text here, so it has to be built again after they change.
    BuildStatusTexts();
    DrawStatusLine();
    // Checks the expected text itself, so that a miscounted case is not taken for a fault of the
    // bar.
    ASSERT_EQ(k.upper.size(), 78u);
    EXPECT_EQ(BarText(24), k.upper);
  }
}

// Each macro fills a fixed width, whatever its value: 8 for ~R, 5 for ~S and ~C, 6 for ~A, 10 for
// ~B. The "|" in the rows marks where the field ends. "12345 Min" has 9 characters and loses the
// "n"; "-123 Min" has 8 and fits without a blank.
TEST_F(StatusTest, MacroFieldsAndTheirWidths) {
  struct Case {
    std::int16_t time_left;
    std::uint16_t security;
    const char* baud;
    bool ansi;
    const char* row;
    const char* want;
  };
  const Case cases[] = {
      {100, 100, "2400", true, "~R|", "100 Min |"},
      {-1, 100, "2400", true, "~R|", "-1 Min  |"},
      {12345, 100, "2400", true, "~R|", "12345 Mi|"},  // cut at 8
      {-123, 100, "2400", true, "~R|", "-123 Min|"},
      {45, 7, "2400", true, "~S|", "7    |"},
      {45, 65535, "2400", true, "~S|", "65535|"},
      {45, 7, "", true, "~C|", "14:05|"},
      {45, 7, "", true, "~A|", "[ANSI]|"},
      {45, 7, "", false, "~A|", "      |"},
      {45, 7, "115200 BAUD,N,8,1", true, "~B|", "115200 Bps|"},
      {45, 7, "9600", true, "~B|", "9600 Bps  |"},
      {45, 7, "", true, "~B|", " Bps      |"},
      {45, 7, "LOCAL", true, "~B|", "Local Bps |"},
      {45, 7, "2400", true, "~X~R", "?X45 Min  "},  // the tilde-X example
      {45, 7, "2400", true, "a~", "a?"},
      {45, 7, "2400", true, "~r~s~~", "?r?s??"},  // case-sensitive
      {45, 7, "2400", true, "~S~R~C", "7    45 Min  14:05"},
      // A tilde from the speed text: the one at the macro's place becomes
      // "?", the later one is read as a macro in its turn.
      {45, 7, "~S~", true, "~B", "?s? Bps   "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row);
    DoorInfo.TimeLeft = k.time_left;
    DoorInfo.SecurityLevel = k.security;
    DoorInfo.BaudString = k.baud;
    DoorInfo.Ansi = k.ansi;
    EXPECT_EQ(ExpandStatusMacros(k.row).view(), k.want);
  }
}

TEST_F(StatusTest, ExpandedRowsAreCutAtSeventyEight) {
  // The row is 78 long already. ~R grows from 2 to 8 characters and pushes ~S past the edge, where
  // it is cut off before its turn comes.
  std::string row(74, 'x');
  row += "~R~S";
  EXPECT_EQ(ExpandStatusMacros(row).view(), std::string(74, 'x') + "45 M");
  // A full row of macros ends, cut at each step.
  EXPECT_EQ(ExpandStatusMacros(std::string(78, '~')).view(), std::string(78, '?'));
  std::string many;
  // 39 macros also make 78 characters, but each becomes 8, so nine whole fields and "45 Min" of
  // the tenth remain.
  for (int i = 0; i < 39; ++i) many += "~R";
  std::string want;
  while (want.size() < 78) want += "45 Min  ";
  EXPECT_EQ(ExpandStatusMacros(many).view(), want.substr(0, 78));
}

// No BuildStatusTexts here: this layout is put together when it is drawn. The second draw
// therefore picks up the new clock, minutes, flags and snoop state by itself. The start time is
// shown without its seconds.
TEST_F(StatusTest, LayoutThreeShowsTheCurrentState) {
  DoorInfo.StatusPage = 3;
  DrawStatusLine();
  EXPECT_EQ(BarText(24),
            Bar("Program started on: 12-22-26 at 14:03   Current Time : 14:05   45 Min   Left"));
  EXPECT_EQ(BarText(25),
            Bar("Flags:  A:[        ]  B:[        ]  C:[        ]  D:[        ]   [Snoop OFF]"));

  DoorInfo.Snoop = true;
  DoorInfo.ReadExitInfo = true;
  DoorInfo.FlagsA = "X-X-----";
  DoorInfo.FlagsB = "--------";
  DoorInfo.FlagsC = "XXXXXXXX";
  DoorInfo.FlagsD = "-------X";
  vm().clock.SetTime(9, 7, 0);
  DoorInfo.TimeLeft = 3;
  DrawStatusLine();
  EXPECT_EQ(BarText(24),
            Bar("Program started on: 12-22-26 at 14:03   Current Time : 09:07   3 Min    Left"));
  EXPECT_EQ(BarText(25),
            Bar("Flags:  A:[X-X-----]  B:[--------]  C:[XXXXXXXX]  D:[-------X]   [Snoop ON]"));
}

TEST_F(StatusTest, AnEmptyLayoutShowsABlankBar) {
  // One character short of the full screen, so that the last cell does not scroll it.
  vm().console.Write(std::string(80 * 25 - 1, '#'));
  // Takes the cursor off the bar's rows; left there, drawing would scroll the text area and row 23
  // would no longer be full.
  vm().console.GotoXY(5, 5);
  // The page is set directly, so even 0, which SelectStatusLine refuses, reaches the drawing and
  // gives a blank bar.
  for (std::uint8_t page : {4, 9, 0}) {
    DoorInfo.StatusPage = page;
    DrawStatusLine();
    EXPECT_EQ(Row(24), std::string(80, ' '));
    EXPECT_EQ(Row(25), std::string(80, ' '));
    ExpectBarColours();
  }
  EXPECT_EQ(Row(23), std::string(80, '#'));
}

TEST_F(StatusTest, DrawingKeepsTheCursorAndColour) {
  BuildStatusTexts();
  vm().console.GotoXY(17, 9);
  vm().console.SetTextAttr(0x1E);
  DrawStatusLine();
  EXPECT_EQ(vm().console.WhereX(), 17);
  EXPECT_EQ(vm().console.WhereY(), 9);
  EXPECT_EQ(vm().console.TextAttr(), 0x1E);
}

TEST_F(StatusTest, F10ThenF3) {
  BuildStatusTexts();
  SelectStatusLine(1);
  EXPECT_TRUE(DoorInfo.StatusLine);
  EXPECT_EQ(BarText(24).substr(0, 10), "John Smith");

  vm().console.GotoXY(8, 12);
  vm().console.SetTextAttr(0x1E);
  // Ten switches the bar off but is still stored as the page. The two rows are blanked in the
  // colour in use, 0x1E here, not in the bar's own.
  SelectStatusLine(10);
  EXPECT_FALSE(DoorInfo.StatusLine);
  EXPECT_EQ(DoorInfo.StatusPage, 10);
  for (int y = 24; y <= 25; ++y) {
    EXPECT_EQ(Row(y), std::string(80, ' '));
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(vm().console.AttrAt(x, y), 0x1E);
  }
  EXPECT_EQ(vm().console.WhereX(), 8);
  EXPECT_EQ(vm().console.WhereY(), 12);

  SelectStatusLine(3);
  EXPECT_TRUE(DoorInfo.StatusLine);
  EXPECT_EQ(DoorInfo.StatusPage, 3);
  EXPECT_EQ(BarText(24).substr(0, 19), "Program started on:");
  ExpectBarColours();
}

// The refused numbers are the neighbours of the range, 0 and 11, and the largest byte. The 0x07
// shows that the row was not even blanked in another colour.
TEST_F(StatusTest, SelectOutsideOneToTenDoesNothing) {
  DoorInfo.StatusPage = 2;
  for (std::uint8_t n : {0, 11, 255}) {
    SelectStatusLine(n);
    EXPECT_FALSE(DoorInfo.StatusLine);
    EXPECT_EQ(DoorInfo.StatusPage, 2);
    EXPECT_EQ(Row(24), std::string(80, ' '));
    EXPECT_EQ(vm().console.AttrAt(1, 24), 0x07);
  }
}

TEST_F(StatusTest, AltDWhileTheBarIsOffDrawsItOnce) {
  BuildStatusTexts();
  DoorInfo.StatusLine = false;
  // Drawing does not ask whether StatusLine is on, and does not turn it on either.
  DrawStatusLine();  // what the Alt-D key does
  EXPECT_FALSE(DoorInfo.StatusLine);
  EXPECT_EQ(BarText(24).substr(0, 10), "John Smith");
  ExpectBarColours();
}

TEST_F(StatusTest, CursorOnTheLastRowScrollsTheTextAreaUp) {
  auto& c = vm().console;
  for (int y = 1; y <= 23; ++y) {
    c.GotoXY(1, y);
    c.Write("line " + std::to_string(y));
  }
  c.GotoXY(6, 25);
  DoorInfo.StatusLine = true;
  BuildStatusTexts();
  DrawStatusLine();
  EXPECT_EQ(c.WhereY(), 23);
  EXPECT_EQ(c.WhereX(), 6);
  EXPECT_EQ(Row(1).substr(0, 6), "line 2");
  EXPECT_EQ(Row(22).substr(0, 7), "line 23");
  EXPECT_EQ(Row(23), std::string(80, ' '));
  EXPECT_EQ(BarText(24).substr(0, 10), "John Smith");
}

// A screen nobody sees gets no bar, and the checks that come with the
// drawing are made all the same.
TEST_F(StatusTest, ABarNobodySeesIsNotDrawnButItsChecksAreMade) {
  BuildStatusTexts();
  vm().console.set_terminal(false);
  // Together with the file below, these four settings are what the message check needs before it
  // reports a waiting message.
  DoorInfo.RA200 = true;
  DoorInfo.MultiNode = true;
  DoorInfo.OnlineMessageFileName = "NODE1.RA";
  DoorInfo.CheckOnlineMessages = true;
  vm().WriteFile("NODE/NODE1.RA", "hello");
  DrawStatusLine();
  EXPECT_TRUE(DoorInfo.OnlineMessageWaiting);
  for (int x = 1; x <= 80; ++x) ASSERT_EQ(vm().console.AttrAt(x, 24), 0x07) << x;
  g_input.CheckRaxit = true;
  vm().WriteFile("NODE/RAXIT0.SEM", "");
  // A semaphore ends the program from inside the draw, so the call runs under RunProgram, which
  // hands back the exit code. Node 001 looks for RAXIT0.SEM.
  EXPECT_EQ(RunProgram([] { DrawStatusLine(); }), kExitRaxit);
}

TEST_F(StatusTest, SemaphoreChecksComeBeforeTheDrawing) {
  BuildStatusTexts();
  DoorInfo.RA200 = true;
  DoorInfo.MultiNode = true;
  DoorInfo.OnlineMessageFileName = "NODE1.RA";
  vm().WriteFile("NODE/NODE1.RA", "hello");
  // The message file is already there; only CheckOnlineMessages is missing, so this draw leaves
  // the flag alone.
  DrawStatusLine();
  EXPECT_FALSE(DoorInfo.OnlineMessageWaiting);  // not asked for
  DoorInfo.CheckOnlineMessages = true;
  DrawStatusLine();
  EXPECT_TRUE(DoorInfo.OnlineMessageWaiting);

  // Wipes the bar that the two draws above left, otherwise the last check would find their 0x70
  // and not show that the third drew nothing.
  vm().console.ResetScreen();
  g_input.CheckRaxit = true;
  vm().WriteFile("NODE/RAXIT0.SEM", "");
  EXPECT_EQ(RunProgram([] { DrawStatusLine(); }), kExitRaxit);
  EXPECT_EQ(vm().console.AttrAt(1, 24), 0x07);  // the run ended before the bar was drawn
}

}  // namespace
