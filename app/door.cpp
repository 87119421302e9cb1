#include "app/door.h"

#include "kit/bbs/run.h"

namespace app {

void RunDoor() { kit::EndRun(0); }

int RunProgramMain() {
  return kit::RunProgram([] { RunDoor(); });
}

}  // namespace app
