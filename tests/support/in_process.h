// The kit and the door run inside the test's (or the benchmark's) own
// process, on whatever machine is installed (the virtual one, as a rule):
// their whole state back to the start, and a piece of the door run after
// the start-up a local call goes through. Used by the fixtures over the
// virtual machine (vm_fixture.h, tests/app/door_fixture.h) and by
// bench/inprocess.cpp.
#pragma once

#include <functional>

namespace tvtest {

// Resets the kit and the application state.
void ResetEverything();

// Runs `body` as a local call would reach it: the start-up stages and the
// kit's set-up first, inside the program's runner; returns the exit code.
int RunAfterSetup(const std::function<void()>& body);

}  // namespace tvtest
