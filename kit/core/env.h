// The environment as the kit reads it: one variable's value, through DOS's
// environment block (platform::Dos::GetEnv). The start-up (MX_DEBUG, OUTBUFF,
// RASEM), the drop-file readers (RA, QUICK, ...) and the door use it.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace kit {

using platform::Text;

// The value of environment variable `name` (cut to 255 characters); empty
// when it is not set.
Text<255> EnvValue(std::string_view name);

}  // namespace kit
