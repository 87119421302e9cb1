// TAGLINES.TXT: opening and closing it, the random gathering of ten lines and
// the list screen.
#pragma once

namespace app {

void OpenTaglineFile();
void CloseTaglineFile();
void GatherTags();
void ShowTagList();

}  // namespace app
