// DOOR.SYS of any content, in whichever of its layouts line 1 suggests.
#include "fuzz/support/fuzz_vm.h"
#include "kit/bbs/door_info.h"
#include "kit/bbs/dropfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvfuzz::FreshMachine m;
  m.vm().WriteFile("NODE/DOOR.SYS", std::string_view(reinterpret_cast<const char*>(data), size));
  tvfuzz::Run([&] {
    tvfuzz::StartKit();
    kit::DoorInfo.UseDoorSys = true;
    kit::GetDorinfo("1", ".\\");
  });
  return 0;
}
