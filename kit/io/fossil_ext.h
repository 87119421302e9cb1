// The kit's calls to the functions of the host's FOSSIL driver beyond the
// standard set (platform/host/fossil.h): handing a port the descriptor the
// BBS passed down with the caller on it, asking whether a port has a
// connection of its own, and waiting for the caller of a port that listens
// for one, whose yes tells the caller's character set. A driver without
// them leaves AX as it was: the descriptor is then not taken and the caller
// counts as there. The door's set-up and DOOR32.SYS's hand-over use it.
#pragma once

#include <cstdint>

#include "platform/fossil_abi.h"

namespace kit {

// What a handed-over descriptor carries (AL of the hand-over call).
enum class HandedKind : std::uint8_t {
  kSerial = platform::fossil_abi::kHandedSerial,
  kSocket = platform::fossil_abi::kHandedSocket,
};

// Hands `handle` to FOSSIL port `port` for its caller; true when the driver
// takes it (an open descriptor, and a socket for kSocket).
bool FossilHandOver(std::uint8_t port, HandedKind kind, std::uint32_t handle);
// True when the driver says port `port` has a connection of its own (a
// setting, a handed-over descriptor, the BBS's caller on standard I/O),
// whatever the drop file says; asked without opening the port.
bool FossilHasConnection(std::uint8_t port);
// True unless the port's driver says it is still waiting for its caller;
// always true in LocalMode. With the driver's yes comes the caller's
// character set, which its first yes settles (the driver may then ask the
// caller's terminal whether it shows UTF-8: AL = DoorInfo.Ansi).
bool FossilCallerThere();
// Returns once ComPort's caller is there, so with the caller's character
// set settled; where asking the terminal came into it, the debug log gets
// what was chosen and why ("COM1: UTF-8: one UTF-8 character moved ...").
// The wait is a key wait to the watch: the inactivity limit counts (exit
// code 3 after it), as do the time limit and the carrier.
void FossilWaitForCaller();

}  // namespace kit
