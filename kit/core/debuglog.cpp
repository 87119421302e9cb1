// The debug log's lines and its place, the sysop notices and the words of
// DOS's errors; used throughout the kit and the door.
#include "kit/core/debuglog.h"

#include <string>

#include "kit/core/clock.h"
#include "kit/core/door_info.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace kit {
namespace {

// The log's state for the run, set back as a whole by ResetDebugLogState.
struct DebugLogState {
  bool failure_told = false;  // a failed line has been told this run
  DebugLogPlace place = DebugLogPlace::kProgramDir;
};
DebugLogState g_log;

struct ErrorWords {
  std::uint16_t code;
  const char* words;
};

constexpr ErrorWords kErrorWords[] = {
    {platform::kDosFileNotFound, "no such file"},
    {platform::kDosPathNotFound, "no such directory"},
    {platform::kDosTooManyOpenFiles, "too many open files"},
    {platform::kDosAccessDenied, "access denied"},
    {platform::kIoDiskWriteError, "disk full"},
};

// Told straight on standard error: a notice about the debug log must not go
// through the debug log.
void TellLostLine(const Text<255>& name, std::uint16_t code) {
  if (g_log.failure_told) return;
  g_log.failure_told = true;
  platform::dos().StdErrLine("cannot write the debug log " + platform::dos().LinuxPath(name) +
                             " (" + FileErrorWords(name, code) + "); its lines are lost");
}

// Appends the line to the file, creating it when missing; a DOS error code.
std::uint16_t AppendLine(const Text<255>& name, const Text<kLogLineMax>& line) {
  platform::TextFile log;
  bool created = false;
  std::uint16_t e = log.AppendShared(name, created);
  if (!e) {
    e = log.WriteLine(line);  // buffered: Close writes it in one piece
    const std::uint16_t c = log.Close();
    if (!e) e = c;
  }
  return e;
}

}  // namespace

void LogDebug(const Text<255>& text) {
  if (!DoorInfo.DebugLog) return;
  const Text<255> name = DebugLogName();
  const Text<kLogLineMax> line = " % " + DateText() + "  " + LogTimeText() + "   " + text;
  if (const std::uint16_t e = AppendLine(name, line)) TellLostLine(name, e);
}

void SetDebugLogPlace(DebugLogPlace place) {
  g_log.place = place;
}

Text<255> DebugLogName() {
  const Text<255> file = "DEBUG" + DoorInfo.THISNODE + ".MXD";
  return g_log.place == DebugLogPlace::kProgramDir ? DoorInfo.ProgramDir + file : file;
}

std::string DosErrorWords(std::uint16_t code) {
  for (const ErrorWords& w : kErrorWords)
    if (w.code == code) return w.words;
  return "DOS error " + std::to_string(code);
}

bool IsLinkToNothing(std::string_view name, std::uint16_t code) {
  // The entry is there (find-first lists it) but opening it finds no file.
  constexpr std::uint8_t kAnyEntry = 0x3F;
  platform::DirEntry e;
  return code == platform::kDosFileNotFound &&
         platform::dos().FindFirst(name, kAnyEntry, e) == platform::kDosOk &&
         !(e.attr & platform::kAttrDirectory);
}

std::string FileErrorWords(std::string_view name, std::uint16_t code) {
  return IsLinkToNothing(name, code) ? "a symbolic link to nothing" : DosErrorWords(code);
}

void ResetDebugLogState() {
  g_log = DebugLogState{};
}

void SysopNotice(std::string_view line) {
  platform::dos().StdErrLine(line);
  LogDebug(Text<255>(line));
}

}  // namespace kit
