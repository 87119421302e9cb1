// A test fixture over the virtual machine: a fresh machine, the whole kit and
// the door's state reset (ResetEverything) before and after every test. The
// in-process tests of every layer derive their fixtures from it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/virtual/machine.h"
#include "tests/support/in_process.h"

namespace tvtest {

class VmTest : public ::testing::Test {
 protected:
  VmTest();
  ~VmTest() override;

  platform::VirtualMachine& vm() { return *vm_; }

 private:
  std::unique_ptr<platform::VirtualMachine> vm_;
};

}  // namespace tvtest
