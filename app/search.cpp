// The search screen and the batches of matches read from TAGLINES.TXT; the
// main menu's S.
#include "app/search.h"

#include <array>
#include <string>
#include <string_view>

#include "app/boxes.h"
#include "app/door.h"
#include "app/menu.h"
#include "app/state.h"
#include "app/taglines.h"
#include "kit/console/textutil.h"
#include "kit/core/run.h"
#include "kit/io/input.h"
#include "kit/io/output.h"

namespace app {
namespace {

constexpr std::uint8_t kBoxCol = 30;
constexpr std::uint8_t kBoxWidth = 20;
constexpr std::uint8_t kSearchTop = 10;
constexpr std::uint8_t kInputRow = 13;
constexpr std::uint8_t kInputCol = 32;
constexpr int kSearchTextMax = 16;
constexpr std::uint8_t kNoticeTop = 12;
constexpr std::uint8_t kAskCol = 29;
constexpr std::uint8_t kAskWidth = 23;
constexpr std::uint8_t kAskTop = 15;

Text<kSearchTextMax> AskSearchText() {
  ShowTitle();
  kit::DoorNewLine();
  BoxTop(kSearchTop, kBoxCol, kBoxWidth, LineEnd::kYes);
  BoxTitle(kSearchTop + 1, kBoxCol, "\xBA", "   Search for:    ", "\xBA", LineEnd::kYes);
  BoxSeparator(kSearchTop + 2, kBoxCol, kBoxWidth, LineEnd::kYes);
  BoxEmpty(kSearchTop + 3, kBoxCol, kBoxWidth, LineEnd::kYes);
  BoxBottom(kSearchTop + 4, kBoxCol, kBoxWidth, LineEnd::kYes);
  kit::DoorGotoXY(kInputRow, kInputCol);
  Put(kLightGreen, "");
  return kit::UpCaseString(kit::DoorInputLine("", kit::kInputUpper, kSearchTextMax));
}

void ShowSearching() {
  ShowTitle();
  BoxTop(kNoticeTop, kBoxCol, kBoxWidth, LineEnd::kYes);
  BoxTitle(kNoticeTop + 1, kBoxCol, "\xBA", "   Searching...   ", "\xBA", LineEnd::kYes);
  BoxBottom(kNoticeTop + 2, kBoxCol, kBoxWidth, LineEnd::kYes);
}

// The upper case of every character (kit::UpCaseChar), as one table: a line
// holds the search text when its upper case does.
platform::FoldTable UpperTable() {
  platform::FoldTable t;
  for (std::size_t c = 0; c < t.size(); ++c) t[c] = kit::UpCaseChar(static_cast<char>(c));
  return t;
}

// The next (up to) ten lines of `file` holding `needle` into `slots`, read
// on from the file's position as the end test and the line read take them;
// the slots hold them as read. The file looks for them in its read buffer,
// line by line only around the places where the needle may stand.
void FindBatch(platform::TextFile& file, const Text<kSearchTextMax>& needle,
               std::array<Text<70>, kTagSlots>& slots) {
  for (auto& s : slots) s.clear();
  static const platform::FoldTable upper = UpperTable();
  std::size_t found = 0;
  std::string line;
  while (!SkipToEof(file) && found < slots.size()) {
    bool hit = false;
    kit::CheckIo(file.FindLine(needle.view(), upper, kTagWidth, line, hit));
    if (!hit) break;
    slots[found++] = PrintableTagline(line);
  }
}

char AskContinue() {
  BoxTop(kAskTop, kAskCol, kAskWidth, LineEnd::kYes);
  BoxTitle(kAskTop + 1, kAskCol, "\xBA", " Continue Searching? ", "\xBA", LineEnd::kYes);
  BoxBottom(kAskTop + 2, kAskCol, kAskWidth, LineEnd::kNo);
  return kit::DoorAskKey("", 0);
}

}  // namespace

void SearchTags() {
  RewindTaglineFile();
  // The count tells UTF-8 from code page 437; before any count, a look of its own.
  if (App.TagCount == 0) kit::CheckIo(App.TaglineFile.DetectUtf8());
  const Text<kSearchTextMax> needle = AskSearchText();
  App.MenuKey = 'Y';
  while (!SkipToEof(App.TaglineFile) && App.MenuKey == 'Y' && !needle.empty()) {
    ShowSearching();
    FindBatch(App.TaglineFile, needle, App.TagSlots);
    kit::DoorNewLine();
    ShowTagList();
    if (!SkipToEof(App.TaglineFile)) App.MenuKey = AskContinue();
  }
  TaglineFileMoved();
  kit::DoorNewLine();
  if (needle.empty()) ShowTagList();
  ShowMainMenu();
}

}  // namespace app
