// Code page 437, the PC's character set, as Unicode: how the host console
// shows a cell on a UTF-8 terminal, how a typed character becomes a PC key,
// and how a text file saved as UTF-8 reads as the code page. Cells 00h-1Fh
// and 7Fh are the PC's graphic characters (smileys, card suits, arrows, the
// house), never controls, so nothing in a cell can act on the sysop's
// terminal; cell 00h shows as a blank. A terminal whose locale is not
// UTF-8 gets a printable ASCII stand-in for every cell instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

char32_t Cp437ToUnicode(std::uint8_t c);
// Appends the UTF-8 form of the character.
void AppendCp437AsUtf8(std::uint8_t c, std::string& out);
// The printable ASCII character that stands in for it where UTF-8 cannot be
// shown: lines and corners become - = | +, shades and blocks #, accented
// letters their plain letter.
char Cp437ToAscii(std::uint8_t c);

// Appends a character of the Basic Multilingual Plane as UTF-8.
void AppendUtf8(char32_t u, std::string& out);
// The CP437 byte showing this character, if the code page has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);

// --- UTF-8 text files ---------------------------------------------------------

inline constexpr char kNoCp437Char = '?';  // stands for a character the code page lacks

// A character of a UTF-8 text as the code page's byte: codes below 80h as
// they are (controls stay controls, as in any text file), others as the byte
// 80h-FFh that shows them, or kNoCp437Char.
char TextCharFromUnicode(char32_t u);

// The length (1 to 4) of the valid UTF-8 sequence at the front of `s`, with
// its character in `u`; 0 when no complete valid sequence starts there
// (overlong forms, surrogates and codes beyond 10FFFFh are not valid).
std::size_t DecodeUtf8(std::string_view s, char32_t& u);

// Appends the code page 437 form of the UTF-8 text `in` to `out`, at most
// `max_chars` characters of it; each byte that starts no valid sequence is
// one kNoCp437Char.
void AppendUtf8AsCp437(std::string_view in, std::size_t max_chars, std::string& out);

// Whether bytes fed to it piece by piece form valid UTF-8: every byte of
// 80h or above belongs to a valid sequence, and the last sequence is whole.
class Utf8Check {
 public:
  void Feed(std::string_view bytes);
  bool valid() const { return valid_ && need_ == 0; }  // as far as fed
  bool failed() const { return !valid_; }              // no more bytes can mend it
  bool open() const { return need_ > 0; }              // a sequence waits for more bytes

 private:
  bool valid_ = true;
  int need_ = 0;                        // continuation bytes still to come
  std::uint8_t lo_ = 0x80, hi_ = 0xBF;  // the range of the next one
};

}  // namespace platform
