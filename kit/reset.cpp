// ResetKit: the reset of every unit of the kit that has state, in one place.
// Each of those units keeps its state in a record and sets it back as a
// whole, so a field added to a record is reset with it; a unit with a new
// record adds its reset here. Tests, benchmarks and fuzz targets call it.
#include "kit/reset.h"

#include "kit/bbs/door32.h"
#include "kit/bbs/nodedir.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/console/detect.h"
#include "kit/console/screen.h"
#include "kit/core/clock.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/core/files.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "kit/io/status.h"

namespace kit {

void ResetKit() {
  ResetDoorInfo();
  ResetRunState();
  ResetAnsiState();
  ResetScreenState();
  ResetFossilState();
  ResetInputState();
  ResetOutputState();
  ResetStatusState();
  ResetStartupState();
  ResetDetectState();
  ResetDebugLogState();
  ResetDoor32State();
  ResetNodeDirState();
  ResetClockState();
  ResetFilesState();
}

}  // namespace kit
