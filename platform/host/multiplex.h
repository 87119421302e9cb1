// The host machine's multiplex interrupt (INT 2Fh) and system services
// (INT 15h). It answers as a DOS 5+ machine with none of SHARE, 4DOS,
// Windows, DESQview or NetWare: their installation checks (2Fh 1000h, D44Dh,
// 160Ah) come back unanswered. The time-slice release (2Fh 1680h, AL = 0 on
// return; also DESQview's pause, 15h 1000h) is the door's idle: it draws the
// console and sleeps on the caller's connection and the keyboard until input
// comes, a caller hangs up, or the time the kit gives in CX has passed (its
// watch's next duty: the next minute, or the next 5-second slot while it has
// one). A waiting door so wakes only when there is something to do; a
// release that gives no time (CX 0, or DESQview's pause) sleeps at most
// kIdleWaitMs. CX counts milliseconds of DOS's clock: under a test's faster
// clock (MX_TEST_CLOCK_RATE, dos.h) the sleep is as much shorter.
#pragma once

#include "platform/host/console.h"
#include "platform/services.h"

namespace platform {

class HostMultiplex : public Multiplex {
 public:
  // `clock_rate`: how many times as fast as real time DOS's clock runs.
  explicit HostMultiplex(HostConsole& console, long clock_rate = 1)
      : console_(console), clock_rate_(clock_rate > 1 ? clock_rate : 1) {}
  void Int2F(Regs& r) override;
  void Int15(Regs& r) override;

 private:
  HostConsole& console_;
  long clock_rate_;
};

}  // namespace platform
