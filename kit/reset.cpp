#include "kit/reset.h"

#include "kit/bbs/debuglog.h"
#include "kit/bbs/door32.h"
#include "kit/bbs/startup.h"
#include "kit/console/ansi.h"
#include "kit/console/detect.h"
#include "kit/console/screen.h"
#include "kit/core/door_info.h"
#include "kit/core/run.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "kit/io/output.h"
#include "kit/io/status.h"

namespace kit {

// Each unit with state of its own adds its reset here.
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
}

}  // namespace kit
