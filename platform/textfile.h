// Text files with the DOS line rules, over the installed Dos service.
//
// A line ends at CR; an LF right after the CR belongs to the line end. A lone
// LF also ends a line, since files written on Linux end their lines that way.
// Ctrl-Z (1Ah) or the physical end ends the text. A read line keeps at most
// `keep` characters; the rest of that line is skipped. Every operation answers
// with a DOS error code (0 = success); the caller decides what a failure means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint8_t kCtrlZ = 0x1A;

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool is_open() const { return handle_ >= 0; }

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

  std::uint16_t Write(std::string_view s);      // buffered until Flush or Close
  std::uint16_t WriteLine(std::string_view s);  // s, CR, LF
  std::uint16_t Flush();
  std::uint16_t Close();  // flushes; closes even when the flush failed

 private:
  std::uint16_t Fill();        // refills the read buffer; at_end_ when nothing is left
  std::uint16_t Peek(int& c);  // next byte or -1 at the physical end

  int handle_ = -1;
  std::vector<char> in_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
  std::string out_;
};

}  // namespace platform
