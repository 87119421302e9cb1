// Putting the process's surroundings back on every way out. The host machine
// changes things that belong to others: a terminal's modes, the status flags
// of a descriptor the BBS handed over, the sysop's screen. Each change leaves
// a restore entry here; the entries are undone in reverse order by the owner
// on a normal end, or all at once by the signal handlers, which is why an
// entry is plain data and undoing it uses only async-signal-safe calls.
//
// Signals: SIGINT and SIGTERM ask the door to end: EndAsked() answers
// kExitOnInterrupt or kExitOnTerminate (the shell's 128 + signal number,
// codes no other door end uses), the console's waits stop, and the kit ends
// the run through its own termination (error log entry included). A door
// that does not end within kEndGraceSeconds is ended with that code after
// restoring, from a timer of its own. SIGHUP is carrier loss: every port of
// the FOSSIL reports its carrier gone, so the kit's watch ends the run with
// exit code 1 through its own termination, and a local call (no port has a
// connection) ends the same way, as its terminal is the caller's
// (LocalCallLost, which the host's Dos answers as an asked end with code 1,
// and which the console's terminal hanging up sets too). A door that does
// not end within kHangupGraceSeconds is ended with exit code 1 after
// restoring. Only while the caller is on a port's connection, a SIGHUP
// that comes with a sysop's terminal hung up, or after one has, is not:
// the window holding the door closed (the shell there passes its SIGHUP on
// to its jobs as it goes), the caller is never on that terminal, so the
// call goes on and the console carries on without a screen. SIGPIPE is ignored (writes to a closed
// connection report an error instead). SIGWINCH asks the console to draw
// the whole screen again.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr int kRestoreSlots = 32;              // entries held at once
inline constexpr std::size_t kRestoreBytesMax = 256;  // bytes of one write entry
inline constexpr int kExitOnHangup = 1;               // carrier lost
inline constexpr int kExitOnInterrupt = 130;          // SIGINT
inline constexpr int kExitOnTerminate = 143;          // SIGTERM
inline constexpr unsigned kHangupGraceSeconds = 3;    // after SIGHUP, before the forced end
inline constexpr unsigned kEndGraceSeconds = 3;       // after SIGINT or SIGTERM, the same

// Each returns the entry's id, or -1 when all slots are taken.
int RestoreFileFlags(int fd, int flags);               // fcntl(F_SETFL) back to `flags`
int RestoreTerminal(int fd, const struct termios& t);  // tcsetattr back to `t`
int RestoreWrite(int fd, std::string_view bytes);      // writes the bytes (a reset sequence)

// Undoes one entry now and forgets it; -1 is ignored.
void RestoreNow(int id);
// Forgets an entry without undoing it.
void RestoreForget(int id);
// Undoes every entry, newest first. Async-signal-safe.
void RestoreAll();

// Installs the handlers above (once; later calls do nothing).
void InstallSignalHandlers();
// A descriptor that becomes readable when SIGINT, SIGTERM, SIGHUP or
// SIGWINCH arrives (-1 when there is none): a wait polls it beside its own
// descriptors, so a signal that comes just before the poll still ends the
// wait at once. DrainSignalWake empties it after the poll.
int SignalWakeFd();
void DrainSignalWake();
bool HangupSeen();  // SIGHUP arrived as carrier loss
int EndAsked();     // the code SIGINT or SIGTERM asked to end with; 0 before either

// The sysop's terminal: the console's screen and keys descriptors (-1: none).
// Registered, a hang-up of either of them is no carrier loss while the
// caller is on a port's connection.
void SetSysopTerminal(int screen_fd, int keys_fd);
// The controlling terminal, open on `fd`, when it is not the caller's: its
// hang-up counts as the sysop's too, with or without a screen on it.
void WatchControllingTerminal(int fd);
// The console found its terminal gone (end of file, an error, a hang-up).
void SysopTerminalGone();
// A port has opened the caller's connection: from now on the caller is
// there, not on the sysop's terminal.
void CallerOnPort();
// A local call's terminal has hung up (SIGHUP, or the console found its
// terminal gone) and no port has a connection: nobody is left on the call.
bool LocalCallLost();
bool TakeSysopHangup();  // a SIGHUP of the sysop's terminal arrived since the last call
bool TakeResize();       // SIGWINCH arrived since the last call

}  // namespace platform
