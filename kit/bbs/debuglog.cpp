#include "kit/bbs/debuglog.h"

#include <string>

#include "kit/bbs/door_info.h"
#include "kit/bbs/run.h"
#include "platform/services.h"
#include "platform/textfile.h"

namespace kit {
namespace {
void TwoDigits(std::string& s, int v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}
}  // namespace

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

Text<8> DateText() {
  platform::Regs r;
  r.set_ah(0x2A);
  platform::dos().Int21(r);
  std::string s;
  TwoDigits(s, r.dh());
  s += '-';
  TwoDigits(s, r.dl());
  s += '-';
  TwoDigits(s, r.cx % 100);
  return s;
}

Text<11> LogTimeText() {
  platform::Regs r;
  r.set_ah(0x2C);
  platform::dos().Int21(r);
  std::string s;
  TwoDigits(s, r.ch());
  s += ':';
  TwoDigits(s, r.cl());
  s += ':';
  TwoDigits(s, r.dh());
  s += '.';
  TwoDigits(s, r.dl());
  return s;
}

}  // namespace kit
