#include "platform/textfile.h"

#include "platform/services.h"

namespace platform {
namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::int64_t kCtrlZWindow = 128;  // bytes looked at by Append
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

std::uint16_t TextFile::Peek(int& c) {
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
    if (std::uint16_t e = Peek(c)) return e;
    if (c < 0 || c == kCtrlZ) return kDosOk;
    ++pos_;
    if (c == '\r') {
      if (std::uint16_t e = Peek(c)) return e;
      if (c == '\n') ++pos_;
      return kDosOk;
    }
    if (c == '\n') return kDosOk;
    if (line.size() < keep) line += static_cast<char>(c);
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
    if (c > 32) {
      eof = false;
      return kDosOk;
    }
    ++pos_;
  }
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
