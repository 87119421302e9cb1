#include "platform/virtual/fossil.h"

namespace platform {

void VirtualFossil::Int14(Regs& r, const std::uint8_t* block) {
  (void)clock_;
  calls.push_back(r);
  switch (r.ah()) {
    case 0x04:
    case 0x1C:
      if (present) r.ax = 0x1954;
      break;
    case 0x19:
      if (block) output.append(reinterpret_cast<const char*>(block), r.cx);
      r.ax = r.cx;
      break;
    case 0x0B:
      output += static_cast<char>(r.al());
      r.ax = 1;
      break;
    default:
      break;
  }
}

}  // namespace platform
