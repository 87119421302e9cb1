// The gathering, the search and both filter passes on any TAGLINES.TXT,
// FFILTER.TXT and PFILTER.TXT, driven by any key stream of a remote caller.
// Input: TAGLINES.TXT ~~~ FFILTER.TXT ~~~ PFILTER.TXT ~~~ keys, parts cut
// at "\n~~~\n"; a filter part missing from the input means no such file.
#include "fuzz/support/fuzz_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = tvfuzz::Split(data, size, 4);
  tvfuzz::FreshMachine m;
  m.vm().WriteFile("DOOR/TAGLINES.TXT", parts[0]);
  if (parts.size() > 1) m.vm().WriteFile("DOOR/FFILTER.TXT", parts[1]);
  if (parts.size() > 2) m.vm().WriteFile("DOOR/PFILTER.TXT", parts[2]);
  m.vm().WriteFile("NODE/DORINFO1.DEF", tvfuzz::Dorinfo(1, true));
  tvfuzz::ScriptKeys(m.vm(), parts.size() > 3 ? parts[3] : "Y", false);
  tvfuzz::RunDoorChecked(m.vm(), {0, 1, 3, 31});
  return 0;
}
