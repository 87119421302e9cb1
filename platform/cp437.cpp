// The code page 437 tables (graphic characters for 00h-1Fh and 7Fh, the
// letters, boxes and shades of 80h-FFh) and the lookups both ways that the
// host console, its key decoder, the host FOSSIL's UTF-8 ports and the text
// reader use; see cp437.h.
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace platform {
namespace {

// 00h-1Fh: the graphic characters the PC shows for the control codes.
constexpr std::array<char16_t, 32> kLow = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC'};

// 80h-FFh.
constexpr std::array<char16_t, 128> kHigh = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0'};

constexpr char16_t kHouse = u'\u2302';  // 7Fh

// A lead byte's sequence: how many continuation bytes follow and the range
// of the first of them (the others are 80h-BFh); need 0 for an ASCII byte,
// -1 for a byte that starts no sequence.
struct Lead {
  int need;
  std::uint8_t lo, hi;
};

constexpr Lead LeadOf(std::uint8_t b) {
  if (b < 0x80) return {0, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};  // no overlong forms
  if (b == 0xED) return {2, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};  // nothing beyond 10FFFFh
  return {-1, 0, 0};
}

// The characters of 80h-FFh by Unicode value, for a halving search.
using HighEntry = std::pair<char16_t, std::uint8_t>;
std::array<HighEntry, 128> SortedHigh() {
  std::array<HighEntry, 128> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = {kHigh[i], static_cast<std::uint8_t>(0x80 + i)};
  std::sort(t.begin(), t.end());
  return t;
}

// ASCII stand-ins, in the order of the tables above: 00h-1Fh, 7Fh, 80h-FFh.
constexpr char kLowAscii[] = " oo*****#oooo!!*><|!PS-|^v><L-^v";
constexpr char kHouseAscii = '^';
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    "###|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#####"   // D0h
    "aBGpSsutFTOd8fen"   // E0h
    "=+><||/~o..vn2# ";  // F0h
static_assert(sizeof kLowAscii - 1 == 32 && sizeof kHighAscii - 1 == 128);

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t c) {
  if (c < 0x20) return kLow[c];
  if (c < 0x7F) return c;
  if (c == 0x7F) return kHouse;
  return kHigh[c - 0x80];
}

char Cp437ToAscii(std::uint8_t c) {
  if (c < 0x20) return kLowAscii[c];
  if (c < 0x7F) return static_cast<char>(c);
  if (c == 0x7F) return kHouseAscii;
  return kHighAscii[c - 0x80];
}

void AppendCp437AsUtf8(std::uint8_t c, std::string& out) {
  AppendUtf8(Cp437ToUnicode(c), out);
}

void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<std::uint8_t>(u);
  for (int c = 1; c < 256; ++c) {
    if (c >= 0x20 && c < 0x7F) continue;
    if (Cp437ToUnicode(static_cast<std::uint8_t>(c)) == u) return static_cast<std::uint8_t>(c);
  }
  return std::nullopt;
}

char TextCharFromUnicode(char32_t u) {
  if (u < 0x80) return static_cast<char>(u);
  static const std::array<HighEntry, 128> high = SortedHigh();
  auto it = std::lower_bound(high.begin(), high.end(), u,
                             [](const HighEntry& e, char32_t v) { return e.first < v; });
  return it != high.end() && it->first == u ? static_cast<char>(it->second) : kNoCp437Char;
}

std::size_t DecodeUtf8(std::string_view s, char32_t& u) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  const Lead lead = LeadOf(b0);
  if (lead.need < 0 || s.size() < static_cast<std::size_t>(lead.need) + 1) return 0;
  if (lead.need == 0) {
    u = b0;
    return 1;
  }
  u = b0 & (0x7F >> (lead.need + 1));
  for (int i = 1; i <= lead.need; ++i) {
    const auto b = static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
    const std::uint8_t lo = i == 1 ? lead.lo : 0x80, hi = i == 1 ? lead.hi : 0xBF;
    if (b < lo || b > hi) return 0;
    u = u << 6 | (b & 0x3F);
  }
  return static_cast<std::size_t>(lead.need) + 1;
}

void AppendUtf8AsCp437(std::string_view in, std::size_t max_chars, std::string& out) {
  for (std::size_t i = 0, chars = 0; i < in.size() && chars < max_chars; ++chars) {
    char32_t u = 0;
    const std::size_t len = DecodeUtf8(in.substr(i), u);
    out += len ? TextCharFromUnicode(u) : kNoCp437Char;
    i += len ? len : 1;
  }
}

void Utf8Check::Feed(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (std::size_t i = 0; i < bytes.size() && valid_; ++i) {
    // Runs of ASCII, the most of any text, eight bytes at a time.
    while (need_ == 0 && i + 8 <= bytes.size()) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes.data() + i, 8);
      if (eight & kHighBits) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (need_ > 0) {
      if (b < lo_ || b > hi_) {
        valid_ = false;
        return;
      }
      --need_;
      lo_ = 0x80;
      hi_ = 0xBF;
      continue;
    }
    if (b < 0x80) continue;
    const Lead lead = LeadOf(b);
    if (lead.need < 0) {
      valid_ = false;
      return;
    }
    need_ = lead.need;
    lo_ = lead.lo;
    hi_ = lead.hi;
  }
}

}  // namespace platform
