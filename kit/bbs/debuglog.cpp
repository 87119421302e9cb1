/*
 * Stamps lines with date and time, appends them to the debug log, and turns DOS error codes into
 * words. LogDebug opens and closes the log for each line and builds its name afresh from DoorInfo,
 * so a change of THISNODE sends later lines to another file. When a line fails, TellLostLine says
 * so on standard error once, then stays quiet until ResetDebugLogState clears the flag.
 * SysopNotice writes to standard error before it calls LogDebug, so the sysop sees the text even
 * with DebugLog off.
 */
#include "kit/bbs/debuglog.h"

#include <string>

#include "kit/bbs/door_info.h"
#include "kit/bbs/startup.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace kit {
namespace {

bool g_failure_told = false;  // a failed line has been told this run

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
  if (g_failure_told) return;
  g_failure_told = true;
  platform::dos().StdErrLine("cannot write the debug log " + platform::dos().LinuxPath(name) +
                             " (" + DosErrorWords(code) + "); its lines are lost");
}

}  // namespace

void LogDebug(const Text<255>& text) {
  if (!DoorInfo.DebugLog) return;
  Text<255> name = DoorInfo.ProgramDir + "DEBUG" + DoorInfo.THISNODE + ".MXD";
  Text<kLogLineMax> line = " % " + DateText() + "  " + LogTimeText() + "   " + text;
  platform::TextFile log;
  bool created = false;
  std::uint16_t e = log.AppendShared(name, created);
  if (!e) {
    e = log.WriteLine(line);  // buffered: Close writes it in one piece
    const std::uint16_t c = log.Close();
    // The write's error wins over the one from Close, as it came first.
    if (!e) e = c;
  }
  if (e) TellLostLine(name, e);
}

std::string DosErrorWords(std::uint16_t code) {
  for (const ErrorWords& w : kErrorWords)
    if (w.code == code) return w.words;
  return "DOS error " + std::to_string(code);
}

void ResetDebugLogState() {
  g_failure_told = false;
}

void SysopNotice(std::string_view line) {
  platform::dos().StdErrLine(line);
  LogDebug(Text<255>(line));
}

Text<8> DateText() {
  platform::Regs r;
  r.set_ah(0x2A);
  platform::dos().Int21(r);
  std::string s;
  AppendTwoDigits(s, r.dh());
  s += '-';
  AppendTwoDigits(s, r.dl());
  s += '-';
  // CX holds the full year: 2025 with month 3 and day 7 gives 03-07-25.
  AppendTwoDigits(s, r.cx % 100);
  return s;
}

Text<11> LogTimeText() {
  return ClockText(true);
}

}  // namespace kit
