#include "tests/support/vm_fixture.h"

#include "app/state.h"
#include "app/termination.h"
#include "kit/reset.h"

namespace tvtest {

void ResetEverything() {
  kit::ResetKit();
  app::ResetAppState();
  app::ResetTerminationState();
}

VmTest::VmTest() : vm_(std::make_unique<platform::VirtualMachine>()) {
  ResetEverything();
}

VmTest::~VmTest() {
  ResetEverything();
}

}  // namespace tvtest
