// The random gathering: the generator under the virtual clock, the lines a
// time of day picks, the progress bar, duplicates taken back, the file
// position carried between gatherings, and files that cannot give ten
// different lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/search.h"
#include "app/state.h"
#include "app/taglines.h"
#include "kit/io/fossil.h"
#include "platform/forwarding_dos.h"
#include "platform/services.h"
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

// DOS whose time of day moves on at every reading, as on a machine slow
// enough for the clock to move between two draws.
class MovingClockDos : public platform::ForwardingDos {
 public:
  MovingClockDos(platform::VirtualMachine& vm, int step_ms)
      : ForwardingDos(vm.dos), vm_(vm), step_ms_(step_ms) {}
  void Int21(platform::Regs& r) override {
    if (r.ah() == 0x2C) vm_.clock.Advance(step_ms_);
    ForwardingDos::Int21(r);
  }

 private:
  platform::VirtualMachine& vm_;
  int step_ms_;
};

struct SmallFile {
  const char* name;
  std::string bytes;
  int different;  // different non-blank lines
};

// However the clock goes, a gathering offers ten different lines, or all the
// file's different lines when it has fewer; a draw of 0 in the first
// gathering may leave one of those slots as a gap. Every offered line is a
// line of the file, and no slot past those is filled.
TEST_F(GatheringTest, EveryGatheringOffersAsManyDifferentLinesAsTheFileHas) {
  const std::vector<SmallFile> files = {
      {"one line", "Only one\r\n", 1},
      {"nine times the same", Repeated("Same", 9), 1},
      {"two lines", NumberedTaglines(2), 2},
      {"five lines, LF ends", "a\nb\nc\nd\ne\n", 5},
      {"nine lines", NumberedTaglines(9), 9},
      {"ten lines", NumberedTaglines(10), 10},
      {"twelve lines", NumberedTaglines(12), 12},
      {"eleven different in twelve",
       "Alpha\r\nBravo\r\nCharlie\r\nDelta\r\nEcho\r\nFoxtrot\r\nGolf\r\nHotel\r\nIndia\r\n"
       "Juliet\r\nKilo\r\nAlpha\r\n",
       11},
      {"thirty lines", NumberedTaglines(30), 30},
      // Found by call_fuzz: under a standing clock its picks come round
      // again and again, each kept pick between the take-backs.
      {"picks that come round",
       std::string("\n~~WWWWWWWWWWWWd one\r\nTagline 20 of the file, a bad one\r\n"
                   "Luck is what you make of it\r\n\x01\0\0\0\0\0\0\xffy never\r\n"
                   " say never\r\n",
                   115),
       5},
  };
  struct Clock {
    const char* name;
    int hour, minute, second, hundredths;
    int step_ms;  // 0: the clock stands still but for the door's own waits
  };
  const std::vector<Clock> clocks = {
      {"standing at midnight", 0, 0, 0, 0, 0},  // draws 0 until the clock moves
      {"standing at 12:00:00.36", 12, 0, 0, 36, 0},
      {"standing at 12:00:00.02", 12, 0, 0, 2, 0},
      {"standing at 12:00:00.05", 12, 0, 0, 5, 0},
      {"standing at 18:45:31.77", 18, 45, 31, 77, 0},
      {"standing at 23:59:59.99", 23, 59, 59, 99, 0},  // the move crosses midnight
      {"moving 7 ms a reading", 12, 0, 0, 5, 7},
      {"moving 1 s a reading", 9, 30, 0, 0, 1000},
  };
  for (const SmallFile& f : files) {
    // Each line as read: left-trimmed of codes up to 32, or, the first line
    // after a reopening, as it stands.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < f.bytes.size();) {
      std::size_t end = f.bytes.find_first_of("\r\n", at);
      const std::string line = f.bytes.substr(at, end - at);
      lines.push_back(line);
      std::size_t first = 0;
      while (first < line.size() && static_cast<unsigned char>(line[first]) <= 32) ++first;
      lines.push_back(line.substr(first));
      at = f.bytes.find_first_not_of("\r\n", end);
    }
    const int want = std::min(f.different, app::kTagSlots);
    for (const Clock& c : clocks) {
      ResetEverything();
      LocalCaller();
      WriteDoorFile("TAGLINES.TXT", f.bytes);
      MovingClockDos moving(vm(), c.step_ms);
      if (c.step_ms)
        platform::Install({&moving, &vm().fossil, &vm().video, &vm().multiplex, &vm().console});
      std::vector<std::vector<std::string>> lists;
      const int code = RunAfterSetup([&] {
        vm().clock.SetTime(c.hour, c.minute, c.second, c.hundredths);
        for (int g = 0; g < 3; ++g) {
          app::GatherTags();
          lists.push_back(Slots());
        }
      });
      vm().Install();
      ASSERT_EQ(code, 0) << f.name << ", " << c.name;
      for (std::size_t g = 0; g < lists.size(); ++g) {
        const std::vector<std::string>& slots = lists[g];
        const std::string where =
            std::string(f.name) + ", " + c.name + ", gathering " + std::to_string(g + 1);
        int filled = 0, gaps = 0;
        for (int i = 0; i < app::kTagSlots; ++i) {
          const std::string& s = slots[static_cast<std::size_t>(i)];
          if (s.empty()) {
            if (i < want) ++gaps;
            continue;
          }
          ++filled;
          EXPECT_LT(i, want) << where;
          EXPECT_NE(std::find(lines.begin(), lines.end(), s), lines.end()) << where << ": " << s;
          for (int j = 0; j < i; ++j) EXPECT_NE(slots[static_cast<std::size_t>(j)], s) << where;
        }
        EXPECT_LE(gaps, 1) << where;
        EXPECT_EQ(filled + gaps, want) << where;
      }
    }
  }
}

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

namespace tvtest {
namespace {

// Tagline files of every shape the line rules know: CR LF and LF ends, lone
// CRs, blank and blank-led lines, a blank or blank-led first line, lines past
// 70 characters, a Ctrl-Z before the physical end, repeated lines, UTF-8
// with and without its byte order mark.
std::string ShapedTaglines(std::uint32_t seed, int lines) {
  std::mt19937 rng(seed);
  std::string s;
  for (int i = 0; i < lines; ++i) {
    const unsigned kind = rng() % 20;
    std::string text = "Line " + std::to_string(i) + (kind == 0 ? std::string(80, '+') : "");
    if (kind == 1) text = "   " + text;
    if (kind == 2) text = "";
    if (kind == 3) text = " \t ";
    if (kind == 4) text = "Repeated line";
    if (kind == 5) text += " caf\xC3\xA9 cr\xC3\xA8me";
    s += text + (kind == 6 ? "\r" : kind < 10 ? "\n" : "\r\n");
  }
  return s;
}

struct IndexFile {
  const char* name;
  std::string bytes;
};

std::vector<IndexFile> IndexFiles() {
  std::string no_ctrl_z = ShapedTaglines(7, 1500);
  // A search for "LINE 1" finds ten lines and stops right before line 256,
  // where a checkpoint is.
  std::string search_to_checkpoint;
  for (int i = 0; i < 600; ++i)
    search_to_checkpoint +=
        (i >= 246 && i < 256 ? "Line 1, hit " : "Tag ") + std::to_string(i) + "\r\n";
  return {
      {"numbered, CR LF", NumberedTaglines(3000)},
      {"shaped", ShapedTaglines(1, 2500)},
      {"blank first line", "\r\n" + ShapedTaglines(2, 900)},
      {"blank-led first line", "   First, led by blanks\n" + ShapedTaglines(3, 700)},
      {"spaces-only first line", "    \r\n" + ShapedTaglines(4, 600)},
      {"Ctrl-Z inside", ShapedTaglines(5, 800) + "\x1A" + ShapedTaglines(6, 300)},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + no_ctrl_z},
      {"UTF-8 without", "caf\xC3\xA9\r\n" + no_ctrl_z},
      {"three lines after a blank one", "\r\nAlpha\r\nBravo\r\nCharlie\r\n"},
      {"two lines", "Alpha\nBravo\n"},
      {"one line", "Alone\r\n"},
      {"a search stopping at a checkpoint", search_to_checkpoint},
  };
}

// What a caller saw through a run of gatherings, a search and more
// gatherings, and what each gathering offered.
struct Seen {
  std::string sent;
  std::vector<std::vector<std::string>> lists;
  int code = -1;
  bool operator==(const Seen&) const = default;
};

class GatheringIndexTest : public DoorTest {
 protected:
  // Checkpoints this many bytes apart, so that these small files have many.
  static constexpr std::uint64_t kSmallSpacing = 1000;
  // `change` runs between the third gathering and the search.
  Seen Calls(const std::string& bytes, std::uint32_t seed, bool checkpoints,
             const std::function<void()>& change = nullptr) {
    ResetEverything();
    RemoteCaller();
    WriteDoorFile("TAGLINES.TXT", bytes);
    app::UseTagCheckpoints(checkpoints, kSmallSpacing);
    vm().fossil.Forget();
    Seen seen;
    seen.code = RunAfterSetup([&] {
      vm().clock.SetTime(static_cast<int>(seed % 24), static_cast<int>(seed * 7 % 60),
                         static_cast<int>(seed * 13 % 60), static_cast<int>(seed * 37 % 100));
      for (int g = 0; g < 6; ++g) {
        if (g == 3) {
          if (change) change();
          vm().fossil.Type(seed % 3 == 0 ? "LINE 1\rN" : seed % 3 == 1 ? "E\rYN" : "ZZZ\r");
          app::SearchTags();
          while (kit::FossilCharReady()) kit::FossilReceive();  // a "Continue?" not asked
        }
        app::GatherTags();
        seen.lists.push_back(Slots());
      }
    });
    app::UseTagCheckpoints(true);
    seen.sent = vm().fossil.output;
    return seen;
  }
};

TEST_F(GatheringIndexTest, PicksThroughCheckpointsAreThePicksOfReadingForward) {
  for (const IndexFile& f : IndexFiles()) {
    for (std::uint32_t seed = 0; seed < 24; ++seed) {
      const Seen forward = Calls(f.bytes, seed, false);
      const Seen seeking = Calls(f.bytes, seed, true);
      ASSERT_EQ(forward.code, 0) << f.name << " seed " << seed;
      ASSERT_EQ(seeking.lists, forward.lists) << f.name << " seed " << seed;
      ASSERT_TRUE(seeking.sent == forward.sent) << f.name << " seed " << seed;
    }
  }
}

TEST_F(GatheringIndexTest, FileChangedSinceTheCountIsReadForward) {
  const std::string bytes = NumberedTaglines(2000);
  for (std::uint32_t seed = 0; seed < 12; ++seed) {
    // Lines added at the top move every line; taken away, the file ends sooner.
    for (const std::string& changed :
         {ShapedTaglines(seed, 300) + bytes, bytes.substr(0, bytes.size() / 3)}) {
      auto change = [&] { WriteDoorFile("TAGLINES.TXT", changed); };
      const Seen forward = Calls(bytes, seed, false, change);
      const Seen seeking = Calls(bytes, seed, true, change);
      ASSERT_EQ(forward.code, 0) << "seed " << seed;
      ASSERT_EQ(seeking.code, 0) << "seed " << seed;
      ASSERT_EQ(seeking.lists, forward.lists) << "seed " << seed;
      ASSERT_TRUE(seeking.sent == forward.sent) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace tvtest
