// DOOR32.SYS, the drop file today's BBSes write beside (or instead of)
// DORINFO1.DEF and DOOR.SYS. Eleven lines: GetDorinfo reads it when UseDoor32
// is on, which the door's set-up turns on for a DOOR32.SYS.
//
//    1  comm type: 0 local, 1 serial, 2 telnet
//    2  comm or socket handle: the descriptor the caller is on
//    3  baud rate
//    4  BBS name and version
//    5  user record number (not used)
//    6  the caller's real name
//    7  the caller's handle (alias)
//    8  security level
//    9  minutes left
//   10  emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 max graphics
//   11  node number
//
// Lines end as in the other drop files (CR LF, or LF alone) and are trimmed
// of blanks; numbers follow the drop-file number rule (dropfile.h). Into
// DoorInfo: a comm type 0 is a local call; 1 and 2 are a call on COM1, whose
// connection the handle gives when no setting names one (the hand-over
// below). BaudString is the rate + " BAUD,N,8,1", as from DOOR.SYS. BbsName
// is line 4 as written ("BBS" when empty); the sysop is "Sysop", as DOOR.SYS
// has no sysop either, and Location is "Unknown". UserName is the real name
// as written (the handle when the real name is empty), split into first and
// last name as from DOOR.SYS. Ansi is any emulation from 1 to 4 (an Avatar
// or RIP terminal also speaks ANSI). The node number becomes THISNODE when
// the command line gives no "/N". A handle of -1 is none: the BBS keeps the
// caller's socket and relays the caller to the door's standard I/O. A file
// with fewer than eleven lines, or a comm type or handle that is no number
// the file may hold, reads on as the
// other drop files do (missing lines empty, bad numbers 0) and is told to
// the sysop on standard error.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr std::size_t kDoor32Lines = 11;
inline constexpr const char* kDoor32File = "door32.sys";

// The DOOR32.SYS branch of GetDorinfo (UseDoor32): finds DOOR32.SYS in
// `path` ('' for the current directory) and fills the caller and line fields
// of DoorInfo. Ends the run with exit code 4 when it is missing.
void ReadDoor32(const Text<255>& path);

// After GetDorinfo, whichever drop file it read: when the call is not local
// and DOOR32.SYS (the one read, or else one in `path`) says the caller is on
// a serial line (1) or socket (2) with a handle, hands that handle to the
// FOSSIL driver for ComPort, which uses it when no setting names the port.
void HandOverDoor32Handle(const Text<255>& path);

// Forgets what ReadDoor32 read.
void ResetDoor32State();

}  // namespace kit
