// The personal tagline screen and the two word filters with their
// before-and-after screen; the main menu calls them for every chosen line.
#include "app/filters.h"

#include <string>

#include "app/boxes.h"
#include "app/door.h"
#include "app/menu.h"
#include "app/state.h"
#include "app/taglines.h"
#include "app/termination.h"
#include "kit/console/textutil.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/input.h"
#include "kit/io/output.h"

namespace app {
namespace {

constexpr const char* kPrefix = "... ";
constexpr char kMask = '*';

constexpr std::uint8_t kWideCol = 2;
constexpr std::uint8_t kWideWidth = 78;
constexpr std::uint8_t kTextCol = 4;
constexpr std::uint8_t kTitleWidth = 76;  // inside the wide box
constexpr std::uint8_t kAskCol = 29;
constexpr std::uint8_t kAskWidth = 21;

// Personal tagline screen.
constexpr std::uint8_t kPersonalTop = 5;
constexpr std::uint8_t kPersonalInputRow = 8;
constexpr std::uint8_t kPersonalAskTop = 12;

// Before/after screen.
constexpr std::uint8_t kCompareTop = 5;
constexpr std::uint8_t kBeforeRow = 8;
constexpr std::uint8_t kAfterRow = 12;
constexpr std::uint8_t kCompareAskTop = 14;

// The "Use this TagLine?" box: every row without a line end but the top.
void DrawUseQuestion(std::uint8_t top) {
  BoxTop(top, kAskCol, kAskWidth, LineEnd::kYes);
  BoxTitle(top + 1, kAskCol, "\xBA", " Use this TagLine? ", "\xBA", LineEnd::kNo);
  BoxBottom(top + 2, kAskCol, kAskWidth, LineEnd::kNo);
}

// One filter pass over `line` with the entries of an open filter file, which
// it closes; whether it masked anything.
bool FilterPass(platform::TextFile& file, bool whole_word, Text<70>& line) {
  bool changed = false;
  while (!SkipToEof(file)) {
    Text<15> entry = ReadTextLine(file, kFilterEntryWidth);
    changed = MaskEntry(line, entry, whole_word) || changed;
  }
  kit::CheckIo(file.Close());
  return changed;
}

// Opens a filter file at its start, reading it as UTF-8 when it was saved so.
void OpenFilter(platform::TextFile& file, const char* name, std::uint8_t reason) {
  if (file.is_open()) return;
  const Text<255> path = App.AppDir + name;
  if (const std::uint16_t e = file.Reset(path)) ExitCannotOpen(reason, path, e);
  kit::CheckIo(file.DetectUtf8());
}

void ShowComparison(const Text<70>& before, const Text<70>& after) {
  ShowTitle();
  BoxTop(kCompareTop, kWideCol, kWideWidth, LineEnd::kYes);
  BoxTitle(kCompareTop + 1, kWideCol, "\xBA",
           kit::PadRight(" TagLine BEFORE the filtering:", kTitleWidth), "\xBA", LineEnd::kYes);
  BoxSeparator(kCompareTop + 2, kWideCol, kWideWidth, LineEnd::kYes);
  BoxEmpty(kCompareTop + 3, kWideCol, kWideWidth, LineEnd::kYes);
  BoxSeparator(kCompareTop + 4, kWideCol, kWideWidth, LineEnd::kYes);
  BoxTitle(kCompareTop + 5, kWideCol, "\xBA",
           kit::PadRight(" TagLine AFTER the filtering:", kTitleWidth), "\xBA", LineEnd::kYes);
  BoxSeparator(kCompareTop + 6, kWideCol, kWideWidth, LineEnd::kYes);
  BoxEmpty(kCompareTop + 7, kWideCol, kWideWidth, LineEnd::kYes);
  BoxBottom(kCompareTop + 8, kWideCol, kWideWidth, LineEnd::kYes);
  kit::DoorGotoXY(kBeforeRow, kTextCol);
  Put(kLightGreen, before, LineEnd::kYes);
  kit::DoorGotoXY(kAfterRow, kTextCol);
  Put(kLightGreen, after, LineEnd::kYes);
  DrawUseQuestion(kCompareAskTop);
}

}  // namespace

bool MaskEntry(Text<70>& line, const Text<15>& entry, bool whole_word) {
  if (entry.view().find_first_not_of(kMask) == std::string_view::npos) return false;
  const Text<255> pattern = kit::UpCaseString(whole_word ? " " + entry + " " : entry.str());
  const std::size_t skip = whole_word ? 1 : 0;  // the entry follows the leading space
  bool changed = false;
  for (;;) {
    const std::size_t p = kit::UpCaseString(line).view().find(pattern.view());
    if (p == std::string_view::npos) return changed;
    for (std::size_t i = 0; i < entry.size(); ++i) line.set(p + skip + i, kMask);
    changed = true;
  }
}

void OpenFFilterFile() {
  OpenFilter(App.FFilterFile, kFFilterName, kit::kExitFFilter);
}
void OpenPFilterFile() {
  OpenFilter(App.PFilterFile, kPFilterName, kit::kExitPFilter);
}

void AskPersonalTag() {
  ShowTitle();
  BoxTop(kPersonalTop, kWideCol, kWideWidth, LineEnd::kYes);
  BoxTitle(kPersonalTop + 1, kWideCol, "\xBA",
           std::string(25, ' ') + "Enter your personal TagLine" + std::string(24, ' '), "\xBA",
           LineEnd::kYes);
  BoxSeparator(kPersonalTop + 2, kWideCol, kWideWidth, LineEnd::kYes);
  BoxEmpty(kPersonalTop + 3, kWideCol, kWideWidth, LineEnd::kYes);
  BoxBottom(kPersonalTop + 4, kWideCol, kWideWidth, LineEnd::kYes);
  kit::DoorGotoXY(kPersonalInputRow, kTextCol);
  Put(kLightGreen, kPrefix);
  App.ChosenTag = kit::DoorInputLine("", kit::kInputAny, static_cast<int>(kTagWidth));
  // The line input keeps a typed LF, FF, VT or BEL as a character; in the
  // message it would break the tagline over lines or reach the BBS's reader
  // as a control code, so a personal tagline keeps printable characters only,
  // as a line of the file does.
  App.ChosenTag = PrintableTagline(App.ChosenTag.view());
  DrawUseQuestion(kPersonalAskTop);
  if (!App.ChosenTag.empty() && kit::DoorAskKey("", 0) == 'N') App.ChosenTag.clear();
}

void FilterAndConfirm() {
  App.ChosenTag = kPrefix + App.ChosenTag + " ";
  const Text<70> before = App.ChosenTag;
  bool changed = false;
  if (kit::FileExists(App.AppDir + kFFilterName)) {
    OpenFFilterFile();
    changed = FilterPass(App.FFilterFile, true, App.ChosenTag) || changed;
  }
  if (kit::FileExists(App.AppDir + kPFilterName)) {
    OpenPFilterFile();
    changed = FilterPass(App.PFilterFile, false, App.ChosenTag) || changed;
  }
  if (!changed) return;
  ShowComparison(before, App.ChosenTag);
  if (kit::DoorAskKey("", 0) == 'N') {
    App.ChosenTag.clear();
    App.TagAccepted = false;
    ShowTagList();
    ShowMainMenu();
  } else {
    App.TagAccepted = true;
  }
}

}  // namespace app
