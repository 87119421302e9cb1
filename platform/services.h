// The machine under the kit: one interface per service of the PC the door was
// written for (DOS, the FOSSIL serial driver, the video BIOS, the multiplex
// interrupts and the local text console).
//
// Two machines implement them: the host machine (platform/host/), which is the
// Linux system the door really runs on, and the virtual machine
// (platform/virtual/), a scripted PC with a virtual clock for tests. One of
// them is installed at start-up; the kit reaches it through the accessors at
// the end of this file. Nothing here knows the door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regs.h"

namespace platform {

// DOS error codes the file services answer with (0 = success).
enum DosError : std::uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosBadHandle = 6,
  kDosBadAccessCode = 12,
  kDosNoMoreFiles = 18,
  kDosLockViolation = 33,  // another program holds the lock
  kDosFileExists = 80,
  kIoReadPastEof = 100,     // short read of a record
  kIoDiskWriteError = 101,  // disk full or over quota
  kIoFileNotOpen = 103,
};

// Open modes: the low bits are DOS's access and sharing byte (0 read, 1 write,
// 2 read and write; 40h "deny none"); the high bits ask for POSIX-like extras.
enum OpenFlags : std::uint32_t {
  kOpenRead = 0x00,
  kOpenWrite = 0x01,
  kOpenReadWrite = 0x02,
  kOpenAccessMask = 0x03,
  kOpenShareDenyNone = 0x40,
  kOpenCreate = 0x100,     // create the file when it is missing
  kOpenTruncate = 0x200,   // empty it on opening
  kOpenExclusive = 0x400,  // with kOpenCreate: fail with kDosFileExists when it exists
  kOpenAppend = 0x800,     // every write goes to the end (one write never interleaves)
};

// DOS file attributes of a directory entry.
enum FileAttr : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct DirEntry {
  std::string name;  // as stored on disk
  std::uint8_t attr = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;  // last modification, nanoseconds since 1970 (0: not known)
};

enum SeekFrom { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// MS-DOS (INT 21h). Register-level for the queries the kit makes in registers
// (2Ah date, 2Ch time, 30h version, 2B01h DESQview, DCh and EA00h NetWare,
// 440Bh sharing retry); typed calls for files, directories, the environment and
// the program's own path and parameters. Names are DOS names: backslashes, an
// optional drive letter, no letter case.
class Dos {
 public:
  virtual ~Dos() = default;

  virtual void Int21(Regs& r) = 0;

  virtual std::uint16_t Open(std::string_view name, std::uint32_t flags, int& handle) = 0;
  virtual std::uint16_t Read(int handle, void* buf, std::size_t n, std::size_t& got) = 0;
  virtual std::uint16_t Write(int handle, const void* buf, std::size_t n, std::size_t& put) = 0;
  virtual std::uint16_t Seek(int handle, std::int64_t offset, SeekFrom from, std::int64_t& pos) = 0;
  virtual std::uint16_t Truncate(int handle) = 0;  // cut the file at the current position
  virtual std::uint16_t Close(int handle) = 0;
  virtual std::uint16_t Commit(int handle) = 0;  // 68h: the file's bytes onto the disk itself

  // 5Ch: locks (or unlocks) the whole file open on `handle` against every
  // other program that locks it, at once: kDosLockViolation while another
  // holds it. The host takes an fcntl record lock, which network file
  // systems keep too; closing the handle lets it go.
  virtual std::uint16_t LockFile(int handle, bool lock) = 0;
  // Whether the name still stands for the file open on `handle`, and not for
  // another put in its place meanwhile (false when nothing has the name).
  virtual std::uint16_t SameFile(int handle, std::string_view name, bool& same) = 0;

  // Creates the new, empty file `name` (open for writing; it must not exist)
  // to take the place of the existing file `of` through Rename: in the same
  // directory, with its owner, group and permissions. Fails with
  // kDosAccessDenied where no new file can stand in for it as the machine
  // has it: an owner the program cannot give, a second link to it, extended
  // attributes, a symbolic link in its place, a directory the program may
  // not write.
  virtual std::uint16_t CreateStandIn(std::string_view of, std::string_view name, int& handle) = 0;
  // 56h, except that a file of the new name is replaced, in one step: a
  // reader of `to` finds the old file or the new one, never neither.
  virtual std::uint16_t Rename(std::string_view from, std::string_view to) = 0;
  virtual std::uint16_t Delete(std::string_view name) = 0;  // 41h: a file, never a directory

  // Find first (4Eh): the first entry matching the pattern (wildcards * and ?)
  // whose attributes the mask admits; normal files always qualify.
  virtual std::uint16_t FindFirst(std::string_view pattern, std::uint8_t attr_mask,
                                  DirEntry& found) = 0;

  virtual std::uint8_t CurrentDrive() = 0;                                     // 19h: 0 = A, 2 = C
  virtual void SelectDrive(std::uint8_t drive) = 0;                            // 0Eh
  virtual std::uint16_t CurrentDir(std::uint8_t drive, std::string& dir) = 0;  // 47h: no drive,
                                                                               // no leading "\"
  virtual std::uint16_t ChangeDir(std::string_view dir) = 0;                   // 3Bh
  // CurrentDir (47h) fails when the machine cannot tell its current directory
  // (removed, or a path longer than the system allows); relative names then
  // still reach it where it exists.

  // Holds the current directory so that ReturnToDir comes back to exactly
  // it, whatever its name is or becomes meanwhile (the host keeps it open).
  // ReturnToDir makes it current again and lets the hold go.
  virtual std::uint16_t HoldCurrentDir(int& hold) = 0;
  virtual std::uint16_t ReturnToDir(int hold) = 0;

  virtual std::optional<std::string> GetEnv(std::string_view name) = 0;
  virtual std::string ProgramPath() = 0;  // the program's own full path, DOS form
  virtual std::vector<std::string> Params() = 0;

  // One line for the sysop on standard error (DOS's handle 2), without its line
  // end. Never reaches the caller: the host leaves it off standard error when
  // that is the caller's connection, and copies it to MX_LOG.
  virtual void StdErrLine(std::string_view line) = 0;

  // The Linux path a DOS name stands for, as the sysop knows the file ("."
  // is the current directory); for messages only.
  virtual std::string LinuxPath(std::string_view dos_name) = 0;

  // Whether someone outside the door asked it to end (the host: SIGINT or
  // SIGTERM): the exit code to end with, 0 when nobody asked. The host ends
  // a door that does not look within a few seconds by itself.
  virtual std::uint8_t EndRequested() { return 0; }

  // Whether a local call (no caller on a port) has lost its terminal: the
  // host's terminal hung up, or SIGHUP came. Its terminal is the caller's,
  // so the kit's watch takes it as carrier loss.
  virtual bool LocalCallHungUp() { return false; }

  // How often the clock has been set or moved on by other means than the
  // passing of time, since the machine started. A reader that keeps one
  // reading of the time until something happens (kit/core/clock.h) reads
  // anew when this changes. The host's clock only runs (0); the virtual
  // machine's is set and moved on by its tests (its own time passing, in
  // its waits and calls, is no set).
  virtual std::uint64_t ClockSets() { return 0; }
};

// A FOSSIL driver (INT 14h). Function 19h (write block) takes its characters
// from `block` (the ES:DI buffer), CX of them.
class Fossil {
 public:
  virtual ~Fossil() = default;
  virtual void Int14(Regs& r, const std::uint8_t* block = nullptr) = 0;
};

// The video BIOS (INT 10h), text-mode video memory and the colour adapter's
// status port 3DAh.
class VideoBios {
 public:
  virtual ~VideoBios() = default;
  virtual void Int10(Regs& r) = 0;
  // The bytes at segment:offset, `len` of them available, or nullptr where no
  // video memory is.
  virtual std::uint8_t* Memory(std::uint16_t segment, std::uint16_t offset, std::size_t len) = 0;
  virtual std::uint8_t InPort(std::uint16_t port) = 0;
  virtual void DisableInterrupts() {}
  virtual void EnableInterrupts() {}
};

// The multiplex interrupt (INT 2Fh) and the system services (INT 15h).
// INT 2Fh AX=1680h and INT 15h AX=1000h release the time slice: the host
// blocks until input arrives, a caller hangs up, or the time in CX passes
// (about 50 ms without one); the virtual machine moves its clock on to the
// next thing that can happen (a scripted byte or key, a carrier drop, the
// end of the time in CX, or one timer tick without it). With 1680h the kit puts in CX the
// milliseconds until its watch next has something to do (DOS ignores CX there): the longest a
// machine may keep the door waiting when no input comes.
class Multiplex {
 public:
  virtual ~Multiplex() = default;
  virtual void Int2F(Regs& r) = 0;
  virtual void Int15(Regs& r) = 0;
};

// The local text console. It writes into the same 80 x 25 cell memory that
// direct video writes to. Columns and rows count from 1.
class Console {
 public:
  virtual ~Console() = default;

  virtual bool KeyPressed() = 0;
  virtual std::uint8_t ReadKey() = 0;  // waits; an extended key is 0, then its scan code

  // Writes at the cursor in the current attribute; CR, LF, BS and BEL act as
  // controls and the screen scrolls at the bottom.
  virtual void Write(std::string_view bytes) = 0;
  // Writes each byte as the character its cell shows, control codes too (a
  // BEL as its glyph): nothing rings, moves back or down. What a caller
  // typed reaches the sysop's screen so.
  virtual void WriteGlyphs(std::string_view bytes) { Write(bytes); }
  virtual std::uint8_t WhereX() = 0;
  virtual std::uint8_t WhereY() = 0;
  virtual void GotoXY(std::uint8_t x, std::uint8_t y) = 0;  // ignored outside the screen
  virtual void ClrScr() = 0;  // in the current attribute; cursor to 1,1
  virtual void ClrEol() = 0;  // from the cursor to the end of its line
  virtual std::uint8_t TextAttr() = 0;
  virtual void SetTextAttr(std::uint8_t attr) = 0;
  virtual void Delay(std::uint32_t ms) = 0;

  // Whether the screen shows on a terminal the sysop can see: false for a
  // console that draws nowhere (the host with no terminal for the sysop, or
  // one gone), where no local key ever comes either. The kit spares such a
  // console its drawing.
  virtual bool HasTerminal() { return true; }
};

// The installed machine. Install() before the kit makes its first call.
struct Machine {
  Dos* dos = nullptr;
  Fossil* fossil = nullptr;
  VideoBios* video = nullptr;
  Multiplex* multiplex = nullptr;
  Console* console = nullptr;
};

void Install(const Machine& m);
const Machine& Installed();

inline Dos& dos() {
  return *Installed().dos;
}
inline Fossil& fossil() {
  return *Installed().fossil;
}
inline VideoBios& video() {
  return *Installed().video;
}
inline Multiplex& multiplex() {
  return *Installed().multiplex;
}
inline Console& console() {
  return *Installed().console;
}

}  // namespace platform
