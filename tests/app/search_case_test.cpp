// Which lines a search finds, whatever their length and characters: the
// upper case of each line (accented letters included) against the search
// text, within the line's first 70 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/search.h"
#include "app/state.h"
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
