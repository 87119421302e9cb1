// The host machine for `tvtag --check`: the Linux system's files, clock,
// environment and the program's own path and parameters, as the door's run
// has them, but with nothing behind them that a check may not do. Its FOSSIL
// driver knows which connection each port would get and answers the kit's
// calls as if that connection were there, without opening, listening,
// connecting or waiting on anything; descriptors the kit hands over are
// looked at, not used. Its console is headless, never waits (a pause
// returns at once) and changes no terminal; it tells whether the run would
// have a terminal for the sysop, opening the controlling terminal only to
// look. No signal handler is installed. (Writes are kept off the disk one
// level up, by the check's own dry-run Dos.)
#pragma once

#include <string>

namespace platform {

void InstallCheckHost(int argc, char** argv);

// The connection port `port` (COM1 = 0) would get, told without opening it,
// and whether the run would find it there (false: "FOSSIL not found.").
// After the kit's set-up, so that a DOOR32.SYS handle is known.
struct PortCheck {
  bool connects = false;
  std::string what;  // e.g. "DOOR32.SYS handle 5: a socket, telnet"
};
PortCheck CheckPort(int port);

// What the run would do with port `port`'s connection that the check does
// not (connect, listen, open a serial line), with the ends it could bring;
// empty when the check has looked at all of it.
std::string PortNotTried(int port);
// What standard input and output are to the door, and why that reading
// (platform/host/launch.h): "standard input and output: a terminal, the
// sysop's: the door runs on it as a job of a shell".
std::string StdioWords();

// Why the door could not write the file at `linux_path` (appending to it, or
// creating it in its directory); empty when it could.
std::string WhyNotWritable(const std::string& linux_path);

}  // namespace platform
