// The virtual machine's INT 2Fh and INT 15h: the configured installation
// answers and the time-slice release that moves the clock to the next thing
// that can happen; see multiplex.h.
#include "platform/virtual/multiplex.h"

#include <algorithm>

#include "platform/interrupts.h"
namespace platform {

void VirtualMultiplex::Release(std::uint16_t deadline_ms) {
  const std::int64_t now = clock_.millis();
  std::uint64_t taken = 0;
  bool waiting = false;
  std::int64_t until = now + (deadline_ms ? deadline_ms : kTimerTickMs);
  for (const WakeSource* s : sources_) {
    taken += s->InputTaken();
    waiting = waiting || s->InputWaiting();
    until = std::min(until, s->NextEventAfter(now));
  }
  if (waiting && taken != returned_for_) {
    returned_for_ = taken;  // this input is announced; unread, it holds no later wait
    return;
  }
  clock_.Pass(until - now);
}

void VirtualMultiplex::Int2F(Regs& r) {
  if (recording) int2f_calls.push_back(r);
  switch (r.ax) {
    case kMuxReleaseTimeSlice:  // for at most CX milliseconds
      Release(r.cx);
      r.set_al(0);
      break;
    case kMuxShareCheck:
      if (config.share) r.set_al(kMuxShareLoaded);
      break;
    case kMux4DosCheck:
      if (config.fourdos) {
        r.ax = kMux4DosAnswer;
        r.set_bl(config.fourdos_major);
        r.set_bh(config.fourdos_minor);
        r.set_dl(config.fourdos_shell);
      }
      break;
    case kMuxWindowsCheck:
      if (config.windows) {
        r.ax = 0;
        r.set_bh(config.windows_major);
        r.set_bl(config.windows_minor);
        r.cx = config.windows_mode;
      }
      break;
    default:
      break;
  }
}

void VirtualMultiplex::Int15(Regs& r) {
  if (recording) int15_calls.push_back(r);
  if (r.ax == kSysDesqviewPause) Release(0);
  if (r.ax == kSysDesqviewWindow && config.desqview) r.ax = config.desqview_window;
}

}  // namespace platform
