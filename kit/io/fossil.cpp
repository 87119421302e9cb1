#include "kit/io/fossil.h"

#include "kit/bbs/run.h"
#include "platform/services.h"

namespace kit {

bool FossilFound = false;
std::uint8_t FossilInitFunction = 0;
bool IgnoreCarrier = false;
bool KeepPortActive = true;
Hook SavedExitProc = nullptr;

// Placeholders until the port layer lands.
void FossilInit(std::uint8_t) { FossilFound = true; }
void FossilDeinit(std::uint8_t) { FossilFound = false; }
std::uint8_t FossilReceive() { return 0; }
bool FossilCharReady() { return false; }
bool FossilCarrier() { return true; }
bool FossilOutputEmpty() { return true; }
void FossilFlowControl() {}
void FossilSendChar(std::uint8_t) {}
void FossilSendBlock(const Text<255>&) {}
bool FossilStart() { return true; }
void FossilStop() {}

void KitExitProc() {
  ExitProc = SavedExitProc;
  if (!KeepPortActive) FossilStop();
  platform::console().SetTextAttr(0x07);
  CallHook(DoorInfo.OnExitHook);
}

void ResetFossilState() {
  FossilFound = false;
  FossilInitFunction = 0;
  IgnoreCarrier = false;
  KeepPortActive = true;
  SavedExitProc = nullptr;
}

}  // namespace kit
