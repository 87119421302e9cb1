#include "app/state.h"

namespace app {

AppState App;

void ResetAppState() {
  for (auto* f : {&App.TaglineFile, &App.PFilterFile, &App.FFilterFile, &App.MessageFile})
    if (f->is_open()) f->Close();
  App.AppDir.clear();
  App.ChosenTag.clear();
  App.TagAccepted = false;
  App.TagCount = 0;
  App.DistinctTags = 0;
  App.TagLines = TagIndex{};
  for (auto& s : App.TagSlots) s.clear();
  App.MenuKey = 0;
}

}  // namespace app
