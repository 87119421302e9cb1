#include "kit/bbs/debuglog.h"

#include <string>

#include "kit/bbs/door_info.h"
#include "kit/bbs/run.h"
#include "kit/bbs/startup.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace kit {
void LogDebug(const Text<255>& text) {
  if (!DoorInfo.DebugLog) return;
  Text<255> name = DoorInfo.ProgramDir + "DEBUG" + DoorInfo.THISNODE + ".MXD";
  Text<kLogLineMax> line = " % " + DateText() + "  " + LogTimeText() + "   " + text;
  platform::TextFile log;
  bool created = false;
  CheckIo(log.AppendShared(name, created));
  std::uint16_t e = log.WriteLine(line);  // buffered: Close writes it in one piece
  std::uint16_t c = log.Close();
  CheckIo(e ? e : c);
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
  AppendTwoDigits(s, r.cx % 100);
  return s;
}

Text<11> LogTimeText() {
  return ClockText(true);
}

}  // namespace kit
