// The personal tagline and the sysop's two word filters: FFILTER.TXT masks
// its entries where they stand as whole words, PFILTER.TXT wherever they
// occur. Every chosen line is prepared ("... " + line + " ", cut to 70),
// filtered, and shown before and after when a filter changed it. The main menu
// calls them.
#pragma once

#include <cstddef>

#include "platform/text.h"

namespace app {

using platform::Text;

// In the door directory.
inline constexpr const char* kFFilterName = "FFILTER.TXT";
inline constexpr const char* kPFilterName = "PFILTER.TXT";
inline constexpr std::size_t kFilterEntryWidth = 15;  // characters used of a filter line

// Leaves the typed line in ChosenTag, or ChosenTag empty when the caller
// typed nothing or declined it.
void AskPersonalTag();

// Expects ChosenTag to hold the chosen line without prefix and TagAccepted
// true. Leaves TagAccepted true with the prepared, filtered line in
// ChosenTag; or, when the caller declines the filtered line, TagAccepted
// false, ChosenTag empty, and the list and menu redrawn.
void FilterAndConfirm();

void OpenFFilterFile();  // ExitReason 35 when it cannot be opened
void OpenPFilterFile();  // ExitReason 34 when it cannot be opened

// Masks every occurrence of `entry` in `line` with asterisks; with
// `whole_word` only where it stands between spaces. Letter case is ignored.
// An entry that cannot be masked (empty, or only asterisks, which would match
// its own mask for ever) is skipped. Returns whether anything was masked.
bool MaskEntry(Text<70>& line, const Text<15>& entry, bool whole_word);

}  // namespace app
