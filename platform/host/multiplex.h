// The host machine's multiplex interrupt (INT 2Fh) and system services
// (INT 15h). It answers as a DOS 5+ machine with none of SHARE, 4DOS,
// Windows, DESQview or NetWare: their installation checks (2Fh 1000h, D44Dh,
// 160Ah) come back unanswered. The time-slice release (2Fh 1680h, AL = 0 on
// return; also DESQview's pause, 15h 1000h) is the door's idle: it draws the
// console and blocks on the caller's connection and the keyboard for up to
// kIdleWaitMs, returning at once when input is waiting.
//
// A door that has given its time away like that, one release right after the
// other and no input, for kIdleLongAfterMs, waits up to kIdleLongWaitMs in
// each release from then on, until input comes: an idle door wakes twice a
// second instead of twenty times, so that a machine full of waiting callers
// stays quiet. Input still ends every wait at once; only what the kit checks
// by the clock alone (a minute passing, a semaphore file) is seen up to that
// much later.
#pragma once

#include <chrono>

#include "platform/host/console.h"
#include "platform/services.h"

namespace platform {

inline constexpr int kIdleLongAfterMs = 2000;
inline constexpr int kIdleLongWaitMs = 500;

class HostMultiplex : public Multiplex {
 public:
  explicit HostMultiplex(HostConsole& console) : console_(console) {}
  void Int2F(Regs& r) override;
  void Int15(Regs& r) override;

 private:
  using Clock = std::chrono::steady_clock;
  void ReleaseTimeSlice();

  HostConsole& console_;
  bool idle_ = false;             // the last release ended without input
  Clock::time_point idle_since_;  // when the releases without input began
  Clock::time_point last_end_;    // when the last release ended
};

}  // namespace platform
