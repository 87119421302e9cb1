// A test fixture over the virtual machine: a fresh machine, the whole kit and
// the door's state reset before every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/virtual/machine.h"

namespace tvtest {

class VmTest : public ::testing::Test {
 protected:
  VmTest();
  ~VmTest() override;

  platform::VirtualMachine& vm() { return *vm_; }

 private:
  std::unique_ptr<platform::VirtualMachine> vm_;
};

// Resets the kit and the application state (used by VmTest).
void ResetEverything();

}  // namespace tvtest
