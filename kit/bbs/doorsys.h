// DOOR.SYS, the drop file of many BBSes, in its three layouts: GAP/PCBoard
// (a "COMn:" first line), RemoteAccess 2.00 ("COMn") and RemoteAccess 1.11
// (the caller's name first). DOOR.SYS names neither BBS nor sysop, so fixed
// texts stand in for them. GetDorinfo reads it when UseDoorSys is on, which
// the door's set-up turns on for a DOOR.SYS.
#pragma once

#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr const char* kDoorSysFile = "door.sys";

// The DOOR.SYS branch of GetDorinfo: finds DOOR.SYS in `path` ('' for the
// current directory), tells its layout from line 1 and fills the caller and
// line fields of DoorInfo. Ends the run with exit code 4 when it is missing.
void ReadDoorSys(const Text<255>& path);

}  // namespace kit
