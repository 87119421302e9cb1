// The calls beyond the standard FOSSIL set, and the wait for a caller (and
// the word on its character set) that the door's set-up makes.
#include "kit/io/fossil_ext.h"

#include <string>

#include "kit/core/clock.h"
#include "kit/core/debuglog.h"
#include "kit/core/door_info.h"
#include "kit/io/fossil.h"
#include "kit/io/input.h"
#include "platform/fossil_charset.h"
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

namespace {

// One E1h: true when the caller is there (or the driver does not know the
// call); the character set the driver's yes told in *charset.
bool AskCallerThere(platform::CharsetAnswer* charset) {
  platform::Regs r;
  r.set_ah(kFnCallerThere);
  r.set_al(DoorInfo.Ansi ? 1 : 0);
  r.dx = DoorInfo.ComPort;
  platform::fossil().Int14(r);
  if (r.ax != kSignature) return true;
  if (r.bx == 0) return false;
  if (charset) *charset = platform::CharsetAnswerOf(r);
  return true;
}

}  // namespace

bool FossilCallerThere() {
  if (DoorInfo.LocalMode) return true;
  return AskCallerThere(nullptr);
}

void FossilWaitForCaller() {
  if (DoorInfo.LocalMode) return;
  platform::CharsetAnswer charset;
  if (!AskCallerThere(&charset)) {
    // As DoorReadKey waits for a key: a watch first, so that a minute already
    // begun is not counted, then the full inactivity limit.
    DoorWatch();
    DoorInfo.InactivityLeft = DoorInfo.InactivityMinutes;
    while (!AskCallerThere(&charset)) {
      TimeMayHaveMoved();  // a pass of the wait
      DoorInfo.WaitingForKey = true;
      DoorWatch();
      CallHook(DoorInfo.IdleHook);
    }
    TimeMayHaveMoved();  // the caller came
    DoorInfo.WaitingForKey = false;
  }
  if (charset.how != platform::CharsetHow::kBySetting)
    LogDebug("COM" + std::to_string(DoorInfo.ComPort + 1) + ": " + platform::CharsetWords(charset));
}

}  // namespace kit
