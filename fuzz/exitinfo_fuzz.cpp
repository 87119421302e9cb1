// EXITINFO.BBS of any content beside a sound DORINFO1.DEF, read with the
// sysop window and the debug log on. A kit-only target: the door never reads
// EXITINFO.BBS (it sets ReadExitInfo false), so call_fuzz cannot reach it.
#include "fuzz/support/fuzz_vm.h"
#include "kit/bbs/dropfile.h"
#include "kit/core/door_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvfuzz::FreshMachine m;
  m.vm().WriteFile("NODE/DORINFO1.DEF", tvfuzz::Dorinfo(1, true));
  m.vm().WriteFile("NODE/EXITINFO.BBS",
                   std::string_view(reinterpret_cast<const char*>(data), size));
  tvfuzz::Run([&] {
    tvfuzz::StartKit();
    kit::DoorInfo.ReadExitInfo = true;
    kit::DoorInfo.ShowSysopWindow = true;
    kit::DoorInfo.DebugLog = true;
    kit::GetDorinfo("1", ".\\");
  });
  return 0;
}
