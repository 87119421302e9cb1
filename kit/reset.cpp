#include "kit/reset.h"

#include "kit/bbs/door_info.h"
#include "kit/bbs/run.h"

namespace kit {

// Each unit with state of its own adds its reset here.
void ResetKit() {
  ResetDoorInfo();
  ResetRunState();
}

}  // namespace kit
