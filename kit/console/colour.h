// The colours of the PC's text mode, the one home of what the kit and the
// door know of them: the sixteen colour numbers by name, the bright step,
// the attribute of light grey on black, the map between a PC colour and an
// ANSI colour digit, and the inline colour code that texts may carry. The
// ANSI interpreter (kit/console/ansi.h), the output (kit/io/output.h), the
// sysop window and the door's screens use them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kit {

// PC colour numbers: 0-7 for foreground and background, 8-15 the bright
// foregrounds.
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGrey = 7;
inline constexpr std::uint8_t kDarkGrey = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

inline constexpr std::uint8_t kBright = 8;  // added to a colour 0-7 for its bright (bold) form
inline constexpr std::uint8_t kAttrLightGreyOnBlack = 0x07;  // the console's plain attribute

// ANSI colour digit 0-7 to PC colour and back (the map is its own inverse).
inline constexpr std::array<std::uint8_t, 8> kAnsiColourMap = {0, 4, 2, 6, 1, 5, 3, 7};

// An inline colour code: Ctrl-K "[" and two hex digits, background then
// foreground, as in a PC text attribute.
inline constexpr std::string_view kInlineColourIntro = "\x0B[";
inline constexpr std::size_t kInlineColourLength = 4;

}  // namespace kit
