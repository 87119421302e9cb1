// The virtual machine's multiplex (INT 2Fh) and system (INT 15h) services:
// configurable answers, a record of calls, and a time-slice release that moves
// the clock on by one timer tick.
#pragma once

#include <vector>

#include "platform/clock.h"
#include "platform/services.h"

namespace platform {

inline constexpr int kTimerTickMs = 55;  // one PC timer tick, about 1/18.2 s

class VirtualMultiplex : public Multiplex {
 public:
  explicit VirtualMultiplex(VirtualClock& clock) : clock_(clock) {}

  std::vector<Regs> int2f_calls, int15_calls;

  void Int2F(Regs& r) override;
  void Int15(Regs& r) override;

 private:
  VirtualClock& clock_;
};

}  // namespace platform
