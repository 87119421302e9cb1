#include "platform/textfile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

#include "platform/services.h"

namespace platform {
namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::int64_t kCtrlZWindow = 128;  // bytes looked at by Append
constexpr std::uint8_t kLastBlank = 32;     // SeekEof passes over codes up to this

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
  in_.clear();
  pos_ = 0;
  at_end_ = false;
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

std::uint16_t TextFile::Fill() {
  in_.resize(kReadChunk);
  std::size_t got = 0;
  std::uint16_t e = dos().Read(handle_, in_.data(), kReadChunk, got);
  in_.resize(e ? 0 : got);
  pos_ = 0;
  if (got == 0 || e) at_end_ = true;
  return e;
}

// Inline: every line read and end test starts with it; only the refill is a
// call of its own.
inline std::uint16_t TextFile::Peek(int& c) {
  if (pos_ < in_.size()) {  // the buffer is only ever filled while the file is open
    c = static_cast<std::uint8_t>(in_[pos_]);
    return kDosOk;
  }
  c = -1;
  if (!is_open()) return kIoFileNotOpen;
  if (pos_ >= in_.size()) {
    if (at_end_) return kDosOk;
    if (std::uint16_t e = Fill()) return e;
    if (pos_ >= in_.size()) return kDosOk;
  }
  c = static_cast<std::uint8_t>(in_[pos_]);
  return kDosOk;
}

std::uint16_t TextFile::ReadLine(std::string& line, std::size_t keep) {
  line.clear();
  for (;;) {
    int c;
    if (std::uint16_t e = Peek(c)) return e;  // refills once the buffer is used up
    if (c < 0 || c == kCtrlZ) return kDosOk;
    // The rest of the line in this buffer, up to its stop (or the buffer's end).
    const char* from = in_.data() + pos_;
    const char* end = in_.data() + in_.size();
    const char* stop = FindLineStop(from, end);
    const std::size_t n = static_cast<std::size_t>(stop - from);
    if (line.size() < keep) line.append(from, std::min(n, keep - line.size()));
    pos_ += n;
    if (stop == end) continue;  // the line goes on in the next buffer
    c = static_cast<std::uint8_t>(*stop);
    if (c == kCtrlZ) return kDosOk;
    ++pos_;
    if (c == '\r') {
      if (std::uint16_t e = Peek(c)) return e;
      if (c == '\n') ++pos_;
    }
    return kDosOk;
  }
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
    while (pos_ < in_.size()) {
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
    const char* base = in_.data();
    const char* end = base + in_.size();
    const char* p = base + pos_;
    for (;;) {
      const char* stop = FindLineStop(p, end);
      if (stop == end) {  // the line goes on in the next buffer
        pos_ = in_.size();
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
          pos_ = in_.size();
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
  in_.clear();
  pos_ = 0;
  at_end_ = false;
  return e ? e : c;
}

}  // namespace platform
