// How a run ends. Every end, normal or not, goes through EndRun(exit code) or
// a run-time error; both unwind to the program's single top-level runner,
// RunProgram, which then runs the exit chain once (the kit's exit procedure,
// which calls OnExitHook last) and returns the exit code. Library code never
// calls std::exit, so a test can run the door in-process and look at the exit
// code, the files and both screens afterwards. Used by every part of the kit
// and the door, by the tests and by the fuzz targets.
//
// Do not catch RunEnded (or catch (...)) anywhere but in RunProgram.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>

#include "kit/core/door_info.h"

namespace kit {

// The numbered ways a run ends; each is the DOS exit code.
enum ExitReason : std::uint8_t {
  kExitNormal = 0,
  kExitCarrierLost = 1,
  // No call here to take: the node has no drop file. The code carrier loss
  // has, which a BBS reads as "the caller is gone"; no text, no entry.
  kExitNoCallHere = 1,
  kExitTimeLimit = 2,
  kExitInactivity = 3,
  kExitNoDropFile = 4,
  kExitNoExitInfo = 5,
  kExitDirectoryError = 6,
  kExitCtsTimeout = 7,
  kExitRaxit = 8,
  kExitNoDoorSys = 9,
  kExitNoFossil = 30,
  kExitTaglines = 31,
  kExitMsgTmp = 32,
  kExitPFilter = 34,
  kExitFFilter = 35,
  // Ends asked from outside the door, with the codes the machine names for
  // them (the host: the shell's 128 + signal number).
  kExitInterrupted = 130,  // SIGINT
  kExitTerminated = 143,   // SIGTERM
};

// Where a run-time error arose, as two 16-bit numbers; `set` tells a
// run-time error from an end by exit code.
struct FaultLocation {
  bool set = false;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const FaultLocation&) const = default;
};

// The state of the ending run (the runtime's ExitCode, ErrorAddr, ExitProc),
// one record, g_run, that ResetRunState sets back as a whole.
struct RunState {
  std::uint8_t ExitCode = 0;
  FaultLocation ErrorAddr;
  Hook ExitProc = nullptr;  // head of the exit chain; each procedure puts back the one it saved
  bool Ending = false;      // the exit chain runs (RunEnding)
  bool RunTime = false;     // the run ends by a run-time error: ExitCode is its DOS or I/O code
  bool operator==(const RunState&) const = default;
};
extern RunState g_run;

// Thrown by EndRun and run-time errors; caught only by RunProgram.
struct RunEnded {};

// Ends the run with that exit code; never returns. Called while the run is
// already ending (from the exit chain), it ends at once with the new code.
[[noreturn]] void EndRun(std::uint8_t code);

// Ends the run as a run-time error: exit code `code`, fault location from the
// place of the call.
[[noreturn]] void RunTimeError(std::uint16_t code,
                               std::source_location where = std::source_location::current());

// A run-time error when `code` is not 0 (a failed file operation).
inline void CheckIo(std::uint16_t code,
                    std::source_location where = std::source_location::current()) {
  if (code != 0) RunTimeError(code, where);
}

// The fault location of a source place: the segment is a 16-bit hash of the
// file name, the offset its line.
FaultLocation FaultAt(const std::source_location& where);

// When the machine says that an end was asked from outside the door
// (Dos::EndRequested: the host's SIGINT or SIGTERM), ends the run with the
// code it names, through the normal end. Does nothing otherwise, nor while
// the run is already ending. The watch calls it, and so does Pause.
void EndRunIfAsked();

// A plain wait of `ms` milliseconds that no key ends; an end asked from
// outside ends the run after it (the host cuts the wait short for it).
void Pause(std::uint32_t ms);

// The exit code the process ends with after a run-time error of DOS or I/O
// error `code`: never one that a BBS reads as a reason (1-8, 30-35). An I/O,
// critical or fatal error (100 and above) keeps its own code (101, a full
// disk, included); a DOS error n (1-55) ends with 200 + n, so 202 is "file
// not found" and 205 "access denied"; a larger DOS error with 255.
std::uint8_t RunTimeExitCode(std::uint16_t code);

// Runs `body` as the program, then the exit chain; returns the exit code the
// process ends with: the code of the end, or RunTimeExitCode of a run-time
// error's (ExitCode keeps the error's own code for the exit chain).
int RunProgram(const std::function<void()>& body);

// True while the exit chain runs.
bool RunEnding();

// Back to the start: no exit procedure, code 0, no fault location, not ending.
void ResetRunState();

}  // namespace kit
