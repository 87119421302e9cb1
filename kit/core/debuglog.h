// The debug log DEBUGnnn.MXD beside the program (or, for a program
// installed apart from its files, in the node's own directory), its lines
// stamped with the date and the time (kit/core/clock.h); the sysop's notices
// on standard error; DOS's errors in words. Each line is appended in one
// write and the file is closed at once, so the trail is on disk before the
// kit goes on and the lines of nodes sharing one program directory never
// interleave. Used throughout the kit and the door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace kit {

using platform::Text;

inline constexpr std::size_t kLogLineMax = 255;  // a stamped line without its CR LF

// When DebugLog is on, appends " % " + DateText + 2 blanks + LogTimeText +
// 3 blanks + text (cut to 255) and CR LF to DebugLogName(), creating the
// file only when it does not exist. The log is best effort: when the line
// cannot be written, the first such failure of the run is told on standard
// error and the run goes on.
void LogDebug(const Text<255>& text);

// Where the debug log lies.
enum class DebugLogPlace {
  kProgramDir,  // beside the program: ProgramDir (the start value)
  kCurrentDir,  // the current directory, which is the node's: for a program
                // installed in a system directory, which it must not write
};
void SetDebugLogPlace(DebugLogPlace place);

// The file the next line goes to: "DEBUG" + THISNODE + ".MXD" in the
// directory of the log's place.
Text<255> DebugLogName();

// A line for the sysop that the door's screens have no room for (what a
// silent end looked for, a setting it could not use): on standard error, and
// in the debug log when that is on. Never shown to the caller.
void SysopNotice(std::string_view line);

// A DOS error code in the words of a sysop's message ("access denied",
// "disk full"; "DOS error 87" for the rest).
std::string DosErrorWords(std::uint16_t code);
// Why the file `name` could not be written, for a line for the sysop: its
// DOS error's words, or "a symbolic link to nothing" where the name is one
// (the log is then not made anywhere, neither behind the link nor elsewhere).
std::string FileErrorWords(std::string_view name, std::uint16_t code);
bool IsLinkToNothing(std::string_view name, std::uint16_t code);

// Back to the start: no failure told yet, the log beside the program.
void ResetDebugLogState();

}  // namespace kit
