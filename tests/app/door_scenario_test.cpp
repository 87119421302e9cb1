// Whole calls of the door on the virtual machine: the caller's keys go in
// through the virtual FOSSIL, and the exit code, the bytes the caller
// received, the local screen, MSGTMP and DYRA-ERR.LOG come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/filters.h"
#include "platform/virtual/fossil.h"
#include "tests/app/door_fixture.h"

namespace tvtest {
namespace {

const std::string kMessage = "Hello there.\r\n";
const std::string kTop34 = "\xD6" + std::string(32, '\xC4') + "\xB7";
const std::string kBottom34 = "\xD3" + std::string(32, '\xC4') + "\xBD";

// The message after a run that appended `tag` (the prepared line).
std::string Appended(const std::string& tag, const std::string& before = kMessage) {
  return before + tag + "\r\n" + std::string(kSignatureLine);
}

class CallTest : public DoorTest {
 protected:
  // A caller without ANSI on COM1 and thirty numbered taglines.
  CallTest() {
    // A time of day whose first gathering draws no 0, so every digit is
    // listed and the calls below may type any of them ahead.
    vm().clock.SetTime(12, 0, 0, 15);
    RemoteCaller(false);
    WriteDoorFile("TAGLINES.TXT", NumberedTaglines(30));
  }
  // The text listed under digit d on the n-th menu screen sent.
  std::string Listed(std::size_t n, char d) const {
    auto menus = MenuScreensSent();
    if (n >= menus.size()) return "(no menu " + std::to_string(n) + ")";
    for (const auto& l : ListIn(menus[n]))
      if (l[0] == d) return l.substr(2);
    return "(no line " + std::string(1, d) + ")";
  }
  bool Sent(std::string_view text) const {
    return vm().fossil.output.find(text) != std::string::npos;
  }
};

// --- start-up and the question ----------------------------------------------

TEST_F(DoorTest, StartUpEndsQuietlyWithoutMessageOrDropFile) {
  // Neither file: the message file is tested first, so 0.
  vm().WriteFile("NODE/MSGTMP", "");
  vm().Remove("NODE/MSGTMP");
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(HasErrorLog());
  EXPECT_EQ(Row(1), "");

  // The message but no drop file: 1, and still nothing shown or logged.
  ResetEverything();
  WriteMessage(kMessage);
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(HasErrorLog());
  for (const auto& r : Screen()) EXPECT_EQ(r, "");
  EXPECT_EQ(Message(), kMessage);

  // Only standard error says what was missing, and where.
  EXPECT_EQ(vm().dos.stderr_lines,
            (std::vector<std::string>{"no MSGTMP in " + vm().node_dir() + ", nothing to do",
                                      "no DORINFO1.DEF, DOOR32.SYS or DOOR.SYS in " +
                                          vm().node_dir() + ", ending with exit code 1"}));
}

TEST_F(DoorTest, NoFossilDriverEndsWithReason30) {
  RemoteCaller();
  vm().fossil.signature = platform::VirtualFossil::Signature::kNone;
  EXPECT_EQ(Run(), 30);
  EXPECT_NE(ErrorLog().find("Program Termination\r\nNode : 001\r\nFOSSIL not found!\r\n\r\n"),
            std::string::npos)
      << ErrorLog();
  int shown = 0;
  for (const auto& r : Screen()) shown += r == "FOSSIL not found." ? 1 : 0;
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Message(), kMessage);
}

TEST_F(CallTest, NoLeavesTheMessageUntouchedAndOtherKeysAreIgnored) {
  vm().fossil.Type("x\rq1TN");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(), kMessage);
  EXPECT_FALSE(HasErrorLog());
  // Without ANSI the rows follow each other: the top and text rows end
  // their lines, the bottom row does not.
  EXPECT_TRUE(Sent("\r\n\r\n" + kTop34 + "\r\n\xBA Add a TagLine to your Message? \xBA\r\n" +
                   kBottom34 + "N"))
      << vm().fossil.output;
  EXPECT_FALSE(Sent("Gathering"));
}

// Up to the question the time of day is read for the call's start time and
// once for each event after it (a pause of the start-up, a pass of the
// question's wait), not at every print.
TEST_F(CallTest, StartUpReadsTheClockOncePerEvent) {
  vm().fossil.Type("N");
  EXPECT_EQ(Run(), 0);
  const auto& calls = vm().dos.int21_calls;
  const auto reads = std::count_if(calls.begin(), calls.end(),
                                   [](const platform::Regs& r) { return r.ah() == 0x2C; });
  const auto waits = static_cast<std::ptrdiff_t>(vm().multiplex.int2f_calls.size());
  EXPECT_LE(reads, waits + 4) << reads << " readings, " << waits << " waits";
}

TEST_F(DoorTest, AnsiCallerGetsTheQuestionBoxPlaced) {
  RemoteCaller(true);
  WriteDoorFile("TAGLINES.TXT", NumberedTaglines(30));
  vm().fossil.Type("n");
  EXPECT_EQ(Run(), 0);
  const std::string& out = vm().fossil.output;
  EXPECT_NE(out.find("\x1B[11;23H"), std::string::npos);
  EXPECT_NE(out.find("\x1B[13;23H"), std::string::npos);
  EXPECT_EQ(Row(11), std::string(22, ' ') + kTop34);
  EXPECT_EQ(Row(12), std::string(22, ' ') + "\xBA Add a TagLine to your Message? \xBA");
  EXPECT_EQ(Row(13).substr(0, 56), std::string(22, ' ') + kBottom34);
  EXPECT_EQ(vm().console.AttrAt(24, 12), 0x0D);  // the title in light magenta
  EXPECT_EQ(vm().console.AttrAt(23, 12), 0x05);  // the border in magenta
  EXPECT_EQ(Row(1), std::string(28, ' ') + "Tessaravolin Tag v1.01");
  EXPECT_EQ(vm().console.AttrAt(1, 1), 0x1F);  // white on blue, the full 78 columns
  EXPECT_EQ(vm().console.AttrAt(78, 1), 0x1F);
  EXPECT_EQ(Message(), kMessage);
}

// --- the menu --------------------------------------------------------------

TEST_F(CallTest, YesAndADigitAppendTheListedLine) {
  vm().fossil.Type("Y3");
  EXPECT_EQ(Run(), 0);
  const std::string tag = Listed(0, '3');
  EXPECT_EQ(Message(), Appended("... " + tag + " "));
  EXPECT_EQ(ListIn(MenuScreensSent()[0]).size(), 10u);
  EXPECT_FALSE(HasErrorLog());
  EXPECT_GE(vm().console.total_delay_ms(), 5000u);  // the pause to read the screen
  // The append screen.
  EXPECT_TRUE(
      Sent("\xD6" + std::string(27, '\xC4') + "\xB7\r\n\xBA Adding TagLine to message \xBA\r\n"))
      << vm().fossil.output;
  EXPECT_TRUE(Sent("\xBA" + std::string(76, ' ') + "\xBA\r\n\xD3" + std::string(76, '\xC4') +
                   "\xBD\r\n... " + tag + " "));
}

TEST_F(CallTest, TenMoreReplacesTheListAndLowerCaseKeysWork) {
  vm().fossil.Type("yt5");
  EXPECT_EQ(Run(), 0);
  auto menus = MenuScreensSent();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_NE(ListIn(menus[0]), ListIn(menus[1]));
  EXPECT_EQ(ListIn(menus[1]).size(), 10u);
  EXPECT_EQ(Message(), Appended("... " + Listed(1, '5') + " "));
}

TEST_F(DoorTest, CallerHangingUpInTheMenuEndsWithCarrierLost) {
  RemoteCaller(true);
  WriteDoorFile("TAGLINES.TXT", NumberedTaglines(30));
  vm().fossil.Type("Y");
  vm().fossil.DropCarrierAfter(20'000);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Message(), kMessage);
  EXPECT_NE(ErrorLog().find("Program Termination\r\nNode : 001\r\nCarrier Lost\r\n\r\n"),
            std::string::npos)
      << ErrorLog();
  // The sysop saw the list and the menu box where they belong; the
  // termination lines written below the menu scrolled the screen since.
  int menu = 0;
  for (int y = 1; y <= 25; ++y)
    if (Row(y).find("Main Menu") != std::string::npos) menu = y;
  ASSERT_GT(menu, 0);
  const int up = 16 - menu;
  auto row = [&](int y) { return Row(y - up); };
  EXPECT_EQ(row(3).substr(0, 9), " [0] ... ");
  EXPECT_EQ(row(12).substr(0, 9), " [9] ... ");
  EXPECT_EQ(vm().console.AttrAt(3, 3 - up), 0x0E);  // the digit in yellow
  EXPECT_EQ(vm().console.AttrAt(2, 3 - up), 0x05);  // its brackets in magenta
  EXPECT_EQ(vm().console.AttrAt(6, 3 - up), 0x0A);  // the line in light green
  const std::string bar = std::string(30, '\xC4');
  EXPECT_EQ(row(15), std::string(23, ' ') + "\xD6" + bar + "\xB7");
  EXPECT_EQ(row(16), std::string(23, ' ') + "\xBA           Main Menu          \xBA");
  EXPECT_EQ(row(17), std::string(23, ' ') + "\xC7" + bar + "\xB6");
  EXPECT_EQ(row(18), std::string(23, ' ') + "\xBA Ten more random TagLines     \xBA");
  EXPECT_EQ(row(19), std::string(23, ' ') + "\xBA Search TagLines              \xBA");
  EXPECT_EQ(row(20), std::string(23, ' ') + "\xBA Write your own TagLine       \xBA");
  EXPECT_EQ(row(21).substr(0, 55), std::string(23, ' ') + "\xD3" + bar + "\xBD");
  EXPECT_EQ(vm().console.AttrAt(26, 18 - up), 0x0E);  // the key letter in yellow
  EXPECT_EQ(vm().console.AttrAt(27, 18 - up), 0x0C);  // the rest in light red
}

TEST_F(CallTest, CallerWhoStopsAnsweringIsDisconnectedAfterTwoMinutes) {
  vm().fossil.Type("Y");
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(Message(), kMessage);
  EXPECT_NE(ErrorLog().find("User Inactivity Timeout"), std::string::npos);
  // The sysop, who may have no screen, is told on standard error.
  EXPECT_EQ(vm().dos.stderr_lines,
            std::vector<std::string>{
                "no key from the caller within the inactivity limit of 2 minutes, ending with "
                "exit code 3"});
}

// --- the search -------------------------------------------------------------

class SearchTest : public CallTest {
 protected:
  // Forty lines; twelve hold "cat" in some case, one only after column 70.
  SearchTest() {
    std::string f;
    const char* cats[] = {"The cat sat", "CONCATENATE all", "Cat nap",  "scatter brain",
                          "bobcat",      "catalogue",       "Wildcat",  "dedicate it",
                          "CATS rule",   "location",        "vacation", "cathedral"};
    int c = 0;
    for (int i = 1; i <= 40; ++i) {
      if (i % 3 == 0 && c < 12) {
        f += std::string("  ") + cats[c++] + "\r\n";  // leading spaces are dropped
      } else if (i == 20) {
        f += std::string(70, 'x') + "cat\r\n";  // beyond the 70 characters read
      } else {
        f += "Line " + std::to_string(i) + "\r\n\r\n";
      }
    }
    WriteDoorFile("TAGLINES.TXT", f);
  }
};

TEST_F(SearchTest, MatchesComeTenAtATimeAndContinueFromWhereTheyStopped) {
  vm().fossil.Type("YScat\rY1");
  EXPECT_EQ(Run(), 0);
  auto menus = MenuScreensSent();
  ASSERT_EQ(menus.size(), 2u);
  auto screens = ScreensSent();
  // The first batch: ten matches, as read, then the question.
  std::vector<std::string> first = {
      "0 The cat sat", "1 CONCATENATE all", "2 Cat nap",     "3 scatter brain", "4 bobcat",
      "5 catalogue",   "6 Wildcat",         "7 dedicate it", "8 CATS rule",     "9 location"};
  bool asked = false;
  for (const auto& s : screens) {
    if (ListIn(s) == first) asked = s.find(" Continue Searching? ") != std::string::npos;
  }
  EXPECT_TRUE(asked);
  // The second batch: the last two, nothing after them, so no question.
  EXPECT_EQ(ListIn(menus[1]), (std::vector<std::string>{"0 vacation", "1 cathedral"}));
  EXPECT_EQ(menus[1].find(" Continue Searching? "), std::string::npos);
  EXPECT_EQ(Message(), Appended("... cathedral "));
  // The search box and its input row.
  EXPECT_TRUE(Sent("\xBA   Search for:    \xBA\r\n"));
  EXPECT_TRUE(Sent("\xBA   Searching...   \xBA\r\n"));
}

TEST_F(SearchTest, NoToContinueKeepsTheFirstTen) {
  vm().fossil.Type("YScAt\rN9");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(), Appended("... location "));
}

TEST_F(SearchTest, NoMatchListsNothingAndDigitsDoNothing) {
  vm().fossil.Type("YSzebra\r05WMine\rY");
  EXPECT_EQ(Run(), 0);
  auto menus = MenuScreensSent();
  ASSERT_GE(menus.size(), 2u);
  EXPECT_TRUE(ListIn(menus[1]).empty());
  EXPECT_EQ(menus[1].find(" Continue Searching? "), std::string::npos);
  EXPECT_EQ(Message(), Appended("... Mine "));
}

TEST_F(SearchTest, EmptySearchTextShowsThePreviousListAgain) {
  vm().fossil.Type("YS\r2");
  EXPECT_EQ(Run(), 0);
  auto menus = MenuScreensSent();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(ListIn(menus[0]), ListIn(menus[1]));
  EXPECT_EQ(Message(), Appended("... " + Listed(0, '2') + " "));
}

TEST_F(CallTest, ExactlyTenMatchesAtTheEndAskNoQuestion) {
  std::string f = NumberedTaglines(5);
  for (int i = 0; i < 10; ++i) f += "Dog number " + std::to_string(i) + "\r\n";
  WriteDoorFile("TAGLINES.TXT", f + "\r\n   \r\n");
  vm().fossil.Type("YSdog\r7");
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(Sent(" Continue Searching? "));
  EXPECT_EQ(Message(), Appended("... Dog number 7 "));
}

TEST_F(CallTest, SearchTextIsCutAtSixteenCharacters) {
  std::string f = NumberedTaglines(12);
  f += "abcdefghijklmnopNOT\r\n";
  WriteDoorFile("TAGLINES.TXT", f);
  vm().fossil.Type("YSabcdefghijklmnopq\r0");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(), Appended("... abcdefghijklmnopNOT "));
}

// --- the personal tagline and the filters -----------------------------------

TEST_F(CallTest, PersonalTaglineTypedEmptyAndDeclined) {
  vm().fossil.Type("YW\rWNot this\rNWMy own words\rY");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(), Appended("... My own words "));
  EXPECT_EQ(MenuScreensSent().size(), 3u);  // the list and menu came back twice
  EXPECT_TRUE(Sent("\xBA" + std::string(25, ' ') + "Enter your personal TagLine" +
                   std::string(24, ' ') + "\xBA\r\n"));
  EXPECT_TRUE(Sent("\xD6" + std::string(19, '\xC4') + "\xB7\r\n\xBA Use this TagLine? \xBA\xD3"));
}

TEST_F(CallTest, ControlCodesTypedIntoAPersonalTaglineNeverReachTheMessage) {
  vm().fossil.Type("YWMy\nown\x07 wo\x0Brds\x0C\rY");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(), Appended("... Myown words "));
}

// Shared tagline packs carry escape sequences and bells. A line of the file
// is text: its control codes are dropped (a tab is a blank) wherever the
// line goes, the list, the search's matches and the message, so nothing of
// it acts on the caller's terminal or on the message's readers.
TEST_F(CallTest, ControlCodesInTheTaglineFileNeverReachTheCallerOrTheMessage) {
  struct Case {
    const char* name;
    std::string line, keys, kept;
  } cases[] = {
      {"escapes, from the list", "\x1B]0;TITLE\x07\x1B[5m Blink\x1B[2J\x07", "Y0",
       "]0;TITLE[5m Blink[2J"},
      {"escapes, from the search", "\x1B]0;TITLE\x07\x1B[5m Blink\x1B[2J\x07", "YSblink\r0",
       "]0;TITLE[5m Blink[2J"},
      {"a tab, a bell and a delete", "Tabbed\tline\x07 and\x7F more\x0B", "Y0",
       "Tabbed line and more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEverything();
    RemoteCaller(false);  // no colours: nothing the door sends needs an ESC
    WriteMessage(kMessage);
    WriteDoorFile("TAGLINES.TXT", c.line + "\r\n");
    vm().fossil.Type(c.keys);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Message(), Appended("... " + c.kept + " "));
    EXPECT_TRUE(Sent("[0] ... " + c.kept + "\r\n")) << vm().fossil.output;
    EXPECT_EQ(vm().fossil.output.find_first_of("\x1B\x07\x7F\t\x0B"), std::string::npos);
  }
}

// The sysop's bell is the sysop's: what the caller types shows on the local
// screen as its glyph, a BEL rings nothing there and an LF moves nothing;
// the caller's own terminal gets the echo as typed.
TEST_F(CallTest, ControlCodesTheCallerTypesShowAsGlyphsOnTheSysopsScreen) {
  const std::string bells(20, '\x07');
  RemoteCaller(true);  // boxes placed: the input stands on row 8
  vm().fossil.Type("ab" + bells + "\nc\rN");
  EXPECT_EQ(RunAfterSetup([] { app::AskPersonalTag(); }), 0);
  EXPECT_EQ(vm().console.bells(), 0);
  EXPECT_EQ(Row(8).substr(3, 28), "... ab" + bells + "\nc");
  EXPECT_EQ(std::count(vm().fossil.output.begin(), vm().fossil.output.end(), '\x07'), 20);
}

TEST_F(CallTest, SeventyCharacterPersonalTaglineKeepsSixtySixAfterThePrefix) {
  std::string typed;
  for (int i = 0; i < 8; ++i) typed += "0123456789";
  vm().fossil.Type("YW" + typed + "\rY");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(), Appended("... " + typed.substr(0, 66)));
}

struct FilterCase {
  const char* name;
  const char* ffilter;  // nullptr: no such file
  const char* pfilter;
  const char* typed;
  const char* result;  // the line appended
};

class FilterTest : public CallTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, MaskedLineIsShownBeforeAndAfterAndAccepted) {
  const FilterCase& c = GetParam();
  if (c.ffilter) WriteDoorFile("FFILTER.TXT", c.ffilter);
  if (c.pfilter) WriteDoorFile("PFILTER.TXT", c.pfilter);
  vm().fossil.Type("YW" + std::string(c.typed) + "\rYY");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(), Appended(c.result));
  const std::string before = "... " + std::string(c.typed) + " ";
  EXPECT_TRUE(Sent("\xBA TagLine BEFORE the filtering:" + std::string(46, ' ') + "\xBA\r\n"));
  EXPECT_TRUE(Sent("\xBA TagLine AFTER the filtering:" + std::string(47, ' ') + "\xBA\r\n"));
  EXPECT_TRUE(
      Sent("\xD3" + std::string(76, '\xC4') + "\xBD\r\n" + before + "\r\n" + c.result + "\r\n\xD6"))
      << vm().fossil.output;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FilterTest,
    ::testing::Values(
        FilterCase{"WholeWord", "bad\r\n", nullptr, "bad luck, bad!", "... *** luck, bad! "},
        FilterCase{"PartWord", nullptr, "bad\r\n", "bad luck, bad! badge",
                   "... *** luck, ***! ***ge "},
        FilterCase{"CaseIgnoredBothFiles", "darn\r\n", "HECK\r\n", "DARN it, Heck",
                   "... **** it, **** "},
        FilterCase{"AdjacentWholeWords", "no\r\n", nullptr, "no no no", "... ** ** ** "},
        FilterCase{"PhraseAndFifteenCharacterCut", "very bad words here\r\n", nullptr,
                   "a very bad words  herd", "... a *************** herd "},
        // Linux line ends; an entry of asterisks only is skipped (it would
        // match its own mask for ever); a dot masks the prefix too.
        FilterCase{"AsterisksSkippedDotMasksPrefix", nullptr, "***\n.\n", "Hi.", "*** Hi* "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallTest, DecliningTheFilteredLineGoesBackToTheMenu) {
  WriteDoorFile("FFILTER.TXT", "bad\r\n");
  vm().fossil.Type("YWbad day\rYN0");
  EXPECT_EQ(Run(), 0);
  auto menus = MenuScreensSent();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(ListIn(menus[0]), ListIn(menus[1]));
  EXPECT_EQ(Message(), Appended("... " + Listed(0, '0') + " "));
}

TEST_F(CallTest, FilterFileThatCannotBeOpenedEndsTheRun) {
  struct Case {
    const char* name;
    int code;
    const char* screen;
    const char* log;
  } cases[] = {
      {"FFILTER.TXT", 35, "C:\\DOOR\\FFILTER.TXT is missing.",
       "C:\\DOOR\\FFILTER.TXT is defective."},
      {"PFILTER.TXT", 34, "C:\\DOOR\\PFILTER.TXT is missing.",
       "C:\\DOOR\\PFILTER.TXT is defective."},
  };
  for (const Case& c : cases) {
    ResetEverything();
    vm().Remove("DOOR");
    RemoteCaller(false);
    WriteDoorFile("TAGLINES.TXT", NumberedTaglines(30));
    vm().MakeDir(std::string("DOOR/") + c.name);  // found, not openable
    WriteMessage(kMessage);
    vm().fossil.Type("Y4");
    EXPECT_EQ(Run(), c.code) << c.name;
    EXPECT_EQ(Message(), kMessage);
    EXPECT_NE(ErrorLog().find(std::string(c.log) + "\r\n\r\n"), std::string::npos) << ErrorLog();
    int shown = 0;
    for (const auto& r : Screen()) shown += r.find(c.screen) != std::string::npos ? 1 : 0;
    EXPECT_GE(shown, 1) << c.name;
  }
}

// --- the append ------------------------------------------------------------

// The tagline starts a line of its own: a last line without its line end
// gets one first (the tagline used to be glued onto it).
TEST_F(CallTest, AppendCutsAtCtrlZAndEndsAnUnendedLastLineFirst) {
  struct Case {
    std::string before, kept;
  } cases[] = {
      {"Text\r\n\x1A", "Text\r\n"},
      {"Text\r\n\x1A\x1A junk after", "Text\r\n"},
      {"Text without end", "Text without end\r\n"},
      {"Text without end\x1A junk", "Text without end\r\n"},
      {"Old Mac line end\r", "Old Mac line end\r"},
      {"", ""},
  };
  for (const Case& c : cases) {
    ResetEverything();
    RemoteCaller(false);
    WriteMessage(c.before);
    vm().fossil.Type("YWTag\rY");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Message(), Appended("... Tag ", c.kept));
  }
}

// A write that fails, also one that fails part of the way, ends silently
// with 101 and leaves the message exactly as it was: what a Ctrl-Z cut would
// have removed included.
TEST_F(CallTest, FullDiskDuringTheAppendEndsSilentlyWith101AndLeavesTheMessageAsItWas) {
  struct Case {
    const char* name;
    std::string message;
    bool write_error;        // every write fails at once
    std::uint64_t fits = 0;  // else: the disk takes this many bytes more
  } cases[] = {
      {"nothing written", "Hello there.\r\n", true},
      {"part of the lines written", "Hello there.\r\n", false, 10},
      {"a Ctrl-Z to cut, nothing fits", "Text\r\n\x1A\x1A junk after", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEverything();
    vm().console.ClrScr();
    WriteMessage(c.message);
    vm().fossil.Type("Y0");
    if (c.write_error) {
      vm().faults.set_write_error(platform::kIoDiskWriteError);
    } else {
      vm().faults.set_write_limit(c.fits);
    }
    EXPECT_EQ(Run(), 101);
    vm().faults.set_write_error(0);
    vm().faults.set_write_limit(platform::FaultyDos::kNoWriteLimit);
    EXPECT_EQ(Message(), c.message);
    EXPECT_FALSE(HasErrorLog());
    for (const auto& r : Screen()) {
      EXPECT_EQ(r.find("Run-time error"), std::string::npos) << r;
      EXPECT_EQ(r.find("Date : "), std::string::npos) << r;
    }
  }
}

// The two lines end as the message's lines end: LF when all of them end in
// LF alone, CR LF otherwise (CR LF, mixed, or no line end at all).
TEST_F(CallTest, AppendedLinesEndAsTheMessagesLinesEnd) {
  struct Case {
    std::string before, kept, eol;
  } cases[] = {
      {"One\nTwo\n", "One\nTwo\n", "\n"},     {"One\nTwo\n\x1A", "One\nTwo\n", "\n"},
      {"One\nno end", "One\nno end\n", "\n"}, {"One\r\nTwo\n", "One\r\nTwo\n", "\r\n"},
      {"One\rTwo\n", "One\rTwo\n", "\r\n"},   {"No line end", "No line end\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ResetEverything();
    WriteMessage(c.before);
    vm().fossil.Type("YWTag\rY");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Message(), c.kept + "... Tag " + c.eol + "[+] Tessaravolin Tag v1.01" + c.eol);
  }
}

TEST_F(CallTest, MessageFileThatCannotBeOpenedEndsWithReason32) {
  vm().Remove("NODE/MSGTMP");
  vm().MakeDir("NODE/MSGTMP");  // exists, cannot be appended
  vm().fossil.Type("Y0");
  EXPECT_EQ(Run(), 32);
  EXPECT_NE(ErrorLog().find("Node : 001\r\nError opening MSGTMP\r\n\r\n"), std::string::npos)
      << ErrorLog();
  int shown = 0;
  for (const auto& r : Screen()) shown += r.find("Error opening MSGTMP file.") != std::string::npos;
  EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace tvtest
