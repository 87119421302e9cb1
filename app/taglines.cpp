// TAGLINES.TXT for the door: the count with its checkpoints, the random
// gathering with its progress bar, and the list screen; used by RunDoor, the
// menu, the search and --check.
#include "app/taglines.h"

#include <algorithm>
#include <string>

#include "app/boxes.h"
#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/core/clock.h"
#include "kit/core/run.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "platform/services.h"

namespace app {
namespace {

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
// or this many take-backs under one, waits for the clock to move first. On a fast machine the time
// of day stands still through a whole gathering, so without the wait a small file kept drawing the
// same few lines.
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

// Checkpoints of the count: the first line in every kCheckpointBytes of the
// file (a pick reads at most about that much before its line), the spacing
// doubled for a file so large that there would be more than kCheckpointsMax
// of them, so the table stays small whatever the file.
constexpr std::uint64_t kCheckpointBytes = 64 * 1024;
constexpr std::uint64_t kCheckpointsMax = 16384;

bool UseCheckpoints = true;
std::uint64_t CheckpointBytes = kCheckpointBytes;

// The tagline file as its directory entry says: size and modification time.
bool FileStamp(std::uint64_t& size, std::int64_t& mtime_ns) {
  platform::DirEntry e;
  const std::string name = App.AppDir + kTaglineFileName;
  if (platform::dos().FindFirst(name, 0, e) != platform::kDosOk) return false;
  size = e.size;
  mtime_ns = e.mtime_ns;
  return true;
}

// The checkpoints still describe the file: it has not changed since the count.
bool CheckpointsHold() {
  TagIndex& ix = App.TagLines;
  if (!ix.valid || !UseCheckpoints) return false;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  if (!FileStamp(size, mtime) || size != ix.size || mtime != ix.mtime_ns) ix.valid = false;
  return ix.valid;
}

// Counts the non-blank lines in one pass over the whole file, many bytes at
// a time, and learns on the way whether it reads as UTF-8 and where its
// checkpoints lie. Then the different lines among the first ones, up to
// kTagSlots of them, read as the picks read them; the file is left at its
// end, as a count line by line leaves it.
void CountTags() {
  platform::TextFile& f = App.TaglineFile;
  TagIndex& ix = App.TagLines;
  ix = TagIndex{};
  std::uint64_t size = 0, size_after = 0;
  std::int64_t mtime = 0, mtime_after = 0;
  const bool stamped = FileStamp(size, mtime);
  const bool at_start = f.Tell() == 0;
  ix.marks.every = CheckpointBytes;
  while (size / ix.marks.every >= kCheckpointsMax) ix.marks.every *= 2;
  ix.marks.at.reserve(size / ix.marks.every + 1);
  ix.marks.line.reserve(size / ix.marks.every + 1);

  platform::TextScan scan;
  kit::CheckIo(f.ScanRest(scan, &ix.marks));
  App.TagCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(scan.lines, UINT32_MAX));
  ix.utf8 = scan.utf8 || f.utf8();  // valid UTF-8, or the byte order mark said so
  ix.end = scan.end;
  if (App.TagCount == 0) return;

  // Whether the first line is blank: then its first non-blank line begins
  // only after the first line end.
  std::string line;
  kit::CheckIo(f.Seek(0));
  ReadTextLine(f, 0, line);
  ix.first_blank = !ix.marks.at.empty() && ix.marks.at.front() >= f.Tell();

  kit::CheckIo(f.Seek(0));
  f.set_utf8(ix.utf8);
  std::array<std::string, kTagSlots> seen;
  std::size_t distinct = 0;
  while (distinct < seen.size() && !SkipToEof(f)) {
    ReadTextLine(f, kTagWidth, line);
    line = PrintableTagline(line);
    bool known = false;
    for (std::size_t i = 0; i < distinct; ++i) known = known || seen[i] == line;
    if (!known) seen[distinct++] = line;
  }
  App.DistinctTags = static_cast<std::uint8_t>(distinct);
  kit::CheckIo(f.Seek(ix.end));
  ix.line = App.TagCount;
  ix.line_known = true;
  ix.size = size;
  ix.mtime_ns = mtime;
  ix.valid = at_start && stamped && !ix.marks.at.empty() && FileStamp(size_after, mtime_after) &&
             size_after == size && mtime_after == mtime;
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
void PickReadingForward(std::uint32_t a, Text<70>& slot) {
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
        if (SkipToEof(App.TaglineFile)) RewindTaglineFile();
        ReadTextLine(App.TaglineFile, kTagWidth, line);
        slot = PrintableTagline(line);
        ++i;
        break;
      }
      const std::uint32_t upto = band_end < a ? band_end : a;  // passes over i to upto - 1
      std::uint32_t skipped = 0;
      bool eof = false;
      kit::CheckIo(App.TaglineFile.SkipLines(upto - i, skipped, eof));
      i += skipped;
      if (eof) {
        RewindTaglineFile();
        ReadTextLine(App.TaglineFile, 0, line);
        ++i;
      }
    }
  }
}

// Which line the file stands before: the lines that begin before its
// position, counted from the checkpoint before it.
void FindLineFromPosition() {
  platform::TextFile& f = App.TaglineFile;
  TagIndex& ix = App.TagLines;
  const std::int64_t at = f.Tell();
  ix.line_known = true;
  if (at >= ix.end) {
    ix.line = App.TagCount;
    return;
  }
  const auto& at_ = ix.marks.at;
  auto after = std::upper_bound(at_.begin(), at_.end(), at - 1);
  if (after == at_.begin()) {
    ix.line = 0;
    return;
  }
  const auto c = static_cast<std::size_t>(after - at_.begin() - 1);
  std::uint32_t line = ix.marks.line[c];
  kit::CheckIo(f.Seek(at_[c]));
  for (;;) {
    std::uint32_t skipped = 0;
    bool eof = false;
    kit::CheckIo(f.SkipLines(1, skipped, eof));
    line += skipped;
    if (eof || SkipToEof(f) || f.Tell() >= at) break;
  }
  ix.line = line;
}

// The same pick through the checkpoints: where the forward reading would
// end is worked out from the line the file stands before, and the file is
// read only from the checkpoint before that line (or reopened for its first
// line, read without the end test, when the reading would end there).
void PickBySeeking(std::uint32_t a, Text<70>& slot) {
  bool marked[kBands] = {};
  for (std::uint32_t i = 1; i <= a; i = NextBandStart(i, a)) {
    const int band = BandOf(i, a);
    if (!marked[band]) Put(kLightRed, std::string(1, kBlock));
    marked[band] = true;
  }
  TagIndex& ix = App.TagLines;
  if (!ix.line_known) FindLineFromPosition();
  const std::uint64_t lines = App.TagCount;
  // After a reopening the first line is read without the end test; the next
  // read gives line 0 again when that first line was blank, else line 1.
  const std::uint64_t after_first = ix.first_blank ? 0 : 1;
  const std::uint64_t cycle = 1 + lines - after_first;  // reads from one reopening to the next
  std::uint64_t target = 0;
  bool first_line = false;
  if (a <= lines - ix.line) {
    target = ix.line + a - 1;
  } else {
    const std::uint64_t past_end = (a - (lines - ix.line) - 1) % cycle;
    first_line = past_end == 0;
    target = after_first + past_end - 1;
    RewindTaglineFile();
  }
  std::string line;
  platform::TextFile& f = App.TaglineFile;
  if (first_line) {
    ReadTextLine(f, kTagWidth, line);
    ix.line = static_cast<std::uint32_t>(after_first);
  } else {
    // The last checkpoint at or before the line (the first is line 0).
    const auto& lines_ = ix.marks.line;
    const auto c = static_cast<std::size_t>(std::upper_bound(lines_.begin(), lines_.end(), target) -
                                            lines_.begin() - 1);
    kit::CheckIo(f.Seek(ix.marks.at[c]));
    std::uint32_t skipped = 0;
    bool eof = false;
    kit::CheckIo(f.SkipLines(static_cast<std::uint32_t>(target - lines_[c]), skipped, eof));
    SkipToEof(f);
    ReadTextLine(f, kTagWidth, line);
    ix.line = static_cast<std::uint32_t>(target + 1);
  }
  slot = PrintableTagline(line);
}

// A draw of 0 reads nothing and leaves the slot as it was.
void Pick(std::uint32_t a, Text<70>& slot, bool seeking) {
  if (a == 0) return;
  if (seeking)
    PickBySeeking(a, slot);
  else
    PickReadingForward(a, slot);
}

void TakeBack() {
  Put(kRed, "");
  for (int c = 0; c < kTakeBackCells; ++c) kit::DoorBackspace(kShade);
}

// The generator's seed from DOS's time of day (INT 21h function 2Ch), read
// anew for every draw: CH x 256 + CL (hours, minutes) low, DH x 256 + DL
// (seconds, hundredths) high.
std::uint32_t TimeSeed() {
  const kit::DosTime t = kit::ReadDosClock();
  const std::uint32_t low = std::uint32_t{t.hour} << 8 | t.minute;
  const std::uint32_t high = std::uint32_t{t.second} << 8 | t.hundredths;
  return low | high << 16;
}

// Pauses until DOS's time of day differs from `seed`'s, the watch running
// meanwhile; false when it does not move within kMaxStepsPerMove pauses.
bool WaitForClockToMove(std::uint32_t seed) {
  for (int step = 0; step < kMaxStepsPerMove; ++step) {
    kit::DoorWatch();
    kit::ConsoleDelay(kClockStepMs);
    if (TimeSeed() != seed) return true;
  }
  return false;
}

// The generator's one step from the time's seed, as a number below TagCount.
std::uint32_t DrawFrom(std::uint32_t time_seed) {
  const std::uint32_t seed = time_seed * kRandMultiplier + 1u;
  return App.TagCount == 0 ? 0 : (seed >> 16) % App.TagCount;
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
  if (const std::uint16_t e = App.TaglineFile.Reset(App.AppDir + kTaglineFileName))
    ExitCannotOpen(kit::kExitTaglines, App.AppDir + "TAGLINES.TXT", e);
  App.TaglineFile.set_utf8(App.TagLines.utf8);
  App.TagLines.line = 0;  // at the start
  App.TagLines.line_known = true;
}

void UseTagCheckpoints(bool on, std::uint64_t every_bytes) {
  UseCheckpoints = on;
  CheckpointBytes = every_bytes > 0 ? every_bytes : kCheckpointBytes;
}

void TaglineFileMoved() {
  App.TagLines.line_known = false;
}

void RewindTaglineFile() {
  if (!App.TaglineFile.is_open()) {
    OpenTaglineFile();
    return;
  }
  kit::CheckIo(App.TaglineFile.Seek(0));
  App.TagLines.line = 0;  // at the start
  App.TagLines.line_known = true;
}

std::string PrintableTagline(std::string_view line) {
  constexpr char kTab = '\t';
  constexpr std::uint8_t kFirstPrintable = 0x20;
  constexpr std::uint8_t kDel = 0x7F;
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == kTab)
      out += ' ';
    else if (b >= kFirstPrintable && b != kDel)
      out += c;
  }
  return out;
}

void CloseTaglineFile() {
  if (App.TaglineFile.is_open()) App.TaglineFile.Close();
}

std::uint32_t DrawTagNumber() {
  return DrawFrom(TimeSeed());
}

void GatherTags() {
  OpenTaglineFile();
  DrawGatherBox();
  if (App.TagCount == 0) CountTags();
  if (App.TagCount == 0) ExitTaglinesEmpty();
  DrawProgressBar();
  const bool seeking = CheckpointsHold();

  auto& slots = App.TagSlots;
  // A file with fewer than ten different lines fills as many slots as it has
  // different lines; one of them may be the gap a draw of 0 leaves.
  const int wanted = App.DistinctTags < kTagSlots ? App.DistinctTags : kTagSlots;
  int k = 1;          // the slot being filled, from 1
  int same_time = 0;  // take-backs in a row under one time of day
  int clock_waits = 0;
  std::uint32_t counted_under = 0;  // the time of day same_time counts under
  for (;;) {
    const std::uint32_t seed = TimeSeed();
    // Take-backs are counted under one time of day, kept picks between
    // them or not: picks that come round again under a standing clock can
    // keep one pick and take back the next for ever.
    if (seed != counted_under) {
      same_time = 0;
      counted_under = seed;
    }
    // With a single tagline the generator can only draw 0, which reads
    // nothing; that one line is then the pick.
    const std::uint32_t a = App.TagCount == 1 ? 1 : DrawFrom(seed);
    Pick(a, slots[k - 1], seeking);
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
      ++k;
      continue;
    }
    if (a == 0 || ++same_time >= kRedrawsPerTime) {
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
