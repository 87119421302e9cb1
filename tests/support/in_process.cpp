// The door's state reset and a run after the start-up (in_process.h).
#include "tests/support/in_process.h"

#include "app/door.h"
#include "app/state.h"
#include "app/termination.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/core/run.h"
#include "kit/reset.h"

namespace tvtest {

void ResetEverything() {
  kit::ResetKit();
  app::ResetAppState();
  app::ResetTerminationState();
}

int RunAfterSetup(const std::function<void()>& body) {
  return kit::RunProgram([&] {
    kit::KitBaseStartup();
    kit::AnsiStartup();
    kit::KitStartup();
    app::KitSetup();
    body();
  });
}

}  // namespace tvtest
