// The random gathering: the generator under the virtual clock, the lines a
// time of day picks, the progress bar, duplicates taken back, the file
// position carried between gatherings, and files that cannot give ten
// different lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/state.h"
#include "app/taglines.h"
#include "tests/app/door_fixture.h"

namespace tvtest {
namespace {

using app::App;

constexpr char kBlock = '\xDB';
constexpr char kShade = '\xB1';

std::vector<std::string> Slots() {
  std::vector<std::string> v;
  for (const auto& s : App.TagSlots) v.push_back(s.str());
  return v;
}

std::vector<std::string> Numbered(std::initializer_list<int> n) {
  std::vector<std::string> v;
  char buf[16];
  for (int i : n) {
    std::snprintf(buf, sizeof buf, "Tagline %02d", i);
    v.push_back(buf);
  }
  return v;
}

class GatheringTest : public DoorTest {
 protected:
  GatheringTest() { LocalCaller(); }
  // The bar on row 13, columns 25 to 54: 'B' for a block, '-' for a shade.
  std::string Bar() const {
    std::string row = vm().console.RowText(13), bar;
    for (int x = 25; x <= 54; ++x) {
      char c = row[static_cast<std::size_t>(x - 1)];
      bar += c == kBlock ? 'B' : c == kShade ? '-' : '?';
    }
    return bar;
  }
  // Runs one gathering with the clock standing at 12:00:ss.cc.
  int Gather(int second, int hundredths, int times = 1) {
    return RunAfterSetup([&] {
      vm().clock.SetTime(12, 0, second, hundredths);
      for (int i = 0; i < times; ++i) app::GatherTags();
    });
  }
};

TEST_F(GatheringTest, GeneratorIsSeededFromTheTimeOfDayBeforeEveryDraw) {
  struct Case {
    int h, m, s, c;
    std::uint32_t count, expected;
  } cases[] = {
      {12, 0, 0, 5, 30, 23},        {0, 0, 0, 0, 30, 0},         {23, 59, 59, 99, 30, 13},
      {9, 5, 30, 42, 65535, 45984}, {12, 34, 56, 78, 1000, 415}, {12, 34, 56, 78, 7, 0},
      {12, 0, 0, 5, 70000, 64073},  // a count above 65535 still draws below 65536
  };
  for (const Case& c : cases) {
    vm().clock.SetTime(c.h, c.m, c.s, c.c);
    App.TagCount = c.count;
    EXPECT_EQ(app::DrawTagNumber(), c.expected) << c.h << ":" << c.m << ":" << c.s << "." << c.c;
  }
}

TEST_F(GatheringTest, StandingClockPicksEveryTwentyThirdLineAndCarriesThePositionOn) {
  WriteDoorFile("TAGLINES.TXT", NumberedTaglines(30));
  ASSERT_EQ(Gather(0, 5), 0);  // 12:00:00.05 draws 23 of 30
  EXPECT_EQ(App.TagCount, 30u);
  EXPECT_EQ(Slots(), Numbered({23, 16, 9, 2, 25, 18, 11, 4, 27, 20}));
  EXPECT_EQ(Bar(), std::string(30, 'B'));  // three blocks per pick, none taken back

  // The gathering box over the screen, each row where it belongs.
  EXPECT_EQ(Row(10), std::string(23, ' ') + "\xD6" + std::string(30, '\xC4') + "\xB7");
  EXPECT_EQ(Row(11), std::string(23, ' ') + "\xBA Gathering 10 random TagLines \xBA");
  EXPECT_EQ(Row(12), std::string(23, ' ') + "\xC7" + std::string(30, '\xC4') + "\xB6");
  EXPECT_EQ(Row(14), std::string(23, ' ') + "\xD3" + std::string(30, '\xC4') + "\xBD");
  EXPECT_EQ(vm().console.AttrAt(24, 10), 0x05);
  EXPECT_EQ(vm().console.AttrAt(26, 11), 0x0D);
  EXPECT_EQ(vm().console.AttrAt(25, 13), 0x0C);  // light red blocks

  // The next gathering continues from where this one stopped.
  ResetEverything();
  LocalCaller();
  ASSERT_EQ(Gather(0, 5, 2), 0);
  EXPECT_EQ(Slots(), Numbered({13, 6, 29, 22, 15, 8, 1, 24, 17, 10}));
}

TEST_F(GatheringTest, LinesAreTrimmedCutAndReadFromLinuxFilesExceptTheFirstAfterReopening) {
  // LF line ends, blank lines, leading spaces, an over-long line, and a
  // Ctrl-Z that ends the text before its physical end.
  WriteDoorFile("TAGLINES.TXT",
                "   Leading spaces first\n\n   \n  Second line\nLong " + std::string(80, 'x') +
                    "\nLine 04\nLine 05\nLine 06\nLine 07\nLine 08\nLine 09\nLine 10\nLine "
                    "11\nLine 12\n\x1A"
                    "Never seen\n");
  ASSERT_EQ(Gather(0, 9), 0);  // draws 1 of 12
  EXPECT_EQ(App.TagCount, 12u);
  EXPECT_EQ(Slots(),
            (std::vector<std::string>{"   Leading spaces first", "Second line",
                                      "Long " + std::string(65, 'x'), "Line 04", "Line 05",
                                      "Line 06", "Line 07", "Line 08", "Line 09", "Line 10"}));
  EXPECT_EQ(Bar(), std::string(10, 'B') + std::string(20, '-'));  // one block per pick
}

TEST_F(GatheringTest, DuplicateIsTakenBackWithThreeShadesAndDrawnAgain) {
  std::string file;
  for (int i = 1; i <= 12; ++i)
    file += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i == 3 ? 2 : i) + "\r\n";
  WriteDoorFile("TAGLINES.TXT", file);
  ASSERT_EQ(Gather(0, 9), 0);  // draws 1 of 12: one block per pick
  // Line 3 repeats line 2: the third pick is taken back, the bar loses three
  // cells (more than that pick drew), and the redraw goes on from line 3.
  EXPECT_EQ(Slots(),
            (std::vector<std::string>{"Line 01", "Line 02", "Line 04", "Line 05", "Line 06",
                                      "Line 07", "Line 08", "Line 09", "Line 10", "Line 11"}));
  EXPECT_EQ(Bar(), std::string(8, 'B') + std::string(22, '-'));
}

std::string Repeated(std::string_view line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(line) + "\r\n";
  return s;
}

struct ShortFile {
  const char* name;
  std::string bytes;
  int hour, hundredths;              // the clock stands at hour:00:00.hundredths
  std::vector<std::string> offered;  // the filled slots, sorted
};

class ShortFileTest : public GatheringTest, public ::testing::WithParamInterface<ShortFile> {};

TEST_P(ShortFileTest, GatheringEndsWithTheDifferentLinesTheFileHas) {
  const ShortFile& f = GetParam();
  WriteDoorFile("TAGLINES.TXT", f.bytes);
  ASSERT_EQ(RunAfterSetup([&] {
              vm().clock.SetTime(f.hour, 0, 0, f.hundredths);
              for (int i = 0; i < 3; ++i) app::GatherTags();
            }),
            0);
  std::vector<std::string> filled;
  for (const auto& s : Slots())
    if (!s.empty()) filled.push_back(s);
  std::sort(filled.begin(), filled.end());
  EXPECT_EQ(filled, f.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShortFileTest,
    ::testing::Values(ShortFile{"OneLine", "Only one\r\n", 12, 5, {"Only one"}},
                      ShortFile{"NineIdentical", Repeated("Same", 9), 12, 5, {"Same"}},
                      ShortFile{"NineDifferent", NumberedTaglines(9), 12, 5,
                                Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9})},
                      // Eleven different lines, but a clock standing still
                      // keeps drawing the same two: the gathering gives up
                      // and offers those.
                      ShortFile{"StandingClockShortCycle",
                                "Alpha\r\nBravo\r\nCharlie\r\nDelta\r\nEcho\r\nFoxtrot\r\nGolf\r\n"
                                "Hotel\r\nIndia\r\nJuliet\r\nKilo\r\nAlpha\r\n",
                                12,
                                2,
                                {"Alpha", "Foxtrot"}},
                      // A clock standing at midnight draws 0 every time:
                      // nothing is offered, and the gathering still ends.
                      ShortFile{"StandingAtMidnight", NumberedTaglines(30), 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatheringTest, BigFileIsCountedBeyondSixteenBitsAndStillGivesTenLines) {
  WriteDoorFile("TAGLINES.TXT", NumberedTaglines(70000));
  ASSERT_EQ(Gather(0, 5), 0);
  EXPECT_EQ(App.TagCount, 70000u);
  std::vector<std::string> s = Slots();
  std::sort(s.begin(), s.end());
  EXPECT_EQ(std::unique(s.begin(), s.end()), s.end());
  EXPECT_FALSE(s.front().empty());
}

TEST_F(GatheringTest, FileWithoutAnyTaglineEndsTheRunSayingSo) {
  for (const char* bytes : {"", "\r\n   \r\n\t\r\n", "\x1A"}) {
    ResetEverything();
    LocalCaller();
    WriteDoorFile("TAGLINES.TXT", bytes);
    EXPECT_EQ(Gather(0, 5), 31);
    EXPECT_NE(ErrorLog().find("C:\\DOOR\\TAGLINES.TXT holds no taglines!\r\n\r\n"),
              std::string::npos)
        << ErrorLog();
    int shown = 0;
    for (const auto& r : Screen())
      shown += r == "C:\\DOOR\\TAGLINES.TXT holds no taglines." ? 1 : 0;
    EXPECT_EQ(shown, 2);  // when raised, and again after the termination lines
  }
}

TEST_F(GatheringTest, MissingTaglineFileEndsWithReason31) {
  EXPECT_EQ(Gather(0, 5), 31);
  EXPECT_NE(ErrorLog().find("Node : 001\r\nC:\\DOOR\\TAGLINES.TXT not found!\r\n\r\n"),
            std::string::npos)
      << ErrorLog();
  EXPECT_EQ(Row(1), "C:\\DOOR\\TAGLINES.TXT not found.");
}

}  // namespace
}  // namespace tvtest
