// How a run of the door ends: the reasons' texts, the screen lines and the
// entry in the error log DYRA-ERR.LOG. Every part of the door ends through
// ExitWithReason, and the kit's exit procedure calls TerminationHook.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace app {

using platform::Text;

inline constexpr std::string_view kErrorLogName = "DYRA-ERR.LOG";  // in the current directory

// Closes the tagline file, writes the code's screen text on the local screen
// when it has one, and ends the run with the code; never returns.
[[noreturn]] void ExitWithReason(std::uint8_t code);

// Ends the run as code 31 does, with texts that say TAGLINES.TXT holds no
// tagline, and a line on standard error that names the file.
[[noreturn]] void ExitTaglinesEmpty();

// Ends the run with `code` (31, 32, 34, 35) for the file `dos_name` that
// could not be opened (`how`: " for appending", or empty), after a line on
// standard error with its Linux path and the reason (the DOS `error`). The
// name as the sysop knows it ("TAGLINES.TXT"): a missing file's path shows
// it as given.
[[noreturn]] void ExitCannotOpen(std::uint8_t code, const Text<255>& dos_name, std::uint16_t error,
                                 std::string_view how = "");
// The same with the reason in words ("locked by another program ...").
[[noreturn]] void ExitCannotOpen(std::uint8_t code, const Text<255>& dos_name,
                                 const std::string& why, std::string_view how);

// The log text of an exit code ("Carrier Lost"; the code in decimal when it
// has no text).
Text<255> ReasonLogText(std::uint8_t code);

// The class label and text of a run-time error ("DOS ERROR      :File not found").
Text<255> ErrorClassText(std::uint16_t code);

// Installed as OnExitHook: the termination lines and the error-log entry.
void TerminationHook();

// Back to the start (tests).
void ResetTerminationState();

}  // namespace app
