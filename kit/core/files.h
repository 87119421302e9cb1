// The kit's file tests: whether a name is there (FileExists), whether the
// machine can tell its current directory, and the end that comes of a
// current directory it cannot tell or read. A relative name is looked up in
// the current directory, which is the node's: the door must never take
// "missing" there for a fact when it cannot say which directory that is, so
// such a test ends the run as a directory error (exit code 6) instead.
//
// That end shows its message on the caller's screen, which is the business
// of the layers above: it goes through g_files.DirectoryError, which the
// kit's start-up points at DirectoryError (kit/bbs/node.h). Before the
// start-up, a directory error ends with its code and without the message.
#pragma once

#include <cstdint>
#include <source_location>

#include "platform/text.h"

namespace kit {

using platform::Text;

// Shows the directory error naming `dir` and ends the run with exit code 6.
using DirectoryErrorProc = void (*)(const Text<255>& dir);

// The file tests' state: one record, g_files, set back as a whole by
// ResetFilesState.
struct FilesState {
  DirectoryErrorProc DirectoryError = nullptr;  // set by KitBaseStartup
  bool operator==(const FilesState&) const = default;
};
extern FilesState g_files;

// True when DOS's find-first with attribute mask 3Fh finds an entry matching
// the name (cut to 79 characters): wildcards work, and hidden files, system
// files, directories and the volume label count too. A relative name not
// found where the current directory cannot be told, or cannot be read, ends
// the run as a directory error.
bool FileExists(const Text<79>& name);

// True when the machine can tell its current directory (DOS 47h answers).
bool CurrentDirKnown();
// The directory error for a current directory the machine cannot tell: a
// line for the sysop saying so, then the directory error naming `dir`.
[[noreturn]] void UntoldCurrentDir(const Text<255>& dir);
// The directory error for a current directory that cannot be read (its
// entries cannot be listed, DOS error `why`): a line for the sysop naming
// the directory and the reason, then the directory error naming ".".
[[noreturn]] void UnreadableCurrentDir(std::uint16_t why);
// A run-time error when `code` is not 0, as CheckIo, except that a file in
// a current directory that can no longer be told (removed under the door)
// ends as that directory's error (UntoldCurrentDir).
void CheckFileIo(std::uint16_t code, std::source_location where = std::source_location::current());

// Back to the start: no directory error procedure.
void ResetFilesState();

}  // namespace kit
