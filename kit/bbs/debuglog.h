// The debug log DEBUGnnn.MXD and the date and time texts that stamp it.
#pragma once

#include "platform/text.h"

namespace kit {

using platform::Text;

// Today's date as MM-DD-YY, from INT 21h function 2Ah.
Text<8> DateText();

}  // namespace kit
