// The kit's text helpers, with the case tables of code page 437.
#include "kit/console/textutil.h"

#include <algorithm>
#include <string>

#include "kit/console/colour.h"

namespace kit {
namespace {

constexpr std::array<Text<8>, 256> BuildFlagPatterns() {
  std::array<Text<8>, 256> t;
  for (int b = 0; b < 256; ++b) {
    char s[8] = {};
    for (int bit = 7; bit >= 0; --bit) s[7 - bit] = (b >> bit) & 1 ? 'X' : '-';
    t[static_cast<std::size_t>(b)] = Text<8>(std::string_view(s, sizeof s));
  }
  return t;
}

// Upper case of the accented lower-case letters 80h to A5h (0: unchanged).
constexpr std::uint8_t UpperAccent(std::uint8_t c) {
  // Accented letters with no capital of their own in the code page fall back to the plain letter:
  // 83h becomes 'A', while 81h has a real capital, 9Ah.
  switch (c) {
    case 0x81:
      return 0x9A;
    case 0x82:
      return 0x90;
    case 0x83:
      return 'A';
    case 0x84:
      return 0x8E;
    case 0x85:
      return 'A';
    case 0x86:
      return 0x8F;
    case 0x87:
      return 0x80;
    case 0x88:
      return 'E';
    case 0x89:
      return 'E';
    case 0x8A:
      return 'E';
    case 0x8B:
      return 'I';
    case 0x8C:
      return 'I';
    case 0x8D:
      return 'I';
    case 0x91:
      return 0x92;
    case 0x93:
      return 'O';
    case 0x94:
      return 0x99;
    case 0x95:
      return 'O';
    case 0x96:
      return 'U';
    case 0x97:
      return 'U';
    case 0x98:
      return 'Y';
    case 0xA0:
      return 'A';
    case 0xA1:
      return 'I';
    case 0xA2:
      return 'O';
    case 0xA3:
      return 'U';
    case 0xA4:
      return 0xA5;
    default:
      return 0;
  }
}

// Holds just the eight pairs whose capital exists in the code page. Upper-casing is therefore not
// always reversible: 83h becomes 'A', which lowers to 'a'.
constexpr std::uint8_t LowerAccent(std::uint8_t c) {
  switch (c) {
    case 0x80:
      return 0x87;
    case 0x8E:
      return 0x84;
    case 0x8F:
      return 0x86;
    case 0x90:
      return 0x82;
    case 0x92:
      return 0x91;
    case 0x99:
      return 0x94;
    case 0x9A:
      return 0x81;
    case 0xA5:
      return 0xA4;
    default:
      return 0;
  }
}

}  // namespace

// Constant data, made by the compiler: no work and no written page at start.
constexpr std::array<Text<8>, 256> FlagPatterns = BuildFlagPatterns();

char UpCaseChar(char ch) {
  // Where char is signed, bytes from 80h up are negative and would never match the table's cases,
  // hence the unsigned copy.
  auto c = static_cast<std::uint8_t>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (std::uint8_t u = UpperAccent(c)) return static_cast<char>(u);
  return ch;
}

char UpCaseAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowCaseChar(char ch) {
  auto c = static_cast<std::uint8_t>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (std::uint8_t l = LowerAccent(c)) return static_cast<char>(l);
  return ch;
}

Text<255> UpCaseString(const Text<255>& s) {
  Text<255> r = s;
  for (std::size_t i = 0; i < r.size(); ++i) r.set(i, UpCaseChar(r[i]));
  return r;
}

Text<255> ProperCase(const Text<255>& s) {
  Text<255> r = s;
  for (std::size_t i = 0; i < r.size(); ++i) {
    // A blank or hyphen starts a word, an apostrophe does not: "mary-ann O'NEIL" becomes "Mary-Ann
    // O'neil".
    bool word_start = i == 0 || s[i - 1] == ' ' || s[i - 1] == '-';
    r.set(i, word_start ? UpCaseChar(s[i]) : LowCaseChar(s[i]));
  }
  return r;
}

Text<255> CenterText(const Text<255>& s, std::int16_t width) {
  // Inline colour codes take no room on the screen.
  std::string visible(s.view());
  // Codes are removed from this copy only to measure the text; the result keeps them.
  for (std::size_t p; (p = visible.find(kInlineColourIntro)) != std::string::npos;)
    visible.erase(p, kInlineColourLength);
  const int len = static_cast<int>(visible.size());
  const int half = (width - len) / 2;
  // A text wider than the width by two or more would get a negative padding:
  // it comes back as it is.
  std::string r(half > 0 ? static_cast<std::size_t>(half) : 0, ' ');
  r += s.view();
  if (len + half < width) r.append(static_cast<std::size_t>(width - len - half + 1), ' ');
  return r;
}

Text<8> FlagString(std::uint8_t b) {
  std::string_view p = FlagPatterns[b];
  // The table has bit 7 first, so it is read backwards: 5 is stored as "-----X-X" and returned as
  // "X-X-----".
  return std::string(p.rbegin(), p.rend());
}

Text<4> HexWord(std::uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string r;
  // Takes four bits at a time from the top, so leading zeros stay: 2Fh gives "002F".
  for (int shift = 12; shift >= 0; shift -= 4) r += kDigits[(v >> shift) & 0xF];
  return r;
}

Text<255> TrimLeft(const Text<255>& s) {
  std::string_view v = s;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return v;
}

Text<255> TrimRight(const Text<255>& s) {
  std::string_view v = s;
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

std::int16_t LastPos(const Text<255>& part, const Text<255>& text) {
  if (part.empty() || text.empty() || text.size() <= part.size()) return 0;
  // k is a position from 1, tried from the last place where part fits: "bc" in "abcabc" starts at
  // 5 and matches there.
  for (std::size_t k = text.size() - part.size() + 1; k >= 1; --k)
    if (text.view().substr(k - 1, part.size()) == part.view()) return static_cast<std::int16_t>(k);
  return 0;
}

Text<11> NumToStr(std::int32_t value) {
  // The longest result, "-2147483648", fills the 11 characters exactly.
  return std::to_string(value);
}

Text<255> PadRight(const Text<255>& text, int n) {
  if (n < 0) n = 0;
  // Returning here also keeps the unsigned subtraction below from wrapping round.
  if (static_cast<int>(text.size()) >= n) return text.view().substr(0, n);
  return text + std::string(n - text.size(), ' ');
}

Text<255> PadLeft(const Text<255>& text, int n) {
  if (n < 0) n = 0;
  if (static_cast<int>(text.size()) >= n) return text.view().substr(0, n);
  return std::string(n - text.size(), ' ') + text;
}

Text<255> LeftStr(const Text<255>& text, int n) {
  // A negative n converted to an unsigned length would be huge and return the whole text.
  if (n < 0) n = 0;
  return text.view().substr(0, n);
}

Text<255> Replicate(int n, char ch) {
  if (n <= 0) return {};
  return std::string(n, ch);
}

Text<255> FirstWords(const Text<255>& text, int n) {
  std::string result;
  std::string_view rest = text.view();
  // Two blanks in a row enclose an empty word that counts towards n.
  for (int counter = 0; counter < n && !rest.empty(); ++counter) {
    std::size_t p = rest.find(' ');
    if (p == std::string_view::npos) p = rest.size();
    result.append(rest.substr(0, p));
    result += ' ';
    // The last word has no blank after it, so p + 1 would pass the end without the limit.
    rest.remove_prefix(std::min(p + 1, rest.size()));
  }
  if (!result.empty()) result.pop_back();
  return result;
}

}  // namespace kit
