// The calls beyond the standard FOSSIL set, and the wait for a caller that
// the door's set-up makes.
#include "kit/io/fossil_ext.h"

#include "kit/core/door_info.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "platform/services.h"

namespace kit {

using namespace platform::fossil_abi;

bool FossilHandOver(std::uint8_t port, HandedKind kind, std::uint32_t handle) {
  platform::Regs r;
  r.set_ah(kFnHandOver);
  r.set_al(static_cast<std::uint8_t>(kind));
  r.bx = static_cast<std::uint16_t>(handle & 0xFFFF);
  r.cx = static_cast<std::uint16_t>(handle >> 16);
  r.dx = port;
  platform::fossil().Int14(r);
  return r.ax == kSignature;
}

bool FossilHasConnection(std::uint8_t port) {
  platform::Regs r;
  r.set_ah(kFnHasConnection);
  r.dx = port;
  platform::fossil().Int14(r);
  return r.ax == kSignature && r.bx != 0;
}

bool FossilCallerThere() {
  if (DoorInfo.LocalMode) return true;
  platform::Regs r;
  r.set_ah(kFnCallerThere);
  r.dx = DoorInfo.ComPort;
  platform::fossil().Int14(r);
  return r.ax != kSignature || r.bx != 0;
}

void FossilWaitForCaller() {
  if (FossilCallerThere()) return;
  // As DoorReadKey waits for a key: a watch first, so that a minute already
  // begun is not counted, then the full inactivity limit.
  DoorWatch();
  DoorInfo.InactivityLeft = DoorInfo.InactivityMinutes;
  while (!FossilCallerThere()) {
    DoorInfo.WaitingForKey = true;
    DoorWatch();
    CallHook(DoorInfo.IdleHook);
  }
  DoorInfo.WaitingForKey = false;
}

}  // namespace kit
