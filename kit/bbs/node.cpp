#include "kit/bbs/node.h"

namespace kit {

// Placeholders until the node unit lands.
Text<255> LocateDir(const Text<255>& dir) { return dir + "\\"; }
Text<45> GetSysDir() { return ".\\"; }
std::int16_t MaxNodes() { return -1; }
std::int16_t GetNode() { return 1; }

}  // namespace kit
