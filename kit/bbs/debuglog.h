// The debug log DEBUGnnn.MXD and the date and time texts that stamp it.
#pragma once

#include "platform/text.h"

namespace kit {

using platform::Text;

// When DebugLog is on, appends one stamped line to the debug log.
void LogDebug(const Text<255>& text);

// Today's date as MM-DD-YY, from INT 21h function 2Ah.
Text<8> DateText();

}  // namespace kit
