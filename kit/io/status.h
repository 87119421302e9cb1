// The sysop's two-row status bar on rows 24 and 25 of the local console:
// nine layouts chosen with the function keys, the tilde macros that put the
// call's current facts into them, and the small text routines that compose
// them. The bar is written straight into video memory, black on light grey;
// drawing it moves neither the console's cursor nor its colour. Nothing of
// it goes to the caller. The sysop's function keys and the watch draw it.
#pragma once

#include <array>
#include <cstdint>

#include "kit/io/output.h"
#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr int kStatusLayouts = 10;        // layouts 1-9 and the empty 10 of F10
inline constexpr int kStatusOff = 10;            // SelectStatusLine(10) removes the bar
inline constexpr std::size_t kStatusWidth = 78;  // characters of a row, columns 2-79
inline constexpr std::uint8_t kStatusTopRow = 24;
inline constexpr std::uint8_t kStatusBottomRow = 25;
inline constexpr std::uint8_t kTextAreaBottom = kTextRows;  // last row above the bar
inline constexpr std::uint8_t kStatusAttr = 0x70;           // black on light grey
inline constexpr int kStatusNameSpan = 50;                  // user name and location padded to this
inline constexpr int kTimeFieldWidth = 8;                   // ~R
inline constexpr int kSecurityFieldWidth = 5;               // ~S
inline constexpr int kClockFieldWidth = 5;                  // ~C
inline constexpr int kBaudFieldWidth = 10;                  // ~B
inline constexpr int kProgramNameWidth = 20;                // right end of layout 1's lower row

// Upper and lower rows of layouts 1 to 10, at [0] to [9]: one record,
// g_status, set back as a whole by ResetStatusState.
struct StatusState {
  std::array<Text<78>, kStatusLayouts> StatusTop{};
  std::array<Text<78>, kStatusLayouts> StatusBottom{};
  bool operator==(const StatusState&) const = default;
};
extern StatusState g_status;

// Draws the layout StatusPage on rows 24-25 (first keeping the cursor above
// them, then putting it back).
void DrawStatusLine();
// 1-9: show layout n (also when the bar was off); 10: remove the bar and
// clear rows 24-25. Any other n does nothing.
void SelectStatusLine(std::uint8_t n);
// Composes layouts 1 and 2 from the drop file's facts.
void BuildStatusTexts();
// A layout row with its tilde macros replaced by the current facts.
Text<78> ExpandStatusMacros(const Text<78>& row);
void ResetStatusState();

}  // namespace kit
