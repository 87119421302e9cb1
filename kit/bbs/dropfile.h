// Reading the drop file (DORINFO1.DEF, EXITINFO.BBS; DOOR.SYS in its own
// unit) into DoorInfo, and the kit's small text and number functions.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

void GetDorinfo(const Text<2>& node, const Text<255>& path);
Text<255> TrimLeft(const Text<255>& s);
Text<255> TrimRight(const Text<255>& s);
std::int16_t LastPos(const Text<255>& part, const Text<255>& text);
Text<11> NumToStr(std::int32_t value);

}  // namespace kit
