// The append never leaves a message half changed: the two lines go out in
// one write at the cut, over the bytes the cut gives up, and only then is
// the file cut to its new end. When a write or the close fails, the bytes
// that were overwritten go back in place (their blocks are the file's own,
// so this needs no new space on a full disk) and the file gets its old size
// again: the message is exactly as it was, Ctrl-Z and all.
#include "app/append.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/boxes.h"
#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/bbs/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace app {
namespace {

constexpr std::string_view kSignatureMark = "[+] ";  // before the door's title
constexpr std::uint32_t kReadingPauseMs = 5000;
constexpr std::uint32_t kPauseSliceMs = 250;  // the reading pause looks at the carrier this often
constexpr std::int64_t kCtrlZWindow = 128;    // bytes at the end looked at for a Ctrl-Z
constexpr std::size_t kScanChunk = 64 * 1024;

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

// Whether the message's line ends are LF alone: the bytes before `end` hold
// an LF and no CR. A message with CR LF, a CR anywhere, or no line end at
// all gets CR LF lines.
std::uint16_t LineEndsAreLfOnly(int h, std::int64_t end, bool& lf_only) {
  lf_only = false;
  bool lf = false;
  std::string chunk;
  for (std::int64_t at = 0; at < end; at += static_cast<std::int64_t>(kScanChunk)) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kScanChunk, end - at));
    if (std::uint16_t e = ReadAt(h, at, n, chunk)) return e;
    if (chunk.find('\r') != std::string::npos) return platform::kDosOk;
    lf = lf || chunk.find('\n') != std::string::npos;
    if (chunk.size() < n) break;
  }
  lf_only = lf;
  return platform::kDosOk;
}

// Opens MSGTMP for the append: finds the cut and keeps the bytes after it,
// learns its line-end style, and leaves the position at the cut. Nothing is
// changed on disk yet.
std::uint16_t OpenForAppend(MessageFile& m) {
  auto& dos = platform::dos();
  int h = -1;
  if (std::uint16_t e = dos.Open(kMessageFileName, platform::kOpenReadWrite, h)) return e;
  std::int64_t pos = 0;
  std::uint16_t e = dos.Seek(h, 0, platform::kSeekEnd, m.size);
  const std::int64_t from = std::max<std::int64_t>(0, m.size - kCtrlZWindow);
  std::string window;
  if (!e) e = ReadAt(h, from, static_cast<std::size_t>(m.size - from), window);
  if (!e) {
    const std::size_t z = window.find(static_cast<char>(platform::kCtrlZ));
    m.cut = z == std::string::npos ? m.size : from + static_cast<std::int64_t>(z);
    m.tail = window.substr(static_cast<std::size_t>(m.cut - from));
    e = LineEndsAreLfOnly(h, m.cut, m.lf_only);
  }
  if (!e) e = dos.Seek(h, m.cut, platform::kSeekStart, pos);
  if (e) {
    dos.Close(h);
    return e;
  }
  m.handle = h;
  return platform::kDosOk;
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
  kit::SysopNotice("MSGTMP in " + platform::dos().LinuxPath(".") +
                   " could not be put back as it was after a failed append (" +
                   kit::DosErrorWords(e) + ")");
}

// Writes `lines` at the cut and cuts the file after them; on a failure puts
// the message back as it was and ends the run as a run-time error with the
// failure's code (101, a full disk, ends silently).
void WriteAtCut(const std::string& lines) {
  auto& dos = platform::dos();
  MessageFile& m = App.Message;
  // While the old tail is longer than the lines, its leftover stays behind a
  // Ctrl-Z until the cut below: no moment shows more than the two lines.
  std::string out = lines;
  if (out.size() < m.tail.size()) out += static_cast<char>(platform::kCtrlZ);
  std::size_t put = 0;
  std::int64_t pos = 0;
  std::uint16_t e = dos.Write(m.handle, out.data(), out.size(), put);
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
  if (OpenForAppend(m) != platform::kDosOk) ExitWithReason(kit::kExitMsgTmp);
  App.Message = std::move(m);
}

void AppendTag() {
  ShowTitle();
  BoxTop(kNoticeTop, kNoticeCol, kNoticeWidth, LineEnd::kYes);
  BoxTitle(kNoticeTop + 1, kNoticeCol, "\xBA ", "Adding TagLine to message", " \xBA",
           LineEnd::kYes);
  BoxBottom(kNoticeTop + 2, kNoticeCol, kNoticeWidth, LineEnd::kYes);
  BoxTop(kTagTop, kTagCol, kTagBoxWidth, LineEnd::kYes);
  BoxEmpty(kTagTop + 1, kTagCol, kTagBoxWidth, LineEnd::kYes);
  BoxBottom(kTagTop + 2, kTagCol, kTagBoxWidth, LineEnd::kYes);
  kit::DoorGotoXY(kTagTop + 1, kTagTextCol);
  Put(kLightGreen, App.ChosenTag);

  OpenMessageFile();
  // Both lines in one write, in the message's own line-end style.
  const char* eol = App.Message.lf_only ? "\n" : "\r\n";
  WriteAtCut(App.ChosenTag + eol + std::string(kSignatureMark) + kDoorTitle + eol);
  ReadingPause();
}

}  // namespace app
