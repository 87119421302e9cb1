// The whole door on any key stream, with a sound tagline file and both
// filters: it ends as the caller or the watch decides, and MSGTMP is either
// untouched or has exactly the tagline and the signature more. Input: one
// byte of switches (keys on the sysop's keyboard instead of the caller's,
// ANSI), then the keys. The caller is always on line: on the virtual machine
// a local call's clock stands still while the gathering draws (nothing but
// the FOSSIL moves it), which makes local runs too slow to fuzz.
#include "fuzz/support/fuzz_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  tvfuzz::FreshMachine m;
  std::string tags;
  for (int i = 1; i <= 30; ++i) tags += "Tagline number " + std::to_string(i) + " is bad luck\r\n";
  m.vm().WriteFile("DOOR/TAGLINES.TXT", tags);
  m.vm().WriteFile("DOOR/FFILTER.TXT", "bad\r\n");
  m.vm().WriteFile("DOOR/PFILTER.TXT", "uck\r\n");
  m.vm().WriteFile("NODE/DORINFO1.DEF", tvfuzz::Dorinfo(1, data[0] & 2));
  tvfuzz::ScriptKeys(m.vm(), std::string_view(reinterpret_cast<const char*>(data + 1), size - 1),
                     data[0] & 1);
  tvfuzz::RunDoorChecked(m.vm(), {0, 1, 3});
  return 0;
}
