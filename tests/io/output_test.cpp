// Text output: the exact bytes the caller receives for prints, line ends,
// inline colour codes, cursor moves and clear screen, and what the local
// console shows.
#include "kit/io/output.h"

#include <vector>

#include "kit/console/ansi.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "tests/io/io_fixture.h"

namespace {

using iotest::IoTest;
using iotest::Sgr;
using Trace = std::vector<std::string>;

// Runs on IoTest as it stands: a test starts with a remote ANSI caller and Snoop on, and changes
// only the settings it is about.
class OutputTest : public IoTest {};

// Without blink the sequence is 0, then 1 for a bright colour or 0, then the two colours; with
// blink it is the bright flag, then 5. Colour 14 is 8 + 6, which gives 1 and 33, and background 1
// gives 44, because DOS and ANSI swap the numbers of red and blue.
TEST_F(OutputTest, ColourSequences) {
  struct Case {
    std::uint8_t back, fore, blink;
    const char* params;
  } cases[] = {
      {1, 14, 0, "0;1;33;44"}, {0, 7, 0, "0;0;37;40"}, {0, 12, 1, "1;5;31;40"},
      {4, 3, 1, "0;5;36;41"},  {9, 2, 0, "0;0;32;44"},  // background 9 is blue again
      {7, 0, 2, "0;0;30;47"},                           // only 1 means blink
  };
  for (const Case& c : cases)
    EXPECT_EQ(kit::ColorSequence(c.back, c.fore, c.blink).str(), Sgr(c.params))
        << int(c.back) << "," << int(c.fore) << "," << int(c.blink);
}

// Without ANSI the colour reaches the console alone, as numbers: whatever
// the interpreter's state, the same as interpreting the sequence itself.
TEST_F(OutputTest, ColourForTheConsoleAloneIsWhatItsSequenceWouldDo) {
  kit::DoorInfo.Ansi = false;
  // A bright blinking sequence such as 1;5;31;40 has no leading 0 to reset the attributes, so its
  // effect can depend on what was set before. The default state alone would not show that, hence
  // two more.
  const kit::AnsiState starts[] = {{}, {13, 2, true, true, 1, 1}, {21, 5, false, true, 1, 1}};
  for (const kit::AnsiState& start : starts) {
    // The ranges run past the eight backgrounds and the one blink value on purpose: both routes
    // have to fold background 9 to 1 and take blink 2 as none.
    for (int back = 0; back < 16; ++back) {
      for (int fore = 0; fore < 16; ++fore) {
        for (int blink = 0; blink < 3; ++blink) {
          const auto b = static_cast<std::uint8_t>(back), f = static_cast<std::uint8_t>(fore),
                     k = static_cast<std::uint8_t>(blink);
          // Both routes start from the same interpreter state and attribute, otherwise something
          // left by the first could hide a difference in the second.
          kit::g_ansi = start;
          vm().console.SetTextAttr(0x5A);
          // The interpreter gets the sequence from its "[" on; substr(1) takes off the ESC.
          kit::AnsiInterpret(kit::ColorSequence(b, f, k).view().substr(1));
          // Saved here because g_ansi is set back to the start before the second route runs.
          const kit::AnsiState want = kit::g_ansi;
          const std::uint8_t attr = vm().console.TextAttr();
          kit::g_ansi = start;
          vm().console.SetTextAttr(0x5A);
          kit::DoorSetColor(b, f, k);
          EXPECT_EQ(vm().console.TextAttr(), attr) << back << "," << fore << "," << blink;
          EXPECT_TRUE(kit::g_ansi == want) << back << "," << fore << "," << blink;
        }
      }
    }
  }
  EXPECT_EQ(caller(), "");
}

TEST_F(OutputTest, PrintSendsColourThenTextAsBlocks) {
  kit::DoorPrint(1, 14, 0, "Hi");
  EXPECT_EQ(caller(), Sgr("0;1;33;44") + "Hi");
  // Two block writes (AH=19h), one for the colour and one for the text. The sequence is ESC, "[",
  // nine characters and "m", so CX is 12, or 000Ch; "Hi" makes 2.
  EXPECT_EQ(vm().fossil.TraceWithoutStatus(), (Trace{
                                                  "INT14 AH=19 CX=000C DX=0000 -> AX=000C",
                                                  "INT14 AH=19 CX=0002 DX=0000 -> AX=0002",
                                              }));
  EXPECT_EQ(Row(1), "Hi");
  EXPECT_EQ(vm().console.AttrAt(1, 1), 0x1E);  // yellow on blue
}

TEST_F(OutputTest, PlainModeSendsNoSequenceButConsoleStillColours) {
  kit::DoorInfo.Ansi = false;
  kit::DoorPrint(1, 14, 0, "Hi");
  EXPECT_EQ(caller(), "Hi");
  EXPECT_EQ(Row(1), "Hi");
  EXPECT_EQ(vm().console.AttrAt(2, 1), 0x1E);
}

// The line end travels between two extra sequences: black on black before CR LF, the print's own
// colour after it. Only the bytes change colour; CurrentFore still holds 7 afterwards.
TEST_F(OutputTest, PrintLnEndsLineInBlackAndGivesColourBack) {
  kit::DoorPrintLn(0, 7, 0, "x");
  EXPECT_EQ(caller(), Sgr("0;0;37;40") + "x" + Sgr("0;0;30;40") + "\r\n" + Sgr("0;0;37;40"));
  EXPECT_EQ(kit::g_output.CurrentFore, 7);
  EXPECT_EQ(vm().console.WhereY(), 2);
  EXPECT_EQ(vm().console.WhereX(), 1);

  ForgetCaller();
  kit::DoorInfo.Ansi = false;
  kit::DoorPrintLn(0, 7, 0, "x");
  EXPECT_EQ(caller(), "x\r\n");
}

// Other tests use such an empty print to set the current colour before they look at the bytes of
// another call.
TEST_F(OutputTest, EmptyTextStillSendsTheColour) {
  kit::DoorPrint(0, 10, 0, "");
  EXPECT_EQ(caller(), Sgr("0;1;32;40"));
}

// A code is Ctrl-K, "[", a background digit and a foreground digit, both upper-case hex. A
// background of 8 or more means blink: 9E is blinking yellow on blue. Once "[" has been seen the
// code is swallowed even if a digit is bad or missing, so the caller never sees half of one.
TEST_F(OutputTest, InlineColourCodes) {
  struct Case {
    const char* text;
    std::string ansi, plain;
  } cases[] = {
      {"a\x0B[1Fb", "a" + Sgr("0;1;37;44") + "b", "ab"},
      {"\x0B[9E!", Sgr("1;5;33;44") + "!", "!"},
      {"\x0B[07x\x0B[4Cy", Sgr("0;0;37;40") + "x" + Sgr("0;1;31;41") + "y", "xy"},
      {"a\x0B!", "a\x0B!", "a\x0B!"},  // Ctrl-K without "[" stays
      {"a\x0B[1Gb", "ab", "ab"},       // not a hex digit: no colour
      {"a\x0B[1fb", "ab", "ab"},       // lower case is no hex digit either
      {"ab\x0B[1", "ab", "ab"},        // cut off at the end
      {"ab\x0B[", "ab", "ab"},
  };
  for (const Case& c : cases) {
    for (bool ansi : {true, false}) {
      ForgetCaller();
      kit::DoorInfo.Ansi = ansi;
      kit::DoorPrint(0, 7, 0, c.text);
      // The print's own colour comes ahead of the text, and only in ANSI mode.
      const std::string lead = ansi ? Sgr("0;0;37;40") : "";
      EXPECT_EQ(caller(), lead + (ansi ? c.ansi : c.plain)) << c.text << " ansi=" << ansi;
    }
  }
}

// The current colours stay those passed to DoorPrint, 7 on 0, although the last thing sent was 15
// on 1.
TEST_F(OutputTest, InlineCodeChangesOnlyWhatIsSent) {
  kit::DoorPrint(0, 7, 0, "\x0B[1Fz");
  EXPECT_EQ(kit::g_output.CurrentBack, 0);
  EXPECT_EQ(kit::g_output.CurrentFore, 7);
  EXPECT_EQ(vm().console.AttrAt(1, 1), 0x1F);  // the console follows the code
}

TEST_F(OutputTest, GotoXYOnlyInAnsiAndWithinTheScreen) {
  // Makes cyan on black the current colour, which DoorGotoXY then sends ahead of the move.
  kit::DoorPrint(0, 3, 0, "");
  ForgetCaller();
  // The row comes first here, as in the ANSI sequence, while the console's own GotoXY takes the
  // column first.
  kit::DoorGotoXY(5, 10);
  EXPECT_EQ(caller(), Sgr("0;0;36;40") + "\x1B[5;10H");
  EXPECT_EQ(vm().console.WhereY(), 5);
  EXPECT_EQ(vm().console.WhereX(), 10);

  ForgetCaller();
  // Zero is not refused or raised to 1; the check is on the upper bounds only.
  kit::DoorGotoXY(0, 0);
  EXPECT_EQ(caller(), Sgr("0;0;36;40") + "\x1B[0;0H");

  ForgetCaller();
  // Row 26 and column 81 are just past the 25 by 80 screen: the whole call is dropped, its colour
  // included.
  kit::DoorGotoXY(26, 1);
  kit::DoorGotoXY(1, 81);
  kit::DoorInfo.Ansi = false;
  kit::DoorGotoXY(2, 2);
  EXPECT_EQ(caller(), "");
}

TEST_F(OutputTest, ClearScreenWithoutStatusLine) {
  // Written straight to the console, so the caller's bytes hold only what the clear sends.
  vm().console.Write("junk");
  kit::DoorClearScreen();
  EXPECT_EQ(caller(), Sgr("0;1;37;40") + "\x1B[2J\x1B[H");
  EXPECT_EQ(Row(1), "");

  ForgetCaller();
  vm().console.Write("junk");
  kit::DoorInfo.Ansi = false;
  kit::DoorClearScreen();
  EXPECT_EQ(caller(), "\x0C");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(vm().console.TextAttr(), 0x07);
}

TEST_F(OutputTest, ClearScreenWithStatusLineKeepsRows24And25) {
  auto& con = vm().console;
  // Every row is marked, so that the test shows where the clearing stops: after row 23.
  for (int y = 1; y <= 25; ++y) {
    con.GotoXY(1, static_cast<std::uint8_t>(y));
    con.Write("row " + std::to_string(y));
  }
  kit::DoorInfo.StatusLine = true;
  kit::DoorClearScreen();
  EXPECT_EQ(caller(), "\x0C");  // a form feed also in ANSI mode
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(Row(y), "") << y;
  EXPECT_EQ(Row(24), "row 24");
  EXPECT_EQ(Row(25), "row 25");
  EXPECT_EQ(con.WhereX(), 1);
  EXPECT_EQ(con.WhereY(), 1);
}

TEST_F(OutputTest, SnoopOffHidesPrintsButNotBackspace) {
  kit::DoorInfo.Snoop = false;
  kit::DoorPrint(0, 7, 0, "secret");
  kit::DoorNewLine();
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(vm().console.WhereY(), 1);
  EXPECT_EQ(caller(), Sgr("0;0;37;40") + "secret\r\n");

  // Three steps show in the result: back onto the "b" in column 2, "_" over it, and back again to
  // column 2.
  vm().console.Write("ab");
  kit::DoorBackspace('_');
  EXPECT_EQ(Row(1), "a_");
  EXPECT_EQ(vm().console.WhereX(), 2);
}

// With a screen nobody sees, every kind of output reaches the caller as
// it would, and the console is spared all of its drawing: no cell, no
// cursor move, no colour.
TEST_F(OutputTest, AScreenNobodySeesIsNotDrawnAndTheCallerGetsTheSame) {
  // The same script runs twice, on a screen that is shown and on one that is not, in all four
  // mixes of ANSI and status line. The caller's bytes must match.
  auto& con = vm().console;
  const auto call = [&](bool shown) {
    ForgetCaller();
    con.ResetScreen();
    con.set_terminal(shown);
    // Without this reset and the next, the second run would start with the colours and interpreter
    // state the first one left.
    kit::ResetOutputState();
    kit::g_ansi = {};
    for (bool status_line : {false, true}) {
      for (bool ansi : {true, false}) {
        kit::DoorInfo.Ansi = ansi;
        kit::DoorInfo.StatusLine = status_line;
        kit::DoorPrint(1, 14, 0, "plain \x0B[1Finline\x1B[2;3Hmoved");
        kit::DoorPrintLn(0, 12, 1, "line");
        kit::DoorNewLine();
        kit::DoorEchoTyped("typed\x07");
        kit::DoorBackspace(' ');
        kit::DoorSetColor(4, 3, 0);
        kit::DoorLocalPrintLn(0, 10, 0, "local");
        // Below the text rows (where only drawing brings it) a line end scrolls.
        if (shown && status_line && !ansi) con.GotoXY(1, 25);
        kit::DoorPrintLn(0, 7, 0, "bottom");
        kit::DoorClearScreen();
        kit::DoorPrint(0, 7, 0, "after");
      }
    }
    // The lambda returns a copy, not a reference, so the first result survives the ForgetCaller of
    // the second run.
    return caller();
  };
  const std::string seen = call(true);
  // Shows that the first run did draw; otherwise the empty rows below would prove nothing.
  EXPECT_NE(Row(1), "");
  const std::string unseen = call(false);
  EXPECT_EQ(unseen, seen);
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(Row(y), "") << y;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(con.AttrAt(x, y), 0x07) << x << "," << y;
  EXPECT_EQ(con.WhereX(), 1);
  EXPECT_EQ(con.WhereY(), 1);
  EXPECT_EQ(con.TextAttr(), 0x07);
  EXPECT_EQ(con.bells(), 0);
}

// With a remote caller and Snoop off the same call leaves the cursor on row 1; in local mode the
// console is the only screen there is.
TEST_F(OutputTest, LocalModeNewLineReachesConsoleEvenWithoutSnoop) {
  kit::DoorInfo.LocalMode = true;
  kit::DoorInfo.Snoop = false;
  kit::DoorNewLine();
  EXPECT_EQ(vm().console.WhereY(), 2);
}

TEST_F(OutputTest, BackspaceErasesOnBothSides) {
  kit::DoorPrint(0, 7, 0, "ab");
  ForgetCaller();
  kit::DoorBackspace(' ');
  EXPECT_EQ(caller(), "\b \b");
  EXPECT_EQ(Row(1), "a");
  EXPECT_EQ(vm().console.WhereX(), 2);
}

TEST_F(OutputTest, LocalModeSendsNothingToTheDriver) {
  kit::DoorInfo.LocalMode = true;
  // A key waits at the driver and the key check is on, yet local mode may not even ask for it: one
  // status call would fail the test.
  vm().fossil.Type("s");
  kit::g_output.OutputKeyCheck = true;
  kit::DoorPrintLn(1, 14, 0, "local");
  kit::DoorBackspace(' ');
  kit::DoorClearScreen();
  kit::DoorInfo.Ansi = false;
  kit::DoorClearScreen();
  EXPECT_TRUE(vm().fossil.calls.empty());
}

TEST_F(OutputTest, LocalPrintGoesToConsoleOnly) {
  kit::DoorInfo.Ansi = false;
  kit::DoorLocalPrintLn(0, 12, 0, "notice");
  EXPECT_EQ(caller(), "");
  EXPECT_EQ(Row(1), "notice");
  EXPECT_EQ(vm().console.AttrAt(1, 1), 0x0C);
  EXPECT_EQ(vm().console.WhereY(), 2);
  EXPECT_EQ(kit::g_output.CurrentFore, 15);  // the current colours stay
}

TEST_F(OutputTest, EscapeSequencesInTextGoToTheInterpreter) {
  // The move leaves columns 3 and 4 blank and puts "c" in column 5, so the cursor ends in column
  // 6; the unfinished sequence adds nothing to that.
  kit::DoorPrint(0, 7, 0, "ab\x1B[1;5Hc\x1B[2");  // the open sequence at the end is dropped
  EXPECT_EQ(Row(1), "ab  c");
  EXPECT_EQ(vm().console.WhereX(), 6);
}

TEST_F(OutputTest, LineEndBelowTextAreaScrollsRowsAbove) {
  auto& con = vm().console;
  kit::DoorInfo.StatusLine = true;
  kit::DoorInfo.StatusPage = 1;
  con.GotoXY(1, 2);
  con.Write("second");
  con.GotoXY(1, 25);
  con.Write("status");
  // Row 23 is the last text row while the bar is on. The line end below steps past it, so the rows
  // move up by one and the cursor returns to row 23.
  con.GotoXY(1, 23);
  kit::DoorPrint(0, 7, 0, "last");  // a print alone never scrolls
  EXPECT_EQ(Row(23), "last");
  kit::DoorPrintLn(0, 7, 0, "!");
  EXPECT_EQ(Row(1), "second");
  EXPECT_EQ(Row(22), "last!");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(con.WhereY(), 23);
  EXPECT_EQ(con.WhereX(), 1);
}

TEST_F(OutputTest, StopKeySilencesOutputUntilItIsRead) {
  kit::g_output.OutputKeyCheck = true;
  kit::g_output.StopKeys = "S";
  // Lower case, while StopKeys holds "S": the key is upper-cased before it is compared, and
  // PendingKey keeps the upper-case form.
  vm().fossil.Type("s");
  kit::DoorPrint(0, 7, 0, "one");
  EXPECT_TRUE(kit::g_output.OutputStopped);
  EXPECT_EQ(kit::g_output.PendingKey, 'S');
  ForgetCaller();
  kit::DoorPrint(0, 7, 0, "two");
  kit::DoorPrintLn(0, 7, 0, "three");
  EXPECT_EQ(caller(), "");
  // Reading the pending key is what lifts the stop; until then prints are dropped whole, colour
  // and line end included.
  EXPECT_EQ(kit::DoorGetKey(), 'S');
  EXPECT_FALSE(kit::g_output.OutputStopped);
  kit::DoorPrint(0, 7, 0, "four");
  EXPECT_EQ(caller(), Sgr("0;0;37;40") + "four");
}

TEST_F(OutputTest, KeyThatIsNoStopKeyIsDropped) {
  kit::g_output.OutputKeyCheck = true;
  kit::g_output.StopKeys = "S";
  // This key comes from the sysop's console, where the test above used the caller's side. The
  // check takes it out of the buffer although it stops nothing.
  vm().console.PushKeys("q");
  kit::DoorPrint(0, 7, 0, "one");
  EXPECT_FALSE(kit::g_output.OutputStopped);
  EXPECT_EQ(kit::g_output.PendingKey, 0);
  EXPECT_FALSE(vm().console.KeyPressed());
}

}  // namespace
