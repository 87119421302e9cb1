#include "platform/virtual/multiplex.h"

namespace platform {

void VirtualMultiplex::Int2F(Regs& r) {
  int2f_calls.push_back(r);
  if (r.ax == 0x1680) {  // release the time slice
    clock_.Advance(kTimerTickMs);
    r.set_al(0);
  }
}

void VirtualMultiplex::Int15(Regs& r) {
  int15_calls.push_back(r);
  if (r.ax == 0x1000) clock_.Advance(kTimerTickMs);  // DESQview: pause
}

}  // namespace platform
