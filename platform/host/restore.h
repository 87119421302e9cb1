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
// restoring, from a timer of its own. SIGHUP is carrier loss: every port of the FOSSIL
// reports its carrier gone, so the kit's watch ends the run with exit code 1
// through its own termination; a door that does not notice within
// kHangupGraceSeconds (one with no caller, which tests no carrier) is ended
// with exit code 1 after restoring. Only a SIGHUP that comes with the
// sysop's own terminal hung up (the window holding the door closed) is not:
// the caller is never on that terminal, so the call goes on and the console
// carries on without a screen. SIGPIPE is ignored (writes to a closed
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
bool HangupSeen();  // SIGHUP arrived as carrier loss
int EndAsked();     // the code SIGINT or SIGTERM asked to end with; 0 before either

// The sysop's terminal: the console's screen and keys descriptors (-1: none).
// Registered, a hang-up of either of them is no carrier loss.
void SetSysopTerminal(int screen_fd, int keys_fd);
bool TakeSysopHangup();  // a SIGHUP of the sysop's terminal arrived since the last call
bool TakeResize();       // SIGWINCH arrived since the last call

}  // namespace platform
