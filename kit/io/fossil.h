// The FOSSIL port layer: the whole contact with the serial driver (INT 14h),
// and the kit's exit procedure.
#pragma once

#include <cstdint>

#include "kit/bbs/door_info.h"
#include "platform/text.h"

namespace kit {

using platform::Text;

extern bool FossilFound;
extern std::uint8_t FossilInitFunction;  // 1Ch, or 04h when 1Ch did not answer
extern bool IgnoreCarrier;
extern bool KeepPortActive;
extern Hook SavedExitProc;

void FossilInit(std::uint8_t port);
void FossilDeinit(std::uint8_t port);
std::uint8_t FossilReceive();
bool FossilCharReady();
bool FossilCarrier();
bool FossilOutputEmpty();
void FossilFlowControl();
void FossilSendChar(std::uint8_t ch);
void FossilSendBlock(const Text<255>& text);
bool FossilStart();
void FossilStop();
void KitExitProc();
void ResetFossilState();

}  // namespace kit
