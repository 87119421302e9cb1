#include "app/state.h"

#include "platform/services.h"

namespace app {

AppState App;

void ResetAppState() {
  for (auto* f : {&App.TaglineFile, &App.PFilterFile, &App.FFilterFile})
    if (f->is_open()) f->Close();
  if (App.Message.is_open()) platform::dos().Close(App.Message.handle);
  App.Message = MessageFile{};
  App.AppDir.clear();
  App.ChosenTag.clear();
  App.TagAccepted = false;
  App.TagCount = 0;
  App.DistinctTags = 0;
  for (auto& s : App.TagSlots) s.clear();
  App.MenuKey = 0;
}

}  // namespace app
