// The file tests and the ends of a current directory that cannot be told or
// read; see files.h.
#include "kit/core/files.h"

#include <string>
#include <string_view>

#include "kit/core/debuglog.h"
#include "kit/core/run.h"
#include "platform/services.h"

namespace kit {

FilesState g_files;

namespace {

constexpr std::uint8_t kFindAnyAttr = 0x3F;
constexpr const char* kUntoldDirNotice =
    "cannot tell the current directory (removed, or its path is longer than the system "
    "allows); ending as a directory error";

// No drive letter and no leading separator: looked up in the current directory.
bool IsRelativeName(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return false;
  return name.empty() || (name[0] != '\\' && name[0] != '/');
}

[[noreturn]] void EndAsDirectoryError(const Text<255>& dir) {
  if (g_files.DirectoryError) g_files.DirectoryError(dir);
  EndRun(kExitDirectoryError);
}

}  // namespace

bool FileExists(const Text<79>& name) {
  platform::DirEntry e;
  const std::uint16_t found = platform::dos().FindFirst(name.view(), kFindAnyAttr, e);
  if (found == platform::kDosOk) return true;
  if (IsRelativeName(name.view())) {
    // A relative name not found where the current directory cannot be told is
    // no answer: the door would take "missing" for a fact about a directory it
    // cannot name (one removed under it, for instance).
    if (!CurrentDirKnown()) UntoldCurrentDir(".");
    // Nor is one in a directory that cannot be read (entered, not listed).
    if (found != platform::kDosFileNotFound && found != platform::kDosPathNotFound &&
        found != platform::kDosNoMoreFiles)
      UnreadableCurrentDir(found);
  }
  return false;
}

bool CurrentDirKnown() {
  std::string here;
  return platform::dos().CurrentDir(0, here) == platform::kDosOk;
}

[[noreturn]] void UntoldCurrentDir(const Text<255>& dir) {
  SysopNotice(kUntoldDirNotice);
  EndAsDirectoryError(dir);
}

[[noreturn]] void UnreadableCurrentDir(std::uint16_t why) {
  SysopNotice("cannot read the directory " + platform::dos().LinuxPath(".") + " (" +
              DosErrorWords(why) + "); ending as a directory error");
  EndAsDirectoryError(".");
}

void CheckFileIo(std::uint16_t code, std::source_location where) {
  if (code != platform::kDosOk && !CurrentDirKnown()) UntoldCurrentDir(".");
  CheckIo(code, where);
}

void ResetFilesState() {
  g_files = FilesState{};
}

}  // namespace kit
