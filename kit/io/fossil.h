// The FOSSIL port layer: the kit's whole contact with the serial driver
// (INT 14h) - finding it and opening the port, closing it at exit, sending
// single characters and blocks, reading a received character and the status
// questions (character waiting, carrier, output buffer empty) - and the kit's
// exit procedure. Every call fills a register block and goes through
// platform::fossil().Int14, DX = DoorInfo.ComPort. In LocalMode no call
// reaches the driver and every operation answers at once. The output, the
// watch and the door's set-up use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kit/core/door_info.h"
#include "platform/regs.h"
#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr int kSendTimeoutSeconds = 60;  // counted clock seconds before exit code 7

// Register blocks are equal when every register is.
inline bool operator==(const platform::Regs& a, const platform::Regs& b) {
  static_assert(std::has_unique_object_representations_v<platform::Regs>);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The port layer's state: one record, g_fossil, set back as a whole by
// ResetFossilState.
struct FossilState {
  bool FossilFound = false;             // the driver answered 1954h; true in LocalMode
  std::uint8_t FossilInitFunction = 0;  // 1Ch, or 04h when 1Ch did not answer; 0 = none yet
  bool IgnoreCarrier = false;           // the carrier test always reports a carrier
  bool KeepPortActive = true;           // at exit leave the port initialised for the BBS
  Hook SavedExitProc = nullptr;         // the exit procedure before the kit's own
  platform::Regs FossilRegs;            // the register block of the calls
  bool operator==(const FossilState&) const = default;
};
extern FossilState g_fossil;

// Presence test (1Ch, then 04h, with DX = 00FFh), then the port's own
// initialisation with the function that answered; its answer sets FossilFound.
void FossilInit(std::uint8_t port);
// Deinitialises with the function matching the initialise one (1Dh or 05h).
void FossilDeinit(std::uint8_t port);
std::uint8_t FossilReceive();  // waits for a character; 0 in LocalMode
bool FossilCharReady();
bool FossilCarrier();
bool FossilOutputEmpty();
void FossilFlowControl();  // CTS/RTS on, XON/XOFF off
// Sends one character, retried for about a minute of clock seconds (exit
// code 7 after that); unless OutputBuffering it first waits, under the same
// bound, for the driver's output buffer to run empty.
void FossilSendChar(std::uint8_t ch);
// Offers the text until the driver has taken all of it, running DoorWatch in
// every pass; an empty text makes one call with CX = 0. No call in LocalMode.
void FossilSendBlock(const Text<255>& text);
bool FossilStart();  // FossilInit(ComPort), flow control unless OutputBuffering
void FossilStop();
// The kit's exit procedure: puts SavedExitProc back, releases the port unless
// KeepPortActive, resets the console colour, then calls OnExitHook.
void KitExitProc();
void ResetFossilState();

}  // namespace kit
