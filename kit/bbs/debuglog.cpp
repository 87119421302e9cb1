#include "kit/bbs/debuglog.h"

#include <string>

#include "platform/services.h"

namespace kit {
namespace {
void TwoDigits(std::string& s, int v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}
}  // namespace

void LogDebug(const Text<255>&) {}  // placeholder until the debug log lands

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

}  // namespace kit
