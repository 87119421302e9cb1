// The append leaves the message as it was or with exactly its two lines
// more, whatever else happens: one door at a time holds the message's lock
// from finding the cut to the end of the append, and the new message is
// written beside the old one and put in its place in one step (a rename),
// so a kill at any moment leaves the one or the other. Where no new file
// can stand in for the old one as the BBS has it (another owner, a second
// link, an ACL, a directory the door may not write, no room for a copy),
// the lines go in place instead: in one write at the cut, over the bytes the
// cut gives up, and only then is the file cut to its new end; a failed
// write puts those bytes back, so the message is exactly as it was.
#include "app/append.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/boxes.h"
#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "platform/cp437.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace app {
namespace {

constexpr std::string_view kSignatureMark = "[+] ";  // before the door's title
constexpr std::uint32_t kReadingPauseMs = 5000;
constexpr std::uint32_t kPauseSliceMs = 250;  // the reading pause looks at the carrier this often
constexpr std::int64_t kCtrlZWindow = 128;    // bytes at the end looked at for a Ctrl-Z
constexpr std::size_t kScanChunk = 64 * 1024;
// A second door on the message holds its lock for the milliseconds its
// append takes; a lock held this long is no door's.
constexpr std::uint32_t kLockWaitMs = 10000;
constexpr std::uint32_t kLockPollMs = 50;
constexpr int kOpensMax = 16;  // new files put in MSGTMP's place while this door waited
constexpr std::string_view kStandInName = "MSGTMP.$$$";  // the new message, beside the old
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kForAppending = " for appending";  // in the line of an exit 32

constexpr std::uint8_t kNoticeCol = 23;
constexpr std::uint8_t kNoticeWidth = 29;
constexpr std::uint8_t kNoticeTop = 8;
constexpr std::uint8_t kTagCol = 2;
constexpr std::uint8_t kTagBoxWidth = 78;
constexpr std::uint8_t kTagTop = 12;
constexpr std::uint8_t kTagTextCol = 4;

// Reads `n` bytes at `at` into `out` (fewer at the end of the file).
std::uint16_t ReadAt(int h, std::int64_t at, std::size_t n, std::string& out) {
  auto& dos = platform::dos();
  std::int64_t pos = 0;
  out.resize(n);
  std::size_t got = 0;
  std::uint16_t e = dos.Seek(h, at, platform::kSeekStart, pos);
  if (!e) e = dos.Read(h, out.data(), n, got);
  out.resize(e ? 0 : got);
  return e;
}

// What the text before the cut says of the lines to come: LF line ends when
// it has an LF and no CR (a message with CR LF, a CR anywhere, or no line end
// at all gets CR LF); UTF-8 when it begins with the byte order mark or its
// bytes of 80h and above all form UTF-8; whether its last line lacks its end.
std::uint16_t ScanMessage(int h, MessageFile& m) {
  bool lf = false, cr = false, high = false, bom = false;
  char last = '\n';
  platform::Utf8Check utf8;
  std::string chunk;
  for (std::int64_t at = 0; at < m.cut; at += static_cast<std::int64_t>(kScanChunk)) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kScanChunk, m.cut - at));
    if (std::uint16_t e = ReadAt(h, at, n, chunk)) return e;
    if (chunk.empty()) break;
    if (at == 0) bom = chunk.starts_with(kByteOrderMark);
    cr = cr || chunk.find('\r') != std::string::npos;
    lf = lf || chunk.find('\n') != std::string::npos;
    high = high || std::any_of(chunk.begin(), chunk.end(),
                               [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
    utf8.Feed(chunk);
    last = chunk.back();
  }
  m.lf_only = lf && !cr;
  m.utf8 = bom || (high && utf8.valid());
  const bool only_bom = bom && m.cut == static_cast<std::int64_t>(kByteOrderMark.size());
  m.unended = last != '\r' && last != '\n' && !only_bom;
  return platform::kDosOk;
}

// Finds the cut and keeps the bytes after it, and learns what ScanMessage
// tells. Nothing is changed on disk.
std::uint16_t ReadFacts(int h, MessageFile& m) {
  std::uint16_t e = platform::dos().Seek(h, 0, platform::kSeekEnd, m.size);
  const std::int64_t from = std::max<std::int64_t>(0, m.size - kCtrlZWindow);
  std::string window;
  if (!e) e = ReadAt(h, from, static_cast<std::size_t>(m.size - from), window);
  if (e) return e;
  const std::size_t z = window.find(static_cast<char>(platform::kCtrlZ));
  m.cut = z == std::string::npos ? m.size : from + static_cast<std::int64_t>(z);
  m.tail = window.substr(static_cast<std::size_t>(m.cut - from));
  return ScanMessage(h, m);
}

std::string NodeDir() {
  return platform::dos().LinuxPath(".");
}

// Opens MSGTMP and takes its lock, waiting for a door that holds it. A
// door before this one may have put a new MSGTMP in the place of the one
// locked here: then the new one is opened and locked in its turn.
void OpenLocked(MessageFile& m) {
  auto& dos = platform::dos();
  std::uint32_t waited = 0;
  for (int opened = 1;; ++opened) {
    int h = -1;
    if (const std::uint16_t oe = dos.Open(kMessageFileName, platform::kOpenReadWrite, h)) {
      // A node directory removed under the door is a directory error.
      if (!kit::CurrentDirKnown()) kit::UntoldCurrentDir(".");
      ExitCannotOpen(kit::kExitMsgTmp, "MSGTMP", oe, kForAppending);
    }
    std::uint16_t e = dos.LockFile(h, true);
    for (; e == platform::kDosLockViolation && waited < kLockWaitMs; waited += kLockPollMs) {
      kit::Pause(kLockPollMs);
      e = dos.LockFile(h, true);
    }
    if (e == platform::kDosLockViolation) {
      dos.Close(h);
      ExitCannotOpen(kit::kExitMsgTmp, "MSGTMP",
                     "locked by another program for " + std::to_string(kLockWaitMs / 1000) +
                         " seconds, a second door on this node?",
                     kForAppending);
    }
    if (e) {
      kit::SysopNotice("cannot lock MSGTMP in " + NodeDir() + " (" + kit::DosErrorWords(e) +
                       "); appending without the lock");
    }
    bool same = true;
    if (!e && opened < kOpensMax && dos.SameFile(h, kMessageFileName, same) == platform::kDosOk &&
        !same) {
      dos.Close(h);
      continue;
    }
    m.handle = h;
    return;
  }
}

// The tagline and the signature line in the message's own line ends and
// encoding, after a line end of its own when its last line has none.
std::string LinesToAppend(const MessageFile& m, const Text<70>& tagline) {
  const std::string eol = m.lf_only ? "\n" : "\r\n";
  std::string tag;
  if (m.utf8) {
    for (char c : tagline.view()) platform::AppendCp437AsUtf8(static_cast<std::uint8_t>(c), tag);
  } else {
    tag = tagline.str();
  }
  return (m.unended ? eol : std::string()) + tag + eol + std::string(kSignatureMark) + kDoorTitle +
         eol;
}

// Writes the message before the cut and `lines` to a new file beside it and
// puts that in its place. False, with MSGTMP untouched and nothing left
// beside it, when that cannot be done (the lines then go in place).
bool ReplaceMessage(MessageFile& m, const std::string& lines) {
  auto& dos = platform::dos();
  dos.Delete(kStandInName);  // one a door that was killed left behind
  int t = -1;
  if (dos.CreateStandIn(kMessageFileName, kStandInName, t) != platform::kDosOk) return false;
  std::uint16_t e = platform::kDosOk;
  std::string chunk;
  std::size_t put = 0;
  for (std::int64_t at = 0; !e && at < m.cut; at += static_cast<std::int64_t>(kScanChunk)) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kScanChunk, m.cut - at));
    e = ReadAt(m.handle, at, n, chunk);
    if (!e && chunk.size() != n) e = platform::kIoReadPastEof;
    if (!e) e = dos.Write(t, chunk.data(), chunk.size(), put);
  }
  if (!e) e = dos.Write(t, lines.data(), lines.size(), put);
  if (!e) e = dos.Commit(t);
  const std::uint16_t c = dos.Close(t);
  if (!e) e = c;
  if (!e) e = dos.Rename(kStandInName, kMessageFileName);
  if (e) {
    dos.Delete(kStandInName);
    return false;
  }
  dos.Close(m.handle);  // lets the lock go
  m.handle = -1;
  return true;
}

// Puts the first `overwritten` bytes of the tail back at the cut and gives
// the file its old size again.
std::uint16_t PutBack(int h, const MessageFile& m, std::size_t overwritten) {
  auto& dos = platform::dos();
  std::int64_t pos = 0;
  std::size_t put = 0;
  const std::size_t n = std::min(overwritten, m.tail.size());
  std::uint16_t e = platform::kDosOk;
  if (n > 0) {
    e = dos.Seek(h, m.cut, platform::kSeekStart, pos);
    if (!e) e = dos.Write(h, m.tail.data(), n, put);
  }
  if (!e) e = dos.Seek(h, m.size, platform::kSeekStart, pos);
  if (!e) e = dos.Truncate(h);
  return e;
}

void TellNotPutBack(std::uint16_t e) {
  kit::SysopNotice("MSGTMP in " + NodeDir() +
                   " could not be put back as it was after a failed append (" +
                   kit::DosErrorWords(e) + ")");
}

// Writes `lines` at the cut and cuts the file after them; on a failure puts
// the message back as it was and ends the run as a run-time error with the
// failure's code (101, a full disk, ends silently).
void WriteAtCut(MessageFile& m, const std::string& lines) {
  auto& dos = platform::dos();
  // While the old tail is longer than the lines, its leftover stays behind a
  // Ctrl-Z until the cut below: no moment shows more than the two lines.
  std::string out = lines;
  if (out.size() < m.tail.size()) out += static_cast<char>(platform::kCtrlZ);
  std::size_t put = 0;
  std::int64_t pos = 0;
  std::uint16_t e = dos.Seek(m.handle, m.cut, platform::kSeekStart, pos);
  if (!e) e = dos.Write(m.handle, out.data(), out.size(), put);
  if (!e && put != out.size()) e = platform::kIoDiskWriteError;
  const std::int64_t end = m.cut + static_cast<std::int64_t>(lines.size());
  if (!e && end < m.size) {
    e = dos.Seek(m.handle, end, platform::kSeekStart, pos);
    if (!e) e = dos.Truncate(m.handle);
  }
  if (e) {
    if (std::uint16_t b = PutBack(m.handle, m, put)) TellNotPutBack(b);
    dos.Close(m.handle);
    m.handle = -1;
    kit::RunTimeError(e);
  }
  const std::uint16_t c = dos.Close(m.handle);
  m.handle = -1;
  if (c) {
    // The handle is gone: the whole tail goes back through a new one.
    int h = -1;
    std::uint16_t b = dos.Open(kMessageFileName, platform::kOpenReadWrite, h);
    if (!b) b = PutBack(h, m, m.tail.size());
    if (h >= 0) dos.Close(h);
    if (b) TellNotPutBack(b);
    kit::RunTimeError(c);
  }
}

// The pause to read the screen: a plain wait that no key ends. It stops
// early once the caller has hung up (a local call's too), as nobody is left
// to read it.
void ReadingPause() {
  for (std::uint32_t waited = 0; waited < kReadingPauseMs; waited += kPauseSliceMs) {
    if (kit::CallerHungUp()) {
      kit::DoorInfo.LocalMode = true;  // what follows goes to the console only
      return;
    }
    kit::Pause(std::min(kPauseSliceMs, kReadingPauseMs - waited));
  }
}

}  // namespace

void OpenMessageFile() {
  if (App.Message.is_open()) return;
  MessageFile m;
  OpenLocked(m);
  if (const std::uint16_t e = ReadFacts(m.handle, m)) {
    platform::dos().Close(m.handle);
    ExitCannotOpen(kit::kExitMsgTmp, "MSGTMP", e, kForAppending);
  }
  App.Message = std::move(m);
}

void AppendTag() {
  const Text<70>& tagline = App.ChosenTag;
  ShowTitle();
  BoxTop(kNoticeTop, kNoticeCol, kNoticeWidth, LineEnd::kYes);
  BoxTitle(kNoticeTop + 1, kNoticeCol, "\xBA ", "Adding TagLine to message", " \xBA",
           LineEnd::kYes);
  BoxBottom(kNoticeTop + 2, kNoticeCol, kNoticeWidth, LineEnd::kYes);
  BoxTop(kTagTop, kTagCol, kTagBoxWidth, LineEnd::kYes);
  BoxEmpty(kTagTop + 1, kTagCol, kTagBoxWidth, LineEnd::kYes);
  BoxBottom(kTagTop + 2, kTagCol, kTagBoxWidth, LineEnd::kYes);
  kit::DoorGotoXY(kTagTop + 1, kTagTextCol);
  Put(kLightGreen, tagline);

  OpenMessageFile();
  const std::string lines = LinesToAppend(App.Message, tagline);
  if (!ReplaceMessage(App.Message, lines)) WriteAtCut(App.Message, lines);
  ReadingPause();
}

}  // namespace app
