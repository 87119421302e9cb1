#include "app/taglines.h"

#include <string>

#include "app/boxes.h"
#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/bbs/run.h"
#include "kit/io/output.h"
#include "platform/services.h"

namespace app {
namespace {

constexpr const char* kTaglineFileName = "Taglines.txt";

// The gathering box and its progress bar.
constexpr std::uint8_t kGatherCol = 24;
constexpr std::uint8_t kGatherWidth = 32;
constexpr std::uint8_t kGatherTop = 10;
constexpr std::uint8_t kBarRow = 13;
constexpr std::uint8_t kBarCol = 25;
constexpr std::size_t kBarCells = 30;
constexpr char kShade = '\xB1';
constexpr char kBlock = '\xDB';
constexpr int kBands = 3;  // a pick draws at most one block per third
constexpr std::uint32_t kBandEnds[kBands] = {33, 67, 100};  // percent, inclusive
constexpr int kTakeBackCells = 3;  // cells a pick taken back removes from the bar

// A gathering whose picks keep coming back as duplicates gives up after this
// many take-backs and offers what it has. With ten or more different lines
// and a clock that moves this is never reached in practice; it keeps a clock
// that stands still (or a file changed under the door) from spinning for ever.
constexpr int kMaxTakeBacks = 1000;

// The generator: seed := seed * 134775813 + 1 (mod 2^32).
constexpr std::uint32_t kRandMultiplier = 134775813u;

constexpr std::uint32_t kAllLines = 0xFFFFFFFFu;  // SkipLines as far as the file goes

// Counts the non-blank lines, and the different ones up to kTagSlots. Once
// ten different lines are known the rest is only counted, passed over in one
// go without keeping any of it.
void CountTags() {
  std::array<std::string, kTagSlots> seen;
  std::size_t distinct = 0;
  std::string line;
  while (distinct < seen.size() && !SkipToEof(App.TaglineFile)) {
    ReadTextLine(App.TaglineFile, kTagWidth, line);
    ++App.TagCount;
    bool known = false;
    for (std::size_t i = 0; i < distinct; ++i) known = known || seen[i] == line;
    if (!known) seen[distinct++] = line;
  }
  if (distinct == seen.size()) {
    bool eof = false;
    while (!eof) {
      std::uint32_t skipped = 0;
      kit::CheckIo(App.TaglineFile.SkipLines(kAllLines, skipped, eof));
      App.TagCount += skipped;
    }
  }
  App.DistinctTags = static_cast<std::uint8_t>(distinct);
}

void DrawGatherBox() {
  BoxTop(kGatherTop, kGatherCol, kGatherWidth, LineEnd::kYes);
  BoxTitle(kGatherTop + 1, kGatherCol, "\xBA ", "Gathering 10 random TagLines ", "\xBA",
           LineEnd::kYes);
  BoxSeparator(kGatherTop + 2, kGatherCol, kGatherWidth, LineEnd::kYes);
  BoxEmpty(kGatherTop + 3, kGatherCol, kGatherWidth, LineEnd::kYes);
  BoxBottom(kGatherTop + 4, kGatherCol, kGatherWidth, LineEnd::kYes);
}

void DrawProgressBar() {
  kit::DoorGotoXY(kBarRow, kBarCol);
  Put(kRed, std::string(kBarCells, kShade));
  kit::DoorGotoXY(kBarRow, kBarCol);
}

// Which third of the way line i of a pick of a lines lies in: i * 100 / a,
// rounded to the nearest whole number, against the ends of the thirds.
int BandOf(std::uint32_t i, std::uint32_t a) {
  std::uint32_t p =
      static_cast<std::uint32_t>((std::uint64_t{i} * 200 + a) / (2 * std::uint64_t{a}));
  return p <= kBandEnds[0] ? 0 : p <= kBandEnds[1] ? 1 : 2;
}

// The first line after i that lies in a later third than line i, or a + 1
// (the share only grows with i, so a halving search finds it).
std::uint32_t NextBandStart(std::uint32_t i, std::uint32_t a) {
  const int band = BandOf(i, a);
  std::uint32_t lo = i + 1, hi = a + 1;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (BandOf(mid, a) > band)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Reads the `a`-th line after the current position into `slot`, counting on
// from the first line again after the last, while the bar gains a block in
// each third of the way. Line by line that is: the block of a third that has
// none yet, the end test (at the end the file is reopened and its first line
// read without one), the line. The lines before the pick are only passed
// over, a third at a time, and only the pick is kept.
void Pick(std::uint32_t a, Text<70>& slot) {
  bool marked[kBands] = {};
  std::string line;
  std::uint32_t i = 1;
  while (i <= a) {
    const int band = BandOf(i, a);
    if (!marked[band]) {
      Put(kLightRed, std::string(1, kBlock));
      marked[band] = true;
    }
    const std::uint32_t band_end = NextBandStart(i, a);  // lines i to band_end - 1
    while (i < band_end) {
      if (i == a) {
        if (SkipToEof(App.TaglineFile)) {
          CloseTaglineFile();
          OpenTaglineFile();
        }
        ReadTextLine(App.TaglineFile, kTagWidth, line);
        slot = line;
        ++i;
        break;
      }
      const std::uint32_t upto = band_end < a ? band_end : a;  // passes over i to upto - 1
      std::uint32_t skipped = 0;
      bool eof = false;
      kit::CheckIo(App.TaglineFile.SkipLines(upto - i, skipped, eof));
      i += skipped;
      if (eof) {
        CloseTaglineFile();
        OpenTaglineFile();
        ReadTextLine(App.TaglineFile, 0, line);
        ++i;
      }
    }
  }
}

void TakeBack() {
  Put(kRed, "");
  for (int c = 0; c < kTakeBackCells; ++c) kit::DoorBackspace(kShade);
}

}  // namespace

bool SkipToEof(platform::TextFile& f) {
  bool eof = true;
  kit::CheckIo(f.SeekEof(eof));
  return eof;
}

std::string ReadTextLine(platform::TextFile& f, std::size_t keep) {
  std::string line;
  ReadTextLine(f, keep, line);
  return line;
}

void ReadTextLine(platform::TextFile& f, std::size_t keep, std::string& line) {
  kit::CheckIo(f.ReadLine(line, keep));
}

void OpenTaglineFile() {
  if (App.TaglineFile.is_open()) return;
  if (App.TaglineFile.Reset(App.AppDir + kTaglineFileName) != platform::kDosOk)
    ExitWithReason(kit::kExitTaglines);
}

void CloseTaglineFile() {
  if (App.TaglineFile.is_open()) App.TaglineFile.Close();
}

std::uint32_t DrawTagNumber() {
  platform::Regs r;
  r.set_ah(0x2C);
  platform::dos().Int21(r);
  std::uint32_t seed = (std::uint32_t{r.ch()} << 8 | r.cl()) | (std::uint32_t{r.dh()} << 8 | r.dl())
                                                                   << 16;
  seed = seed * kRandMultiplier + 1u;
  return App.TagCount == 0 ? 0 : (seed >> 16) % App.TagCount;
}

void GatherTags() {
  OpenTaglineFile();
  DrawGatherBox();
  if (App.TagCount == 0) CountTags();
  if (App.TagCount == 0) ExitTaglinesEmpty();
  DrawProgressBar();

  auto& slots = App.TagSlots;
  const int wanted = App.DistinctTags < kTagSlots ? App.DistinctTags : kTagSlots;
  int take_backs = 0;
  int k = 1;  // the slot being filled, from 1
  for (;;) {
    // With a single tagline the generator can only draw 0, which reads
    // nothing; that one line is then the pick.
    Pick(App.TagCount == 1 ? 1 : DrawTagNumber(), slots[k - 1]);
    // A duplicate is taken back and drawn again; the comparison goes on with
    // the emptied slot, so each further empty slot steps back once more.
    const int drawn = k;
    for (int j = 1; j < drawn; ++j) {
      if (slots[drawn - 1] == slots[j - 1]) {
        TakeBack();
        slots[drawn - 1].clear();
        --k;
        ++take_backs;
      }
    }
    if (k == kTagSlots) break;
    int filled = 0;
    for (int s = 0; s < k; ++s) filled += slots[s].empty() ? 0 : 1;
    if (filled >= wanted || take_backs >= kMaxTakeBacks) break;
    ++k;
  }
  // Stopped short of ten: nothing of an earlier list stays behind.
  for (int s = k; s < kTagSlots; ++s) slots[s].clear();
}

void ShowTagList() {
  ShowTitle();
  kit::DoorNewLine();
  for (int n = 0; n < kTagSlots; ++n) {
    const auto& slot = App.TagSlots[n];
    if (slot.empty()) continue;
    Put(kMagenta, " [");
    Put(kYellow, std::string(1, static_cast<char>('0' + n)));
    Put(kMagenta, "] ");
    Put(kLightGreen, "... " + slot, LineEnd::kYes);
  }
  kit::DoorNewLine();
}

}  // namespace app
