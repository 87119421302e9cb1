// The door's one state record and its reset; RunDoor and the tests reset it.
#include "app/state.h"

#include "platform/services.h"

namespace app {

AppState App;

void ResetAppState() {
  for (auto* f : {&App.TaglineFile, &App.PFilterFile, &App.FFilterFile})
    if (f->is_open()) f->Close();
  if (App.Message.is_open()) platform::dos().Close(App.Message.handle);
  static_cast<AppFacts&>(App) = AppFacts{};
}

}  // namespace app
