// The fixture over the virtual machine (vm_fixture.h).
#include "tests/support/vm_fixture.h"

#include "tests/support/in_process.h"

namespace tvtest {

VmTest::VmTest() : vm_(std::make_unique<platform::VirtualMachine>()) {
  ResetEverything();
}

VmTest::~VmTest() {
  ResetEverything();
}

}  // namespace tvtest
