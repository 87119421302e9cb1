// Tagline and filter files saved as UTF-8 by a Linux editor: their lines
// reach the caller, the search and the message in code page 437, cut at 70
// characters (not bytes); a code page 437 file reads byte for byte as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/search.h"
#include "app/state.h"
#include "app/taglines.h"
#include "tests/app/door_fixture.h"

namespace tvtest {
namespace {

// The same lines in UTF-8 and in code page 437.
struct Accented {
  std::string utf8, cp437;
};

std::vector<Accented> AccentedLines() {
  std::string long_utf8, long_cp437;
  for (int i = 0; i < 60; ++i) {
    long_utf8 += "\xC3\xA9";  // é
    long_cp437 += "\x82";
  }
  return {
      {"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e for two",
       "Cr\x8Ame br\x96l\x82"
       "e for two"},
      {"Stra\xC3\x9F"
       "e und Caf\xC3\xA9",
       "Stra\xE1"
       "e und Caf\x82"},
      {"\xE2\x82\xAC 5 is not in the code page", "? 5 is not in the code page"},
      {"A box \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 drawn", "A box \xC9\xCD\xBB drawn"},
      // Seventy characters are kept, wherever the bytes end.
      {long_utf8 + "crepe suzette", long_cp437 + "crepe suze"},
  };
}

class Utf8FilesTest : public DoorTest {
 protected:
  Utf8FilesTest() { LocalCaller(); }
  std::vector<std::string> Filled() const {
    std::vector<std::string> v;
    for (const auto& s : app::App.TagSlots)
      if (!s.empty()) v.push_back(s.str());
    return v;
  }
};

TEST_F(Utf8FilesTest, TaglinesSavedAsUtf8AreOfferedInCodePage437) {
  for (const char* mark : {"", "\xEF\xBB\xBF"}) {
    ResetEverything();
    LocalCaller();
    std::string file = mark;
    std::vector<std::string> want;
    for (const Accented& a : AccentedLines()) {
      file += a.utf8 + "\r\n";
      want.push_back(a.cp437);
    }
    WriteDoorFile("TAGLINES.TXT", file);
    ASSERT_EQ(RunAfterSetup([&] {
                vm().clock.SetTime(12, 0, 0, 9);
                app::GatherTags();
              }),
              0);
    std::vector<std::string> got = Filled();
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << (*mark ? "with" : "without") << " the byte order mark";
  }
}

TEST_F(Utf8FilesTest, SearchMatchesUtf8LinesAsCodePage437WithinSeventyCharacters) {
  std::string file;
  for (const Accented& a : AccentedLines()) file += a.utf8 + "\n";
  WriteDoorFile("TAGLINES.TXT", file);
  auto found = [&](const std::string& text) {
    ResetEverything();
    LocalCaller();
    vm().console.PushKeys(text + "\r");
    EXPECT_EQ(RunAfterSetup([] { app::SearchTags(); }), 0);
    return Filled();
  };
  const std::vector<Accented> lines = AccentedLines();
  EXPECT_EQ(found("creme brul"), std::vector<std::string>{lines[0].cp437});  // è and û fold
  EXPECT_EQ(found("crepe suze"), std::vector<std::string>{lines[4].cp437});  // at 60 characters
  EXPECT_EQ(found("crepe suzet"), std::vector<std::string>{});               // past 70
}

TEST_F(Utf8FilesTest, FilterFileSavedAsUtf8MasksAccentedWords) {
  RemoteCaller(false);
  WriteDoorFile("TAGLINES.TXT", AccentedLines()[0].utf8 + "\r\n");
  WriteDoorFile("PFILTER.TXT", "cr\xC3\xA8me\n");
  vm().fossil.Type("Y0Y");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Message(),
            "Hello there.\r\n... ***** br\x96l\x82"
            "e for two \r\n" +
                std::string(kSignatureLine));
}

}  // namespace
}  // namespace tvtest
