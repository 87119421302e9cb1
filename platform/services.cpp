// The installed machine: Install() records the services that the kit reaches
// through platform::dos(), fossil() and the other accessors of services.h.
#include "platform/services.h"

namespace platform {
namespace {
Machine g_machine;
}

void Install(const Machine& m) {
  g_machine = m;
}
const Machine& Installed() {
  return g_machine;
}

}  // namespace platform
