// The door's own command-line options. --help and --version are answered
// before the host machine is installed, so they change no file and no
// terminal mode; --check runs the start-up checks on a machine of its own
// (app/check.h); every other parameter goes on to the kit, which reads "/N"
// and "/DEBUG" and ignores the rest. What neither knows gets one note for the
// sysop on standard error once the kit has started. main.cpp and the door's
// start-up use it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class CliAction { kRun, kHelp, kVersion, kCheck };

// The first of --help (-h, -?, /?), --version and --check among the
// parameters wins; kRun when there is none of them.
CliAction ReadCliAction(const std::vector<std::string>& params);

// The parameters that neither the door nor the kit knows, in their order.
std::vector<std::string> UnknownParams(const std::vector<std::string>& params);

// The bytes as a sysop's terminal may show them: printable ASCII as it is,
// every other byte as \xHH, so that no text from outside can drive the
// terminal.
std::string Printable(std::string_view bytes);

// The note for one unknown parameter. Bytes outside printable ASCII are
// written as \xHH, so a parameter cannot drive the sysop's terminal, and a
// long one is cut.
std::string UnknownParamNote(std::string_view param);

// What --help and --version print, each line ended by LF.
std::string UsageText();
std::string VersionText();

// For --help and --version: writes the text to `out` and returns the exit
// code (0, or 1 when the text could not be written, with a line on `err`).
// Nothing when the door is to run or to check.
std::optional<int> AnswerCommandLine(const std::vector<std::string>& params, std::FILE* out,
                                     std::FILE* err);

// After the kit's start-up: one sysop notice for each unknown parameter of
// the program.
void NoteUnknownParams();

}  // namespace app
