// The one DoorInfo of the run and its reset.
#include "kit/core/door_info.h"

namespace kit {

DoorInfoRecord DoorInfo;

void EmptyProcedure() {}

void ResetDoorInfo() {
  DoorInfo = DoorInfoRecord{};
}

}  // namespace kit
