// Directories, the BBS system directory and the multi-node file USERON.BBS.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace kit {

using platform::Text;

Text<255> LocateDir(const Text<255>& dir);
Text<45> GetSysDir();
std::int16_t MaxNodes();
std::int16_t GetNode();

}  // namespace kit
