// The FOSSIL port layer over platform::fossil(). The register block is a
// kit-wide one, cleared before the calls that need a clean block (receive,
// the status read of the carrier and data-ready tests, flow control, block
// write) and otherwise reused as it is, with only the registers the call
// takes set: the output-empty test, send, initialise and de-initialise.
#include "kit/io/fossil.h"

#include <algorithm>

#include "kit/console/colour.h"
#include "kit/core/clock.h"
#include "kit/core/run.h"
#include "kit/io/input.h"
#include "platform/fossil_abi.h"
#include "platform/services.h"

namespace kit {

FossilState g_fossil;

namespace {

using namespace platform::fossil_abi;

void Call(const std::uint8_t* block = nullptr) {
  platform::fossil().Int14(g_fossil.FossilRegs, block);
}

void ClearRegs() {
  g_fossil.FossilRegs = platform::Regs{};
}

// One initialise call with BX = 0; true when the driver answered 1954h.
bool InitCall(std::uint8_t function, std::uint16_t dx) {
  g_fossil.FossilRegs.set_ah(function);
  g_fossil.FossilRegs.bx = 0;
  g_fossil.FossilRegs.dx = dx;
  Call();
  return g_fossil.FossilRegs.ax == kSignature;
}

std::uint16_t Status() {
  ClearRegs();
  g_fossil.FossilRegs.set_ah(kFnStatus);
  g_fossil.FossilRegs.dx = DoorInfo.ComPort;
  Call();
  return g_fossil.FossilRegs.ax;
}

// The clock's hours, minutes and seconds (INT 21h function 2Ch), packed:
// it changes exactly when the HH:MM:SS text would. Read anew each time: a
// refusing driver is no event of the door's, and its seconds still pass.
int ClockSecond() {
  const DosTime t = ReadDosClock();
  return t.hour << 16 | t.minute << 8 | t.second;
}

// Counts the changes of the clock's HH:MM:SS: the kit's measure of a driver
// that keeps refusing. The count starts at the first refusal, so a driver
// that takes every character costs no clock reading.
struct SecondCounter {
  int count = 0;
  int last = -1;

  void Tick() {
    const int now = ClockSecond();
    if (last >= 0 && now != last) ++count;
    last = now;
  }
  bool Expired() const { return count > kSendTimeoutSeconds; }
};

}  // namespace

void FossilInit(std::uint8_t port) {
  if (DoorInfo.LocalMode) {
    g_fossil.FossilFound = true;
    return;
  }
  g_fossil.FossilInitFunction = kFnInitExt;
  g_fossil.FossilFound = InitCall(kFnInitExt, kPresenceDx);
  if (!g_fossil.FossilFound) {
    g_fossil.FossilInitFunction = kFnInit;
    g_fossil.FossilFound = InitCall(kFnInit, kPresenceDx);
  }
  g_fossil.FossilFound = InitCall(g_fossil.FossilInitFunction, port);
}

void FossilDeinit(std::uint8_t port) {
  g_fossil.FossilFound = false;
  // Without an initialise call there is no matching deinitialise one
  // (function 01h would transmit a character).
  if (DoorInfo.LocalMode || g_fossil.FossilInitFunction == 0) return;
  g_fossil.FossilRegs.set_ah(static_cast<std::uint8_t>(g_fossil.FossilInitFunction + 1));
  g_fossil.FossilRegs.dx = port;
  Call();
}

std::uint8_t FossilReceive() {
  if (DoorInfo.LocalMode) return 0;
  ClearRegs();
  g_fossil.FossilRegs.set_ah(kFnReceive);
  g_fossil.FossilRegs.dx = DoorInfo.ComPort;
  Call();
  return g_fossil.FossilRegs.al();
}

bool FossilCharReady() {
  if (DoorInfo.LocalMode) return false;
  return (platform::Regs::Hi(Status()) & kAhDataReady) != 0;
}

bool FossilCarrier() {
  if (g_fossil.IgnoreCarrier || DoorInfo.LocalMode) return true;
  return (platform::Regs::Lo(Status()) & kAlCarrier) != 0;
}

bool FossilOutputEmpty() {
  if (DoorInfo.LocalMode) return true;
  g_fossil.FossilRegs.set_ah(kFnStatus);
  g_fossil.FossilRegs.dx = DoorInfo.ComPort;
  Call();
  return (g_fossil.FossilRegs.ah() & kAhOutputEmpty) != 0;
}

void FossilFlowControl() {
  if (DoorInfo.LocalMode) return;
  ClearRegs();
  g_fossil.FossilRegs.set_ah(kFnFlowControl);
  g_fossil.FossilRegs.set_al(kFlowCtsRts);
  g_fossil.FossilRegs.dx = DoorInfo.ComPort;
  Call();
}

void FossilSendChar(std::uint8_t ch) {
  if (DoorInfo.LocalMode) return;
  if (!DoorInfo.OutputBuffering) {
    SecondCounter wait;
    while (!FossilOutputEmpty()) {
      wait.Tick();
      if (wait.Expired()) EndRun(kExitCtsTimeout);
    }
  }
  SecondCounter tries;
  for (;;) {
    g_fossil.FossilRegs.set_ah(kFnTransmitNoWait);
    g_fossil.FossilRegs.set_al(ch);
    g_fossil.FossilRegs.dx = DoorInfo.ComPort;
    Call();
    if (g_fossil.FossilRegs.ax == kCharTaken) return;
    tries.Tick();
    if (tries.Expired()) EndRun(kExitCtsTimeout);
  }
}

void FossilSendBlock(const Text<255>& text) {
  if (DoorInfo.LocalMode) return;
  std::size_t sent = 0;
  std::size_t offered = 0, taken = 0;
  bool again = false;
  do {
    if (again) TimeMayHaveMoved();  // the driver did not take it all: it waited for room
    again = true;
    DoorWatch();
    ClearRegs();
    offered = text.size() - sent;
    g_fossil.FossilRegs.set_ah(kFnWriteBlock);
    g_fossil.FossilRegs.cx = static_cast<std::uint16_t>(offered);
    g_fossil.FossilRegs.dx = DoorInfo.ComPort;
    Call(reinterpret_cast<const std::uint8_t*>(text.data()) + sent);
    taken = std::min<std::size_t>(g_fossil.FossilRegs.ax, offered);
    sent += taken;
  } while (taken != offered);
}

bool FossilStart() {
  FossilInit(DoorInfo.ComPort);
  if (!DoorInfo.OutputBuffering) FossilFlowControl();
  return g_fossil.FossilFound;
}

void FossilStop() {
  FossilDeinit(DoorInfo.ComPort);
}

void KitExitProc() {
  g_run.ExitProc = g_fossil.SavedExitProc;
  if (!g_fossil.KeepPortActive) FossilStop();
  platform::console().SetTextAttr(kAttrLightGreyOnBlack);
  CallHook(DoorInfo.OnExitHook);
}

void ResetFossilState() {
  g_fossil = FossilState{};
}

}  // namespace kit
