// The host machine: the Linux system the door really runs on. InstallHost()
// builds its services from the program's arguments and the environment and
// installs them; the program calls it once, first thing in main.
#pragma once

namespace platform {

void InstallHost(int argc, char** argv);

}  // namespace platform
