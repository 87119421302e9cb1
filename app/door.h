// The door's run: the program's start-up stages in order, then RunDoor with
// its message-file test, the kit's set-up, the question, the gathering, the
// menu and the append; and the title line every screen begins with.
#pragma once

namespace app {

// The whole program on the installed machine: start-up stages, then RunDoor;
// returns the exit code of the run.
int RunProgramMain();

// The application's entry after start-up; never returns (ends through EndRun).
[[noreturn]] void RunDoor();

// AppDir, the drop-file test, the kit's switches, the drop file, the port.
void KitSetup();

// Clears the screen and writes the centred title line in white on blue.
void ShowTitle();

}  // namespace app
