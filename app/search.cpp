#include "app/search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <string>
#include <string_view>

#include "app/boxes.h"
#include "app/door.h"
#include "app/menu.h"
#include "app/state.h"
#include "app/taglines.h"
#include "kit/bbs/run.h"
#include "kit/console/textutil.h"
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
constexpr int kInputCapitals = 1;  // DoorInputLine kind: a to z typed as capitals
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
  return kit::UpCaseString(kit::DoorInputLine("", kInputCapitals, kSearchTextMax));
}

void ShowSearching() {
  ShowTitle();
  BoxTop(kNoticeTop, kBoxCol, kBoxWidth, LineEnd::kYes);
  BoxTitle(kNoticeTop + 1, kBoxCol, "\xBA", "   Searching...   ", "\xBA", LineEnd::kYes);
  BoxBottom(kNoticeTop + 2, kBoxCol, kBoxWidth, LineEnd::kYes);
}

// The upper case of every character (kit::UpCaseChar), as one table, and
// whether it leaves the codes below 80h as plain ASCII does (a to z become A
// to Z, nothing else changes): then sixteen such characters at a time can be
// upper-cased at once.
struct UpperTable {
  std::array<char, 256> upper;
  bool ascii_plain = true;
};

UpperTable MakeUpperTable() {
  UpperTable t;
  for (std::size_t c = 0; c < t.upper.size(); ++c) {
    t.upper[c] = kit::UpCaseChar(static_cast<char>(c));
    const char plain = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (c < 0x80 && t.upper[c] != plain) t.ascii_plain = false;
  }
  return t;
}

// `to` := the upper case of `from`, character by character.
void UpperInto(const UpperTable& t, const std::string& from, std::string& to) {
  to.resize(from.size());
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  if (t.ascii_plain && from.size() >= kBlock) {
    const __m128i before_a = _mm_set1_epi8('a' - 1);
    const __m128i after_z = _mm_set1_epi8('z' + 1);
    const __m128i case_bit = _mm_set1_epi8('a' - 'A');
    // Blocks of sixteen; the last one ends at the end and may overlap the
    // one before (both write the same upper case there).
    for (std::size_t at = 0;; at += kBlock) {
      if (at + kBlock > from.size()) at = from.size() - kBlock;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from.data() + at));
      if (_mm_movemask_epi8(v) != 0) {  // a code of 80h or above: the table
        for (std::size_t j = at; j < at + kBlock; ++j)
          to[j] = t.upper[static_cast<std::uint8_t>(from[j])];
      } else {
        const __m128i lower =
            _mm_and_si128(_mm_cmpgt_epi8(v, before_a), _mm_cmpgt_epi8(after_z, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to.data() + at),
                         _mm_sub_epi8(v, _mm_and_si128(lower, case_bit)));
      }
      if (at + kBlock == from.size()) return;
    }
  }
#endif
  for (; i < from.size(); ++i) to[i] = t.upper[static_cast<std::uint8_t>(from[i])];
}

// The next (up to) ten lines holding `needle`, read on from the file's
// position; the slots hold them as read. A line holds the needle when its
// upper case (kit::UpCaseString) does; one buffer serves every line.
void FindBatch(const Text<kSearchTextMax>& needle) {
  for (auto& s : App.TagSlots) s.clear();
  const UpperTable table = MakeUpperTable();
  std::size_t found = 0;
  std::string line, upper_line;
  while (!SkipToEof(App.TaglineFile) && found < App.TagSlots.size()) {
    ReadTextLine(App.TaglineFile, kTagWidth, line);
    UpperInto(table, line, upper_line);
    if (std::string_view(upper_line).find(needle.view()) != std::string_view::npos)
      App.TagSlots[found++] = line;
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
  CloseTaglineFile();
  OpenTaglineFile();
  // The count tells UTF-8 from code page 437; before any count, a look of its own.
  if (App.TagCount == 0) kit::CheckIo(App.TaglineFile.DetectUtf8());
  const Text<kSearchTextMax> needle = AskSearchText();
  App.MenuKey = 'Y';
  while (!SkipToEof(App.TaglineFile) && App.MenuKey == 'Y' && !needle.empty()) {
    ShowSearching();
    FindBatch(needle);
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
