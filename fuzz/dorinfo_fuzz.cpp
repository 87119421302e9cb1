// DORINFO1.DEF of any content read into DoorInfo; a second part of the
// input, when present, is the EXITINFO.BBS beside it.
#include "fuzz/support/fuzz_vm.h"
#include "kit/bbs/dropfile.h"
#include "kit/core/door_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = tvfuzz::Split(data, size, 2);
  tvfuzz::FreshMachine m;
  m.vm().WriteFile("NODE/DORINFO1.DEF", parts[0]);
  bool exitinfo = parts.size() > 1;
  if (exitinfo) m.vm().WriteFile("NODE/EXITINFO.BBS", parts[1]);
  tvfuzz::Run([&] {
    tvfuzz::StartKit();
    kit::DoorInfo.ReadExitInfo = exitinfo;
    kit::GetDorinfo("1", ".\\");
  });
  return 0;
}
