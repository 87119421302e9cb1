#include "tests/support/vm_fixture.h"

#include "app/state.h"
#include "kit/reset.h"

namespace tvtest {

void ResetEverything() {
  kit::ResetKit();
  app::ResetAppState();
}

VmTest::VmTest() : vm_(std::make_unique<platform::VirtualMachine>()) { ResetEverything(); }

VmTest::~VmTest() { ResetEverything(); }

}  // namespace tvtest
