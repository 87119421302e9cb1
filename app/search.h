// Searching TAGLINES.TXT for a word or phrase: the matches, ten at a time,
// replace the offered lines; the caller may go on to the next ten. The main
// menu's S.
#pragma once

namespace app {

// Leaves TagSlots holding the last batch of matches (as they were when
// nothing was searched), the list and the menu box on the screen, and the
// tagline file open where the search stopped.
void SearchTags();

}  // namespace app
