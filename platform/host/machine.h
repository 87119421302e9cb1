// The host machine: the Linux system the door really runs on. InstallHost()
// builds its services from the program's arguments and the environment and
// installs them; the program calls it once, first thing in main.
//
// Environment: MX_COM<n> / MX_COM choose the caller's connection of each
// port (fossil.h, connection.h); the sysop's screen is standard output when
// that is a terminal, else the door's controlling terminal (/dev/tty) when
// the door runs in its foreground, but never a terminal the caller is on
// (stdio, or fd:N naming the same terminal); with none of them, or with
// MX_CONSOLE=none, the console is headless; MX_LOG names a file that
// gets the host's diagnostics (otherwise they go to standard error after the
// terminal is restored) and its notes of what went right, which go nowhere
// else (what a caller's terminal answered when asked for UTF-8).
//
// The program's own lines for the sysop (Dos::StdErrLine) go to standard
// error at once, or after the restore when the sysop's screen is on that
// terminal, and to MX_LOG as well. When standard error is the caller's
// connection (a BBS may put the caller's socket on all three standard
// descriptors), nothing goes there: standard error itself is sent to MX_LOG
// or /dev/null, so that nothing can reach the caller's stream.
#pragma once

#include <string>

namespace platform {

struct StdioReading;

void InstallHost(int argc, char** argv);
// Whether InstallHost would find a terminal for the sysop's screen (above),
// with standard input and output read as `stdio` (launch.h); looked at
// without keeping anything open or changing a terminal (tvtag --check).
bool SysopTerminalThere(const StdioReading& stdio);
// Ends the host machine's services: the console's last drawing and the
// terminal put back, pending output to the caller given its time, every
// changed descriptor restored. Runs by itself at exit; safe to call twice.
void ShutdownHost();

}  // namespace platform
