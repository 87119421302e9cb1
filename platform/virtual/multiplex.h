// The virtual machine's multiplex (INT 2Fh) and system (INT 15h) services:
// configurable answers (SHARE, 4DOS, Windows, DESQview's window number), a
// record of calls, and the time-slice release.
//
// A release is a wait that ends with the next thing that can happen: it
// returns at once when input has come that no earlier release returned for;
// otherwise the clock jumps to the first of the deadline (CX milliseconds of
// INT 2Fh AX=1680h, where the kit says when its watch next has something to
// do; one timer tick when CX is 0 and for INT 15h) and the next event of the
// wake sources (a scripted byte or key falling due, the carrier going). So a
// two-minute inactivity end is a handful of jumps, and a release made while
// input waits unread (a local call ignoring its port) still lets time move.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"

namespace platform {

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
  bool recording = true;  // off: the call records stay empty

  // Where input comes from (the machine sets the FOSSIL and the console).
  void AddWakeSource(const WakeSource* source) { sources_.push_back(source); }

  void Int2F(Regs& r) override;
  void Int15(Regs& r) override;

 private:
  void Release(std::uint16_t deadline_ms);

  VirtualClock& clock_;
  std::vector<const WakeSource*> sources_;
  std::uint64_t returned_for_ = UINT64_MAX;  // input taken when a release last returned for input
};

}  // namespace platform
