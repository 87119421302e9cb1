// Text files with the DOS line rules, over the installed Dos service.
//
// A line ends at CR; an LF right after the CR belongs to the line end. A lone
// LF also ends a line, since files written on Linux end their lines that way.
// Ctrl-Z (1Ah) or the physical end ends the text. A read line keeps at most
// `keep` characters; the rest of that line is skipped. Every operation answers
// with a DOS error code (0 = success); the caller decides what a failure means.
//
// A file saved as UTF-8 reads as code page 437: in UTF-8 mode each line is
// turned into the code page as it is read (a character the code page lacks
// becomes '?'), and `keep` counts characters. A file that begins with the
// UTF-8 byte order mark is read in that mode, the mark itself passed over;
// for any other the reader decides (DetectUtf8, or what ScanRest found). The
// line structure is the same in both modes, since no byte of a UTF-8
// sequence is a CR, an LF, a Ctrl-Z or a blank.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linescan.h"

namespace platform {

inline constexpr std::uint8_t kCtrlZ = 0x1A;

// What ScanRest learned of the rest of a file.
struct TextScan {
  std::uint64_t lines = 0;  // non-blank lines (the lines SkipLines passes over)
  std::int64_t end = 0;     // offset of the text's end: its Ctrl-Z, or the physical end
  bool high = false;        // a byte of 80h or above before the end
  bool utf8 = false;        // all those bytes form valid UTF-8 (false when there is none)
};

// Checkpoints a scan leaves: for every stretch of `every` bytes of the file
// (from its offset 0), the offset and the number of the first line that
// begins in that stretch or after it, each line at most once (a line longer
// than a stretch stands for the stretches it covers). Line numbers count
// the lines SkipLines passes over, from 0 where the scan began.
struct LineMarks {
  std::uint64_t every = 0;
  std::vector<std::int64_t> at;
  std::vector<std::uint32_t> line;
  bool operator==(const LineMarks&) const = default;
};

// What a character reads as when a text is compared without regard to case:
// fold[c] for every byte c.
using FoldTable = std::array<char, 256>;

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool is_open() const { return handle_ >= 0; }
  int handle() const { return handle_; }  // the DOS handle, for writes of its own

  std::uint16_t Reset(std::string_view name);    // open for reading at the start
  std::uint16_t Rewrite(std::string_view name);  // create or empty, for writing
  // Open for writing at the end. When one of the file's last 128 bytes is a
  // Ctrl-Z, the file is cut at the first such byte and writing starts there.
  std::uint16_t Append(std::string_view name);
  // Open for appending, creating the file when missing but never emptying it;
  // every Flush() goes to the end of the file in one write. `created` tells
  // whether this call created the file.
  std::uint16_t AppendShared(std::string_view name, bool& created);

  std::uint16_t ReadLine(std::string& line, std::size_t keep = 255);
  // True at a Ctrl-Z or the physical end.
  std::uint16_t Eof(bool& eof);
  // The skipping end test: passes over every character of code 32 or below,
  // then true only at a Ctrl-Z or the physical end.
  std::uint16_t SeekEof(bool& eof);
  // Up to n times: SeekEof, and when that is not at the end, ReadLine keeping
  // nothing. `skipped` counts the lines passed over; `eof` tells whether the
  // end stopped it (as SeekEof would say). Stops at the first failure.
  std::uint16_t SkipLines(std::uint32_t n, std::uint32_t& skipped, bool& eof);

  // Where reading stands, as a file offset; and reading from another one.
  std::int64_t Tell() const { return buf_at_ + static_cast<std::int64_t>(pos_); }
  std::uint16_t Seek(std::int64_t offset);

  bool utf8() const { return utf8_; }
  void set_utf8(bool on) { utf8_ = on; }
  // Decides the mode from the whole text (up to its Ctrl-Z): UTF-8 when it
  // begins with the byte order mark, or when it has bytes of 80h or above and
  // they all form valid UTF-8. Reads the file through once and comes back to
  // where it stood. Call it at the start of the file.
  std::uint16_t DetectUtf8();

  // SkipLines to the end, many bytes at a time, noting on the way what
  // TextScan holds and, with `marks` (its `every` > 0), the checkpoints
  // (appended). Leaves the file at the end as SeekEof does. Call it where a
  // line read or end test would start (at the start, or after either).
  std::uint16_t ScanRest(TextScan& scan, LineMarks* marks = nullptr);

  // Reads on to the first line that holds `needle` within its first `keep`
  // characters when every character c of the line is read as fold[c]:
  // exactly the line that SeekEof and ReadLine(line, keep), line by line,
  // would find first. `found` and `line` (as ReadLine gives it) say which;
  // the file then stands right after it as ReadLine leaves it, or at the end
  // as SeekEof does. The lines before it are looked at in the read buffer
  // itself, only around the places where the needle may start.
  std::uint16_t FindLine(std::string_view needle, const FoldTable& fold, std::size_t keep,
                         std::string& line, bool& found);

  std::uint16_t Write(std::string_view s);      // buffered until Flush or Close
  std::uint16_t WriteLine(std::string_view s);  // s, CR, LF
  std::uint16_t Flush();
  std::uint16_t Close();  // flushes; closes even when the flush failed

 private:
  // Refills the read buffer, keeping its unread bytes at its front; at_end_
  // once a read brings nothing. `grew` tells whether bytes were added.
  std::uint16_t Fill(bool* grew = nullptr);
  std::uint16_t Peek(int& c);  // next byte or -1 at the physical end
  std::uint16_t FindLineByLine(std::string_view needle, const FoldTable& fold, std::size_t keep,
                               std::string& line, bool& found);

  int handle_ = -1;
  // The read buffer, 64 KiB once the first read needs it (left
  // uninitialised: a file opened for a few lines costs no 64 KiB clear);
  // len_ of it hold bytes of the file.
  std::unique_ptr<char[]> in_;
  std::size_t len_ = 0;
  std::size_t pos_ = 0;
  std::int64_t buf_at_ = 0;  // file offset of in_[0]
  bool at_end_ = false;
  bool utf8_ = false;
  std::string raw_;  // a UTF-8 line before it becomes code page 437
  std::string out_;
  // FindLine's look at the buffer: where its complete lines end, found once
  // for each filling of it.
  std::size_t lines_end_ = 0;
  bool lines_end_known_ = false;
  // FindLine's candidate filter for the search text it was last given.
  struct FindSets {
    bool known = false;
    const FoldTable* fold = nullptr;
    std::string needle;
    bool usable = false;  // the filter can express the text's two ends under the fold
    linescan::ByteSet first, last;
    bool none_first = false, none_last = false;  // no byte reads as that end
  };
  FindSets find_;
};

}  // namespace platform
