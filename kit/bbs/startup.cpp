#include "kit/bbs/startup.h"

#include "platform/services.h"

namespace kit {
namespace {
constexpr std::uint8_t kFindAnyAttr = 0x3F;

void TwoDigits(std::string& s, int v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}
}  // namespace

// Placeholders until the start-up lands.
void KitBaseStartup() {}
void KitStartup() {}
void ReleaseTimeSlice() {}

bool FileExists(const Text<79>& name) {
  platform::DirEntry e;
  return platform::dos().FindFirst(name.view(), kFindAnyAttr, e) == platform::kDosOk;
}

Text<8> TimeText() {
  platform::Regs r;
  r.set_ah(0x2C);
  platform::dos().Int21(r);
  std::string s;
  TwoDigits(s, r.ch());
  s += ':';
  TwoDigits(s, r.cl());
  s += ':';
  TwoDigits(s, r.dh());
  return s;
}

}  // namespace kit
