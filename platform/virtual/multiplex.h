// The virtual machine's multiplex (INT 2Fh) and system (INT 15h) services:
// configurable answers (SHARE, 4DOS, Windows, DESQview's window number), a
// record of calls, and a time-slice release that moves the clock on by one
// timer tick.
#pragma once

#include <vector>

#include "platform/clock.h"
#include "platform/services.h"

namespace platform {

inline constexpr int kTimerTickMs = 55;  // one PC timer tick, about 1/18.2 s

class VirtualMultiplex : public Multiplex {
 public:
  explicit VirtualMultiplex(VirtualClock& clock) : clock_(clock) {}

  // What the machine answers; tests change these before the kit starts.
  struct Config {
    bool share = false;    // 2Fh AX=1000h: AL=FFh when SHARE is loaded
    bool fourdos = false;  // 2Fh AX=D44Dh: AX=44DDh, BL major, BH minor, DL shell
    std::uint8_t fourdos_major = 5, fourdos_minor = 52, fourdos_shell = 0;
    bool windows = false;  // 2Fh AX=160Ah: AX=0, BH major, BL minor, CX mode
    std::uint8_t windows_major = 3, windows_minor = 10;
    std::uint16_t windows_mode = 3;  // 2 standard, 3 enhanced
    bool desqview = false;           // 15h AX=DE07h: AX = the window number
    std::uint16_t desqview_window = 1;
  } config;

  std::vector<Regs> int2f_calls, int15_calls;

  void Int2F(Regs& r) override;
  void Int15(Regs& r) override;

 private:
  VirtualClock& clock_;
};

}  // namespace platform
