// The door's run: the program's start-up stages in order, then RunDoor.
#pragma once

namespace app {

// The whole program on the installed machine: start-up stages, then RunDoor;
// returns the exit code of the run.
int RunProgramMain();

// The application's entry after start-up; never returns (ends through EndRun).
[[noreturn]] void RunDoor();

}  // namespace app
