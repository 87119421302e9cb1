// The FOSSIL driver's calls as registers carry them (INT 14h): the function
// numbers in AH, the bits of the status word, the signature and the presence
// test, and the functions of the host driver's own. The kit's port layer
// (kit/io/fossil.*, kit/io/fossil_ext.*) makes these calls; the host driver
// (platform/host/fossil.*, and the check's in platform/host/check.cpp) and the
// virtual one (platform/virtual/fossil.*) answer them.
#pragma once

#include <cstdint>

namespace platform::fossil_abi {

// Functions (AH). DX is the port (COM1 = 0) for all of them.
inline constexpr std::uint8_t kFnSetSpeed = 0x00;        // AL the speed; answers the status
inline constexpr std::uint8_t kFnTransmit = 0x01;        // AL the character; waits for room
inline constexpr std::uint8_t kFnReceive = 0x02;         // waits; AL the character
inline constexpr std::uint8_t kFnStatus = 0x03;          // AX the status word (bits below)
inline constexpr std::uint8_t kFnInit = 0x04;            // the old initialise call
inline constexpr std::uint8_t kFnDeinit = 0x05;          // after kFnInit
inline constexpr std::uint8_t kFnWaitOutput = 0x08;      // until the output has left
inline constexpr std::uint8_t kFnPurgeOutput = 0x09;     // drops the output not yet sent
inline constexpr std::uint8_t kFnPurgeInput = 0x0A;      // drops the input not yet read
inline constexpr std::uint8_t kFnTransmitNoWait = 0x0B;  // AL the character; AX kCharTaken or 0
inline constexpr std::uint8_t kFnPeek = 0x0C;            // AX the next character, or kPeekEmpty
inline constexpr std::uint8_t kFnFlowControl = 0x0F;     // AL the kinds of flow control
inline constexpr std::uint8_t kFnWriteBlock = 0x19;      // CX characters at ES:DI; AX taken
inline constexpr std::uint8_t kFnInitExt = 0x1C;         // the revision 5 initialise call
inline constexpr std::uint8_t kFnDeinitExt = 0x1D;       // after kFnInitExt

// The host driver's own, far above the FOSSIL set (00h-1Dh, 7Eh-7Fh and the
// external-application range 80h-BFh); a real driver leaves AX alone on them.
inline constexpr std::uint8_t kFnHandOver = 0xE0;  // AL the kind, CX:BX a descriptor
// BX 1 when the port's caller is there, with its character set (fossil_charset.h)
inline constexpr std::uint8_t kFnCallerThere = 0xE1;
// BX 1 when the port has a connection of its own (a setting, a descriptor
// handed over, the BBS's caller on standard I/O), asked without opening it.
inline constexpr std::uint8_t kFnHasConnection = 0xE2;
inline constexpr std::uint8_t kHandedSerial = 1;  // AL of kFnHandOver: a serial line or terminal
inline constexpr std::uint8_t kHandedSocket = 2;  // AL of kFnHandOver: a socket

// The status word (kFnStatus, and AH after kFnTransmit).
inline constexpr std::uint8_t kAhDataReady = 0x01;    // AH bit 0: a character to read
inline constexpr std::uint8_t kAhRoom = 0x20;         // AH bit 5: room in the output buffer
inline constexpr std::uint8_t kAhOutputEmpty = 0x40;  // AH bit 6: the output buffer is empty
inline constexpr std::uint8_t kAlAlwaysSet = 0x08;    // AL bit 3: set on every answer
inline constexpr std::uint8_t kAlCarrier = 0x80;      // AL bit 7: carrier detect

// Initialising: AX = kSignature when a driver answers, BH its revision and BL
// its highest function. DX = kPresenceDx asks for the signature only.
inline constexpr std::uint16_t kSignature = 0x1954;
inline constexpr std::uint16_t kPresenceDx = 0x00FF;
inline constexpr std::uint8_t kRevision = 5;
inline constexpr std::uint8_t kHighestFunction = 0x1B;
inline constexpr std::uint16_t kInfo = kRevision << 8 | kHighestFunction;  // BX

// Other answers and arguments.
inline constexpr std::uint16_t kCharTaken = 1;             // AX after kFnTransmitNoWait took it
inline constexpr std::uint16_t kReceiveTimedOut = 0x8000;  // AX after kFnReceive got nothing
inline constexpr std::uint16_t kPeekEmpty = 0xFFFF;        // AX after kFnPeek: nothing waiting
inline constexpr std::uint8_t kFlowCtsRts = 0x02;          // AL of kFnFlowControl: CTS/RTS only

}  // namespace platform::fossil_abi
