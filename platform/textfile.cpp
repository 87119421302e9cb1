// Text files with the DOS line rules over the installed Dos: buffered reading
// by lines (a lone LF ends one too), skipping, counting and searching lines,
// Ctrl-Z, UTF-8 files read as code page 437, writing and appending; the kit
// and the door read and write their text files through it; see textfile.h.
#include "platform/textfile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/linescan.h"
#include "platform/services.h"

namespace platform {
namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::int64_t kCtrlZWindow = 128;  // bytes looked at by Append
constexpr std::uint8_t kLastBlank = 32;     // SeekEof passes over codes up to this
constexpr std::size_t kUtf8MaxBytes = 4;    // bytes of one UTF-8 character at most
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr std::size_t kBomBytes = 3;

bool IsBlank(char c) {
  return static_cast<std::uint8_t>(c) <= kLastBlank;
}

bool HasHigh(std::string_view s) {
  for (char c : s)
    if (static_cast<std::uint8_t>(c) >= 0x80) return true;
  return false;
}

// The bytes that read as `c` under `fold`, leaving out CR, LF and Ctrl-Z,
// which never lie inside a line. False when they do not fit one ByteSet
// (more than two below 80h); `none` when no byte reads as `c`.
bool SetFor(const FoldTable& fold, char c, linescan::ByteSet& set, bool& none) {
  set = {};
  int low = 0;
  for (int b = 0; b < 256; ++b) {
    if (fold[static_cast<std::size_t>(b)] != c) continue;
    if (b >= 0x80) {
      set.high = true;
    } else if (b != '\r' && b != '\n' && b != kCtrlZ) {
      if (low == 2) return false;
      (low++ == 0 ? set.a : set.b) = static_cast<char>(b);
      if (low == 1) set.b = set.a;
    }
  }
  none = low == 0 && !set.high;
  if (low == 0) set.a = set.b = static_cast<char>(0x80);  // inside `high` anyway
  return true;
}

// `line` read under `fold` holds `needle`.
bool Holds(std::string_view line, std::string_view needle, const FoldTable& fold) {
  if (needle.size() > line.size()) return false;
  for (std::size_t at = 0; at + needle.size() <= line.size(); ++at) {
    std::size_t j = 0;
    while (j < needle.size() && fold[static_cast<std::uint8_t>(line[at + j])] == needle[j]) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

bool IsLineStop(char c) {
  return c == '\r' || c == '\n' || static_cast<std::uint8_t>(c) == kCtrlZ;
}

// The first CR, LF or Ctrl-Z in [p, end), or end: sixteen bytes at a time
// where the processor allows, since lines are read far more often than
// anything else happens to a text file.
const char* FindLineStop(const char* p, const char* end) {
#if defined(__SSE2__)
  constexpr std::ptrdiff_t kBlock = 16;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  while (end - p >= kBlock) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_cmpeq_epi8(v, ctrl_z));
    if (const int bits = _mm_movemask_epi8(hit))
      return p + __builtin_ctz(static_cast<unsigned>(bits));
    p += kBlock;
  }
#endif
  while (p < end && !IsLineStop(*p)) ++p;
  return p;
}
}  // namespace

TextFile::~TextFile() {
  if (is_open()) Close();
}

std::uint16_t TextFile::Reset(std::string_view name) {
  if (is_open()) Close();
  len_ = 0;
  pos_ = 0;
  buf_at_ = 0;
  at_end_ = false;
  lines_end_known_ = false;
  utf8_ = false;
  out_.clear();
  return dos().Open(name, kOpenRead, handle_);
}

std::uint16_t TextFile::Rewrite(std::string_view name) {
  if (is_open()) Close();
  out_.clear();
  return dos().Open(name, kOpenWrite | kOpenCreate | kOpenTruncate, handle_);
}

std::uint16_t TextFile::Append(std::string_view name) {
  if (is_open()) Close();
  out_.clear();
  int h = -1;
  if (std::uint16_t e = dos().Open(name, kOpenReadWrite, h)) return e;
  std::int64_t size = 0, pos = 0;
  std::uint16_t e = dos().Seek(h, 0, kSeekEnd, size);
  std::int64_t from = size > kCtrlZWindow ? size - kCtrlZWindow : 0;
  if (!e) e = dos().Seek(h, from, kSeekStart, pos);
  char tail[kCtrlZWindow];
  std::size_t got = 0;
  if (!e) e = dos().Read(h, tail, static_cast<std::size_t>(size - from), got);
  std::int64_t cut = size;
  for (std::size_t i = 0; !e && i < got; ++i) {
    if (static_cast<std::uint8_t>(tail[i]) == kCtrlZ) {
      cut = from + static_cast<std::int64_t>(i);
      break;
    }
  }
  if (!e) e = dos().Seek(h, cut, kSeekStart, pos);
  if (!e && cut < size) e = dos().Truncate(h);
  if (e) {
    dos().Close(h);
    return e;
  }
  handle_ = h;
  return kDosOk;
}

std::uint16_t TextFile::AppendShared(std::string_view name, bool& created) {
  if (is_open()) Close();
  out_.clear();
  created = false;
  std::uint16_t e =
      dos().Open(name, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenAppend, handle_);
  if (e == kDosOk) {
    created = true;
    return kDosOk;
  }
  if (e != kDosFileExists) return e;
  return dos().Open(name, kOpenWrite | kOpenAppend, handle_);
}

std::uint16_t TextFile::Fill(bool* grew) {
  if (grew) *grew = false;
  lines_end_known_ = false;
  const std::size_t kept = len_ - pos_;
  if (kept > 0 && pos_ > 0) std::memmove(in_.get(), in_.get() + pos_, kept);
  buf_at_ += static_cast<std::int64_t>(pos_);
  pos_ = 0;
  len_ = kept;
  if (!in_) in_ = std::make_unique_for_overwrite<char[]>(kReadChunk);
  if (kept == kReadChunk) return kDosOk;  // full: nothing read
  std::size_t got = 0;
  const std::uint16_t e = dos().Read(handle_, in_.get() + kept, kReadChunk - kept, got);
  if (e) got = 0;
  len_ += got;
  if (got == 0) at_end_ = true;
  if (grew) *grew = got > 0;
  // The byte order mark at the very start says UTF-8 and is no text.
  if (buf_at_ == 0 && kept == 0 && len_ >= kBomBytes &&
      std::memcmp(in_.get(), kBom, kBomBytes) == 0) {
    pos_ = kBomBytes;
    utf8_ = true;
  }
  return e;
}

std::uint16_t TextFile::Seek(std::int64_t offset) {
  if (!is_open()) return kIoFileNotOpen;
  std::int64_t at = 0;
  if (std::uint16_t e = dos().Seek(handle_, offset, kSeekStart, at)) return e;
  buf_at_ = at;
  pos_ = len_ = 0;
  at_end_ = false;
  lines_end_known_ = false;
  return kDosOk;
}

// Inline: every line read and end test starts with it; only the refill is a
// call of its own.
inline std::uint16_t TextFile::Peek(int& c) {
  if (pos_ < len_) {  // the buffer is only ever filled while the file is open
    c = static_cast<std::uint8_t>(in_[pos_]);
    return kDosOk;
  }
  c = -1;
  if (!is_open()) return kIoFileNotOpen;
  while (pos_ >= len_) {
    if (at_end_) return kDosOk;
    if (std::uint16_t e = Fill()) return e;
  }
  c = static_cast<std::uint8_t>(in_[pos_]);
  return kDosOk;
}

std::uint16_t TextFile::ReadLine(std::string& line, std::size_t keep) {
  line.clear();
  int first;
  if (std::uint16_t e = Peek(first)) return e;  // a first refill may find the byte order mark
  // In UTF-8 mode the line's bytes are gathered first, as many as `keep`
  // characters can take, and turned into the code page at the end.
  const bool convert = utf8_ && keep > 0;
  std::string& bytes = convert ? raw_ : line;
  const std::size_t keep_bytes = convert ? keep * kUtf8MaxBytes : keep;
  bytes.clear();
  std::uint16_t e = kDosOk;
  for (;;) {
    int c;
    if ((e = Peek(c))) break;  // refills once the buffer is used up
    if (c < 0 || c == kCtrlZ) break;
    // The rest of the line in this buffer, up to its stop (or the buffer's end).
    const char* from = in_.get() + pos_;
    const char* end = in_.get() + len_;
    const char* stop = FindLineStop(from, end);
    const std::size_t n = static_cast<std::size_t>(stop - from);
    if (bytes.size() < keep_bytes) bytes.append(from, std::min(n, keep_bytes - bytes.size()));
    pos_ += n;
    if (stop == end) continue;  // the line goes on in the next buffer
    c = static_cast<std::uint8_t>(*stop);
    if (c == kCtrlZ) break;
    ++pos_;
    if (c == '\r') {
      if ((e = Peek(c))) break;
      if (c == '\n') ++pos_;
    }
    break;
  }
  if (convert) AppendUtf8AsCp437(raw_, keep, line);
  return e;
}

std::uint16_t TextFile::Eof(bool& eof) {
  int c;
  std::uint16_t e = Peek(c);
  eof = c < 0 || c == kCtrlZ;
  return e;
}

std::uint16_t TextFile::SeekEof(bool& eof) {
  for (;;) {
    int c;
    if (std::uint16_t e = Peek(c)) {
      eof = true;
      return e;
    }
    if (c < 0 || c == kCtrlZ) {
      eof = true;
      return kDosOk;
    }
    if (c > kLastBlank) {
      eof = false;
      return kDosOk;
    }
    // Passes over the blanks that follow in this buffer.
    ++pos_;
    while (pos_ < len_) {
      const auto b = static_cast<std::uint8_t>(in_[pos_]);
      if (b > kLastBlank || b == kCtrlZ) break;
      ++pos_;
    }
  }
}

std::uint16_t TextFile::SkipLines(std::uint32_t n, std::uint32_t& skipped, bool& eof) {
  skipped = 0;
  eof = false;
  while (skipped < n) {
    if (std::uint16_t e = SeekEof(eof)) return e;
    if (eof) return kDosOk;
    // SeekEof left a line's first character in the buffer. The lines that lie
    // whole in the buffer are passed over here, each as ReadLine would end it
    // and each next end test as SeekEof would make it; whatever reaches the
    // buffer's end goes back to ReadLine and SeekEof, which refill it.
    const char* base = in_.get();
    const char* end = base + len_;
    const char* p = base + pos_;
    for (;;) {
      const char* stop = FindLineStop(p, end);
      if (stop == end) {  // the line goes on in the next buffer
        pos_ = len_;
        std::string nothing;
        if (std::uint16_t e = ReadLine(nothing, 0)) return e;
        ++skipped;
        break;
      }
      if (static_cast<std::uint8_t>(*stop) == kCtrlZ) {  // the next end test stops there
        pos_ = static_cast<std::size_t>(stop - base);
        ++skipped;
        break;
      }
      p = stop + 1;
      if (*stop == '\r') {
        if (p == end) {  // an LF after it would be in the next buffer
          pos_ = len_;
          int c;
          if (std::uint16_t e = Peek(c)) return e;
          if (c == '\n') ++pos_;
          ++skipped;
          break;
        }
        if (*p == '\n') ++p;
      }
      pos_ = static_cast<std::size_t>(p - base);
      if (++skipped == n) return kDosOk;
      while (p < end && static_cast<std::uint8_t>(*p) <= kLastBlank &&
             static_cast<std::uint8_t>(*p) != kCtrlZ)
        ++p;
      if (p == end || static_cast<std::uint8_t>(*p) == kCtrlZ) break;  // SeekEof decides
      pos_ = static_cast<std::size_t>(p - base);
    }
  }
  return kDosOk;
}

std::uint16_t TextFile::DetectUtf8() {
  if (!is_open()) return kIoFileNotOpen;
  const std::int64_t from = Tell();
  utf8_ = false;
  int c;
  if (std::uint16_t e = Peek(c)) return e;  // the first refill sees a byte order mark
  if (utf8_) return kDosOk;
  Utf8Check check;
  bool high = false;
  while (!check.failed()) {
    if (std::uint16_t e = Peek(c)) return e;
    if (c < 0) break;
    std::string_view part(in_.get() + pos_, len_ - pos_);
    const std::size_t z = part.find(static_cast<char>(kCtrlZ));
    part = part.substr(0, z);
    high = high || HasHigh(part);
    check.Feed(part);
    pos_ = len_;
    if (z != std::string_view::npos) break;
  }
  const bool utf8 = high && check.valid();
  if (std::uint16_t e = Seek(from)) return e;
  utf8_ = utf8;
  return kDosOk;
}

std::uint16_t TextFile::ScanRest(TextScan& scan, LineMarks* marks) {
  scan = TextScan{};
  if (!is_open()) return kIoFileNotOpen;
  Utf8Check check;
  linescan::CountState s;
  const auto every = marks ? static_cast<std::int64_t>(marks->every) : 0;
  if (every > 0) s.mark_due = 0;
  for (bool ended = false; !ended;) {
    int c;
    if (std::uint16_t e = Peek(c)) return e;
    if (c < 0) break;
    const char* p = in_.get() + pos_;
    const std::size_t n = len_ - pos_;
    s.base = Tell();
    s.check_high = !check.failed();
    // Plain blocks many bytes at a time; then one block (or what is left)
    // a byte at a time, with the same rules.
    const std::size_t done = check.open() ? 0 : linescan::CountPlainBlocks(p, n, s);
    const std::size_t upto = std::min(n, done + linescan::kBlock);
    std::size_t i = done;
    for (; i < upto; ++i) {
      const char b = p[i];
      if (static_cast<std::uint8_t>(b) == kCtrlZ) {
        ended = true;
        break;
      }
      if (b == '\r' || b == '\n') {
        s.in_line = false;
      } else if (!IsBlank(b) && !s.in_line) {
        if (const std::int64_t at = s.base + static_cast<std::int64_t>(i); at >= s.mark_due) {
          marks->at.push_back(at);
          marks->line.push_back(static_cast<std::uint32_t>(s.lines));
          s.mark_due = (at / every + 1) * every;
        }
        ++s.lines;
        s.in_line = true;
      }
    }
    if (!check.failed()) {
      const std::string_view part(p + done, i - done);
      scan.high = scan.high || HasHigh(part);
      check.Feed(part);
    }
    pos_ += i;
  }
  scan.lines = s.lines;
  scan.end = Tell();
  scan.high = scan.high || check.failed();
  scan.utf8 = scan.high && check.valid();
  return kDosOk;
}

std::uint16_t TextFile::FindLineByLine(std::string_view needle, const FoldTable& fold,
                                       std::size_t keep, std::string& line, bool& found) {
  found = false;
  for (;;) {
    bool eof = false;
    if (std::uint16_t e = SeekEof(eof)) return e;
    if (eof) break;
    if (std::uint16_t e = ReadLine(line, keep)) return e;
    if (Holds(line, needle, fold)) {
      found = true;
      return kDosOk;
    }
  }
  line.clear();
  return kDosOk;
}

std::uint16_t TextFile::FindLine(std::string_view needle, const FoldTable& fold, std::size_t keep,
                                 std::string& line, bool& found) {
  found = false;
  line.clear();
  // The candidate filter's two sets, worked out once for a search text.
  if (!find_.known || find_.fold != &fold || find_.needle != needle) {
    find_.known = true;
    find_.fold = &fold;
    find_.needle.assign(needle);
    find_.usable = !needle.empty() && SetFor(fold, needle.front(), find_.first, find_.none_first) &&
                   SetFor(fold, needle.back(), find_.last, find_.none_last);
  }
  // A UTF-8 line reads as other bytes than it holds: line by line. So too a
  // fold the candidate filter cannot express.
  if (utf8_ || keep == 0 || !find_.usable) return FindLineByLine(needle, fold, keep, line, found);
  const bool none = find_.none_first || find_.none_last;  // no byte reads as an end: no match
  const std::size_t m = needle.size();
  for (;;) {
    bool eof = false;
    if (std::uint16_t e = SeekEof(eof)) return e;
    if (eof) break;
    // The complete lines in the buffer: up to its last line end (found once
    // a buffer), or all of it when the file ends there. A line that fills
    // the whole buffer is read as a line.
    const char* base = in_.get();
    const char* p = base + pos_;
    const char* end = base + len_;
    if (!lines_end_known_) {
      const void* lf = ::memrchr(base, '\n', len_);
      const void* cr = ::memrchr(base, '\r', len_);
      const char* last = std::max(static_cast<const char*>(lf), static_cast<const char*>(cr));
      lines_end_ = last ? static_cast<std::size_t>(last + 1 - base) : 0;
      lines_end_known_ = true;
    }
    const char* region_end = base + lines_end_;
    if (region_end <= p) {
      bool grew = false;
      if (!at_end_) {
        if (std::uint16_t e = Fill(&grew)) return e;
        if (grew) continue;
      }
      if (!at_end_) {  // the buffer is one line, longer than it
        if (std::uint16_t e = ReadLine(line, keep)) return e;
        if (Holds(line, needle, fold)) {
          found = true;
          return kDosOk;
        }
        continue;
      }
      region_end = end;
    }
    // Candidates: the needle's first and last character where they belong;
    // the same pass stops at a Ctrl-Z, where the text ends.
    const char* ctrl_z = nullptr;
    for (const char* q = p; q < region_end;) {
      const std::size_t n = static_cast<std::size_t>(region_end - q);
      std::size_t at = n;
      if (none) {
        if (const void* z = std::memchr(q, kCtrlZ, n)) at = static_cast<const char*>(z) - q;
      } else {
        at = linescan::FindPair(q, n, find_.first, find_.last, m, static_cast<char>(kCtrlZ));
      }
      if (at == n) break;
      const char* c = q + at;
      if (static_cast<std::uint8_t>(*c) == kCtrlZ) {
        ctrl_z = c;
        break;
      }
      q = c + 1;
      std::size_t j = 0;
      while (j < m && !IsLineStop(c[j]) && fold[static_cast<std::uint8_t>(c[j])] == needle[j]) ++j;
      if (j < m) continue;
      // The line around it, as the end test and the line read take it.
      const char* line_start = c;
      while (line_start > p && line_start[-1] != '\r' && line_start[-1] != '\n') --line_start;
      const char* text = line_start;
      while (text < c && IsBlank(*text)) ++text;
      if (IsBlank(*text) && text == c) {  // among the leading blanks
        while (q < region_end && IsBlank(*q) && *q != '\r' && *q != '\n') ++q;
        continue;
      }
      if (static_cast<std::size_t>(c - text) + m <= keep) {
        pos_ = static_cast<std::size_t>(text - base);
        found = true;
        return ReadLine(line, keep);
      }
      // Past what is kept of this line: on to the next one.
      while (q < region_end && *q != '\r' && *q != '\n') ++q;
    }
    if (ctrl_z) {  // the text ends there
      pos_ = static_cast<std::size_t>(ctrl_z - base);
      break;
    }
    pos_ = static_cast<std::size_t>(region_end - base);
  }
  line.clear();
  return kDosOk;
}

std::uint16_t TextFile::Write(std::string_view s) {
  if (!is_open()) return kIoFileNotOpen;
  out_.append(s);
  return kDosOk;
}

std::uint16_t TextFile::WriteLine(std::string_view s) {
  if (std::uint16_t e = Write(s)) return e;
  return Write("\r\n");
}

std::uint16_t TextFile::Flush() {
  if (!is_open()) return kIoFileNotOpen;
  if (out_.empty()) return kDosOk;
  std::size_t put = 0;
  std::uint16_t e = dos().Write(handle_, out_.data(), out_.size(), put);
  out_.clear();
  return e;
}

std::uint16_t TextFile::Close() {
  if (!is_open()) return kIoFileNotOpen;
  std::uint16_t e = Flush();
  std::uint16_t c = dos().Close(handle_);
  handle_ = -1;
  len_ = 0;
  pos_ = 0;
  buf_at_ = 0;
  at_end_ = false;
  lines_end_known_ = false;
  return e ? e : c;
}

}  // namespace platform
