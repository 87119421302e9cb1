#include "app/termination.h"

#include "app/taglines.h"
#include "kit/bbs/run.h"

namespace app {

// Placeholders until the termination texts land.
void ExitWithReason(std::uint8_t code) {
  CloseTaglineFile();
  kit::EndRun(code);
}
Text<255> ReasonLogText(std::uint8_t) { return {}; }
Text<255> ErrorClassText(std::uint16_t) { return {}; }
void TerminationHook() {}

}  // namespace app
