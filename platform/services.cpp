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
