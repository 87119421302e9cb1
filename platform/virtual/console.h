// The virtual machine's console: the shared cell screen, read back by tests,
// a queue of local keys, and pauses that move the virtual clock on.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/clock.h"
#include "platform/crt.h"

namespace platform {

class VirtualConsole : public CellConsole {
 public:
  explicit VirtualConsole(VirtualClock& clock) : clock_(clock) {}

  // Queue local keys: plain bytes, or an extended key as 0 and its scan code.
  void PushKeys(std::string_view keys);
  void PushExtended(std::uint8_t scan);

  bool KeyPressed() override { return !keys_.empty(); }
  std::uint8_t ReadKey() override;
  void Delay(std::uint32_t ms) override;

  std::uint64_t total_delay_ms() const { return total_delay_ms_; }

 private:
  VirtualClock& clock_;
  std::deque<std::uint8_t> keys_;
  std::uint64_t total_delay_ms_ = 0;
};

}  // namespace platform
