// USERON.BBS of any content in each BBS's record layout: every record read
// by LineInfo, the count, and this caller's line looked up by name. A
// kit-only target: the door sets no BBS-type switch, so it never reads
// USERON.BBS and call_fuzz cannot reach it.
#include "fuzz/support/fuzz_vm.h"
#include "kit/bbs/node.h"
#include "kit/core/door_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr int kLinesTried = 40;
  tvfuzz::FreshMachine m;
  m.vm().WriteFile("BBS/USERON.BBS",
                   std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  m.vm().dos.env["RA"] = "C:\\BBS\\";
  m.vm().dos.env["QUICK"] = "C:\\BBS";
  tvfuzz::Run([&] {
    tvfuzz::StartKit();
    auto& d = kit::DoorInfo;
    bool* layouts[] = {&d.RA11, &d.RA200, &d.QBBS275, &d.QBBS276, &d.QBBS280};
    *layouts[data[0] % 5] = true;
    d.UserName = "JOHN SMITH";
    d.SemaphoreDir = "C:\\BBS\\";
    for (int line = 1; line <= kLinesTried; ++line) {
      kit::LineRecord r;
      kit::LineInfo(r, static_cast<std::uint8_t>(line));
    }
    tvfuzz::Require(kit::MaxNodes() >= -1, "MaxNodes is a count or -1");
    kit::GetNode();
  });
  return 0;
}
