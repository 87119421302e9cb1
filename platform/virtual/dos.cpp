// The virtual machine's DOS: INT 21h answered from the virtual clock and the
// settable configuration (version, DESQview, NetWare), and the settable
// environment; the files through DosFs on the memory disk; see dos.h.
#include "platform/virtual/dos.h"

#include <cctype>

#include "platform/interrupts.h"

namespace platform {

VirtualDos::VirtualDos(VirtualClock& clock)
    : FileSystemDos(std::make_unique<MemoryDisk>(clock)),
      clock_(clock),
      disk_(static_cast<MemoryDisk*>(&fs().disk())) {}

void VirtualDos::Int21(Regs& r) {
  if (recording) int21_calls.push_back(r);
  switch (r.ah()) {
    case kDosGetDate: {
      DateTime t = clock_.Now();
      r.cx = static_cast<std::uint16_t>(t.year);
      r.set_dh(static_cast<std::uint8_t>(t.month));
      r.set_dl(static_cast<std::uint8_t>(t.day));
      r.set_al(static_cast<std::uint8_t>(t.weekday));
      break;
    }
    case kDosGetTime: {
      // A loop that reads the time and never lets it move spins for ever.
      if (clock_.millis() != last_read_ms_) {
        last_read_ms_ = clock_.millis();
        same_reads_ = 0;
      } else if (++same_reads_ > kSpinReads) {
        throw VirtualSpin{};
      }
      DateTime t = clock_.Now();
      r.set_ch(static_cast<std::uint8_t>(t.hour));
      r.set_cl(static_cast<std::uint8_t>(t.minute));
      r.set_dh(static_cast<std::uint8_t>(t.second));
      r.set_dl(static_cast<std::uint8_t>(t.hundredths));
      break;
    }
    case kDosGetVersion:
      r.set_al(config.dos_major);
      r.set_ah(config.dos_minor);
      break;
    case kDosSetDate:  // or DESQview's installation check
      if (r.ax == kDosDesqviewCheck && r.cx == kDosDesqviewCheckCx && r.dx == kDosDesqviewCheckDx &&
          config.desqview) {
        r.set_al(0);
        r.set_bh(config.desqview_major);
        r.set_bl(config.desqview_minor);
      } else {
        r.set_al(kDosNoDesqview);
      }
      break;
    case kDosNetwareConnection:
      r.set_al(config.netware ? 1 : 0);
      break;
    case kDosNetwareShell:
      if (config.netware) {
        r.set_bh(config.netware_major);
        r.set_bl(config.netware_minor);
      }
      break;
    case kDosIoctl:  // 0Bh sets the sharing retry count
      r.flags &= static_cast<std::uint16_t>(~Regs::kCarry);
      break;
    default:
      break;
  }
}

std::optional<std::string> VirtualDos::GetEnv(std::string_view name) {
  for (auto& [k, v] : env) {
    if (k.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < k.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(k[i])) !=
          std::toupper(static_cast<unsigned char>(name[i])))
        same = false;
    if (same) return v;
  }
  return std::nullopt;
}

}  // namespace platform
