#include "app/state.h"

#include <memory>

#include "platform/services.h"

namespace app {

AppState App;

void ResetAppState() {
  for (auto* f : {&App.TaglineFile, &App.PFilterFile, &App.FFilterFile})
    if (f->is_open()) f->Close();
  if (App.Message.is_open()) platform::dos().Close(App.Message.handle);
  // The files cannot be assigned, so the record is made anew in its place:
  // every field, present and future, is back at its start value.
  std::destroy_at(&App);
  std::construct_at(&App);
}

}  // namespace app
