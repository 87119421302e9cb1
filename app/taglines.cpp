#include "app/taglines.h"

#include "app/state.h"

namespace app {

// Placeholders until the gathering lands.
void OpenTaglineFile() {}
void CloseTaglineFile() {
  if (App.TaglineFile.is_open()) App.TaglineFile.Close();
}
void GatherTags() {}
void ShowTagList() {}

}  // namespace app
