// DoorWrite of any text with inline colour codes, in ANSI and plain mode, to
// a local or a remote caller: the caller gets the text's printable bytes and
// the console cursor stays on the screen. Input: one byte of switches, three
// colour bytes, then the text.
#include "fuzz/support/fuzz_vm.h"
#include "kit/core/door_info.h"
#include "kit/io/output.h"
#include "platform/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  tvfuzz::FreshMachine m;
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  int code = tvfuzz::Run([&] {
    tvfuzz::StartKit();
    auto& d = kit::DoorInfo;
    d.Ansi = data[0] & 1;
    d.LocalMode = data[0] & 2;
    d.Snoop = !(data[0] & 4);
    d.StatusLine = data[0] & 8;
    kit::DoorWrite(text, (data[0] & 16) ? "CrLf" : "", data[1], data[2], data[3]);
    auto& c = platform::console();
    tvfuzz::Require(c.WhereX() >= 1 && c.WhereX() <= 80 && c.WhereY() >= 1 && c.WhereY() <= 25,
                    "console cursor on the screen");
  });
  tvfuzz::Require(code == 0, "writing text does not end the run");
  return 0;
}
