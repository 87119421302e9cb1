// How the BBS launched the door, as the host machine reads it before the kit
// runs: the caller's connection that the command line names ("/C"), beside
// the environment's MX_COM<n> and MX_COM; and what standard input and output
// say of the caller when nothing names the connection. The host machine and
// the check machine keep the command line here once, first thing; the FOSSIL
// driver, the console's choice of terminal and the check read the settings
// through SettingsEnv and standard I/O through ReadStdio.
//
// Standard input and output, when no setting and no DOOR32.SYS handle names
// the caller's connection (ReadStdio), one rule for every launch:
//   - both sockets: the caller's (telnet), as xinetd, systemd and BBSes that
//     put the socket there hand it over (for every port no setting names);
//   - pipes: the caller's (raw), unless some setting names a connection. Nobody types at a pipe but
//   a program, and a
//     BBS that redirects a door's standard I/O (Synchronet without a
//     pseudo-terminal) relays the caller through it;
//   - one terminal: the caller's (raw), unless some setting names a
//     connection, when the door's session was started on it for the door,
//     as BBSes start doors (forkpty(), setsid() and
//     TIOCSCTTY: Synchronet, ENiGMA's node-pty, Envy), directly or through a
//     script; the sysop's when the door runs on its controlling terminal as a
//     job of a shell there (a process group of its own, not the session's
//     first: what an interactive shell with job control makes). On the
//     sysop's terminal a local drop file is a local call on the sysop's
//     screen, and a drop file naming a port needs a setting.
//   - anything else (/dev/null, files, a terminal and a pipe): not the
//     caller's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// Two descriptors on one open file, socket or terminal (a terminal by its
// device number, anything else by device and inode).
bool SameFile(int a, int b);
// The device number of terminal descriptor fd (0: not a terminal); one
// opened through /dev/tty counts as the controlling terminal's.
dev_t TerminalDevice(int fd);
bool SameTerminal(int a, int b);

enum class StdioCaller {
  kNone,      // not the caller's (see above)
  kSocket,    // the caller's, telnet
  kPipes,     // the caller's, raw
  kTerminal,  // the caller's, raw: a terminal the door's session was started on
};
struct StdioReading {
  StdioCaller caller = StdioCaller::kNone;
  bool sysops_terminal = false;  // one terminal, the sysop's: the door is a job of a shell there
  // For the sysop: what they are ("a terminal") and why that reading.
  std::string what, why;
};
StdioReading ReadStdio();
// Some setting names a connection: /C, MX_COM or any MX_COM<n>, other than a
// character set alone.
bool AnyConnectionSetting();

// "/C<value>" (or "/c"), the value in any form MX_COM1 takes: the caller's
// connection for a BBS that can pass arguments but not set the environment.
// The last one on the command line counts.
std::optional<std::string> ConnectionParam(int argc, char** argv);

// Keeps the command line's /C for SettingsEnv (once, when the machine is
// installed).
void SetLaunchCommandLine(int argc, char** argv);

// The settings' lookup: the environment's variables, and kConnectionParam
// (connection.h) answered with the kept /C value.
std::optional<std::string> SettingsEnv(const std::string& name);

}  // namespace platform
