// The virtual machine's console: the shared cell screen, read back by tests,
// a queue of local keys (typed now or at a clock time), and pauses that move
// the virtual clock on.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cell_console.h"
#include "platform/clock.h"
#include "platform/virtual/timed_bytes.h"

namespace platform {

class VirtualConsole : public CellConsole, public WakeSource {
 public:
  explicit VirtualConsole(VirtualClock& clock) : clock_(clock) {}

  // Queue local keys, pressed already whatever the clock is set to later:
  // plain bytes, or an extended key as 0 and its scan code.
  void PushKeys(std::string_view keys);
  void PushExtended(std::uint8_t scan);
  // Keys pressed once the clock reaches that millisecond, behind those due
  // by then.
  void PushKeysAt(std::int64_t clock_ms, std::string_view keys);

  bool KeyPressed() override;
  std::uint8_t ReadKey() override;
  void Delay(std::uint32_t ms) override;
  // A machine with no terminal for the sysop (the host's headless console):
  // tests set it before the run.
  void set_terminal(bool there) { terminal_ = there; }
  bool HasTerminal() override { return terminal_; }

  // --- WakeSource ------------------------------------------------------------
  bool InputWaiting() const override;
  std::uint64_t InputTaken() const override { return taken_; }
  std::int64_t NextEventAfter(std::int64_t now) const override;

  std::uint64_t total_delay_ms() const { return total_delay_ms_; }

 private:
  VirtualClock& clock_;
  TimedBytes keys_;
  std::uint64_t total_delay_ms_ = 0;
  std::uint64_t taken_ = 0;
  bool terminal_ = true;
};

}  // namespace platform
