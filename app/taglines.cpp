#include "app/taglines.h"

#include <string>

#include "app/boxes.h"
#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/bbs/run.h"
#include "kit/io/input.h"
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

// A pick taken back is drawn again at once while the draw can still come out
// differently: the draw under an unchanged time of day is the same number,
// but it reads on from a new position. A draw of 0 under an unchanged time,
// or this many take-backs in a row under one, waits for the clock to move
// first. On a fast machine the time of day stands still through a whole
// gathering, so without the wait a small file kept drawing the same few lines.
constexpr int kRedrawsPerTime = 10;
// Waiting for the clock: one pause at a time, at most this many for one
// move; a clock that does not move in that time ends the gathering with what
// it has, and so do this many waits in one gathering (about ten seconds), so
// a file whose different lines are hard to reach cannot hold the caller for
// ever.
constexpr std::uint32_t kClockStepMs = 10;
constexpr int kMaxStepsPerMove = 100;
constexpr int kMaxClockWaits = 1000;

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

// The generator's seed from DOS's time of day (INT 21h function 2Ch): CH x
// 256 + CL (hours, minutes) low, DH x 256 + DL (seconds, hundredths) high.
std::uint32_t TimeSeed() {
  platform::Regs r;
  r.set_ah(0x2C);
  platform::dos().Int21(r);
  return (std::uint32_t{r.ch()} << 8 | r.cl()) | (std::uint32_t{r.dh()} << 8 | r.dl()) << 16;
}

// Pauses until DOS's time of day differs from `seed`'s, the watch running
// meanwhile; false when it does not move within kMaxStepsPerMove pauses.
bool WaitForClockToMove(std::uint32_t seed) {
  for (int step = 0; step < kMaxStepsPerMove; ++step) {
    kit::DoorWatch();
    platform::console().Delay(kClockStepMs);
    if (TimeSeed() != seed) return true;
  }
  return false;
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
  const std::uint32_t seed = TimeSeed() * kRandMultiplier + 1u;
  return App.TagCount == 0 ? 0 : (seed >> 16) % App.TagCount;
}

void GatherTags() {
  OpenTaglineFile();
  DrawGatherBox();
  if (App.TagCount == 0) CountTags();
  if (App.TagCount == 0) ExitTaglinesEmpty();
  DrawProgressBar();

  auto& slots = App.TagSlots;
  // A file with fewer than ten different lines fills as many slots as it has
  // different lines; one of them may be the gap a draw of 0 leaves.
  const int wanted = App.DistinctTags < kTagSlots ? App.DistinctTags : kTagSlots;
  int k = 1;          // the slot being filled, from 1
  int same_time = 0;  // take-backs in a row under one time of day
  int clock_waits = 0;
  for (;;) {
    const std::uint32_t seed = TimeSeed();
    // With a single tagline the generator can only draw 0, which reads
    // nothing; that one line is then the pick.
    const std::uint32_t a = App.TagCount == 1 ? 1 : DrawTagNumber();
    Pick(a, slots[k - 1]);
    // A duplicate is taken back and drawn again; the comparison goes on with
    // the emptied slot, so each further empty slot steps back once more.
    const int drawn = k;
    bool taken_back = false;
    for (int j = 1; j < drawn; ++j) {
      if (slots[drawn - 1] == slots[j - 1]) {
        TakeBack();
        slots[drawn - 1].clear();
        --k;
        taken_back = true;
      }
    }
    if (k == wanted) break;
    if (!taken_back) {
      same_time = 0;
      ++k;
      continue;
    }
    if (TimeSeed() != seed) {
      same_time = 0;
    } else if (a == 0 || ++same_time >= kRedrawsPerTime) {
      if (++clock_waits > kMaxClockWaits || !WaitForClockToMove(seed)) break;
      same_time = 0;
    }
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
