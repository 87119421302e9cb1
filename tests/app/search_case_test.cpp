// Which lines a search finds, whatever their length and characters: the
// upper case of each line (accented letters included) against the search
// text, within the line's first 70 characters.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/search.h"
#include "app/state.h"
#include "kit/console/textutil.h"
#include "kit/io/fossil.h"
#include "tests/app/door_fixture.h"

namespace tvtest {
namespace {

class SearchCaseTest : public DoorTest {
 protected:
  SearchCaseTest() { LocalCaller(); }
  // The lines a search for `text` offers.
  std::vector<std::string> Found(const std::string& text) {
    vm().console.PushKeys(text + "\r");
    EXPECT_EQ(RunAfterSetup([] { app::SearchTags(); }), 0);
    std::vector<std::string> found;
    for (const auto& s : app::App.TagSlots)
      if (!s.empty()) found.push_back(s.str());
    return found;
  }
};

TEST_F(SearchCaseTest, MatchesAnywhereInLinesOfEveryLengthAndThroughAccentedLetters) {
  const std::vector<std::string> lines = {
      "pat at the start of a line longer than sixteen",  // 0: in the first block
      "fifteen chars p",                                 // 1: too short for the text
      "exactly 16 c pat",                                // 2: ends a block
      "seventeen chars pAt",                             // 3: the last block overlaps
      std::string(40, '.') + "xPaT",                     // 4: after some blocks
      std::string(20, '-') + "p\x83t\x82 de foie",       // 5: \x83 is a with circumflex
      "short p\x85t",                                    // 6: \x85 is a with grave
      std::string(30, '=') +
          "\x81"
          "ber pa t",                // 7: high byte, no match
      std::string(68, 'y') + "pat",  // 8: cut at 70: "pa" only
      "nothing here at all, none",   // 9
  };
  WriteDoorFile("TAGLINES.TXT", Lines(lines));
  EXPECT_EQ(Found("PAT"),
            (std::vector<std::string>{lines[0], lines[2], lines[3], lines[4], lines[5], lines[6]}));
  EXPECT_EQ(Found("ZQX"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tvtest

namespace tvtest {
namespace {

// The search line by line, as plainly as the rules say it: the end test
// passes over codes up to 32, a line ends at CR (with an LF after it), LF or
// Ctrl-Z, 70 characters of it are kept, and it matches when its upper case
// holds the search text. Each batch and where the file stands after it.
struct ReferenceSearch {
  std::string bytes;
  std::size_t pos = 0;
  bool AtEnd() {
    while (pos < bytes.size() && static_cast<std::uint8_t>(bytes[pos]) <= 32 &&
           bytes[pos] != '\x1A')
      ++pos;
    return pos >= bytes.size() || bytes[pos] == '\x1A';
  }
  std::string Line() {
    std::string line;
    while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n' && bytes[pos] != '\x1A') {
      if (line.size() < app::kTagWidth) line += bytes[pos];
      ++pos;
    }
    if (pos < bytes.size() && bytes[pos] != '\x1A') {
      if (bytes[pos++] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    }
    return line;
  }
  std::vector<std::string> Batch(const std::string& upper_needle) {
    std::vector<std::string> found;
    while (!AtEnd() && found.size() < 10) {
      std::string line = Line();
      if (kit::UpCaseString(line).view().find(upper_needle) != std::string_view::npos)
        found.push_back(line);
    }
    return found;
  }
};

// Files over more than one read buffer with CR LF and LF ends, lone CRs,
// blank and blank-led lines, accented letters, lines past 70 characters and
// past a whole buffer, and a Ctrl-Z before the end.
std::string MixedTaglines(std::uint32_t seed) {
  std::mt19937 rng(seed);
  static const char* kWords[] = {"pat",   "Pat",      "p\x83t", "PAT", "spatula", "tap", "a",
                                 "crème", "cr\x8Ame", "e",      "x",   "path",    "PA",  "T"};
  std::string s;
  while (s.size() < 200 * 1024) {
    const unsigned kind = rng() % 16;
    std::string line;
    if (kind == 0) line = "   ";
    if (kind == 1) line = "\t  ";
    for (unsigned w = rng() % 12; w > 0; --w) line += std::string(kWords[rng() % 14]) + " ";
    if (kind == 2) line = std::string(66 + rng() % 8, '-') + "pat";
    if (kind == 3 && rng() % 40 == 0) line = std::string(70 * 1024, 'y') + "pat";
    s += line + (kind == 4 ? "\r" : kind < 9 ? "\n" : "\r\n");
  }
  // A Ctrl-Z inside a line that holds no match before it; matches follow.
  if (seed % 2) s.insert(s.find('\n', s.size() * 3 / 4) + 1, "x p\x1A pat a path\r\n");
  return s;
}

class SearchReferenceTest : public DoorTest {
 protected:
  SearchReferenceTest() { RemoteCaller(false); }
};

TEST_F(SearchReferenceTest, BatchesAndWhereTheyStopAreThoseOfTheLineByLineSearch) {
  for (std::uint32_t seed = 0; seed < 4; ++seed) {
    const std::string bytes = MixedTaglines(seed);
    for (const std::string typed : {"pat", "a", "e ", " pa", "t", "crem", "zqx", "pat a"}) {
      for (int stop_after : {1, 3, 1000}) {
        ResetEverything();
        RemoteCaller(false);
        WriteDoorFile("TAGLINES.TXT", bytes);
        vm().fossil.Forget();
        std::string keys = typed + "\r";
        for (int b = 1; b < stop_after; ++b) keys += "Y";
        vm().fossil.Type(keys + "N");
        std::int64_t stood = -1;
        ASSERT_EQ(RunAfterSetup([&] {
                    app::SearchTags();
                    stood = app::App.TaglineFile.Tell();
                    while (kit::FossilCharReady()) kit::FossilReceive();  // answers not asked for
                  }),
                  0);
        // The lists the caller saw, one per batch: each on the screen after
        // the "Searching..." notice.
        std::vector<std::vector<std::string>> seen;
        const std::vector<std::string> screens = ScreensSent();
        for (std::size_t i = 0; i + 1 < screens.size(); ++i) {
          if (screens[i].find("Searching...") == std::string::npos) continue;
          std::vector<std::string> list;
          for (const std::string& l : ListIn(screens[i + 1])) list.push_back(l.substr(2));
          seen.push_back(list);
        }
        ReferenceSearch ref{bytes};
        std::vector<std::vector<std::string>> want;
        std::string upper(kit::UpCaseString(typed).view());
        for (int b = 0; b < stop_after && !ref.AtEnd(); ++b) want.push_back(ref.Batch(upper));
        const std::string where = "seed " + std::to_string(seed) + " text '" + typed +
                                  "' batches " + std::to_string(stop_after);
        EXPECT_EQ(seen, want) << where;
        ref.AtEnd();
        EXPECT_EQ(stood, static_cast<std::int64_t>(ref.pos)) << where;
      }
    }
  }
}

}  // namespace
}  // namespace tvtest
