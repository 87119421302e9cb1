// The local ANSI interpreter on any byte stream, cut into sequences at each
// ESC as the text output hands them over: the cursor stays on the screen
// and the colours stay PC colours.
#include "fuzz/support/fuzz_vm.h"
#include "kit/console/ansi.h"
#include "platform/services.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tvfuzz::FreshMachine m;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  tvfuzz::Run([&] {
    kit::AnsiStartup();
    for (std::size_t at = 0; at <= in.size();) {
      std::size_t esc = std::min(in.find('\x1B', at), in.size());
      kit::AnsiInterpret(in.substr(at, esc - at));
      auto& c = platform::console();
      tvfuzz::Require(c.WhereX() >= 1 && c.WhereX() <= 80, "cursor column on the screen");
      tvfuzz::Require(c.WhereY() >= 1 && c.WhereY() <= 25, "cursor row on the screen");
      tvfuzz::Require(kit::g_ansi.AnsiForeground < 32 && kit::g_ansi.AnsiBackground < 8,
                      "PC colours");
      at = esc + 1;
    }
  });
  return 0;
}
