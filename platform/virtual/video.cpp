// The virtual machine's video BIOS: the configured adapter's answers to
// INT 10h, its video memory and its status port; see video.h.
#include "platform/virtual/video.h"

#include "platform/interrupts.h"

namespace platform {

void VirtualVideo::Int10(Regs& r) {
  int10_calls.push_back(r);
  switch (r.ah()) {
    case kVidGetMode:
      r.set_al(mode);
      r.set_ah(kScreenCols);
      break;
    case kVidStateSize:  // VGA: save/restore video state
      if (adapter == Adapter::kVga) r.set_al(kVidVgaAnswer);
      break;
    case kVidAlternate:
      if (r.al() == 0x00 && r.bl() == kVidMcgaRam) {
        if (adapter == Adapter::kMcga) r.set_al(kVidMcgaAnswer);
      } else if (r.bl() == kVidEgaInfo) {
        if (adapter == Adapter::kEga || adapter == Adapter::kVga || adapter == Adapter::kMcga) {
          r.cx = 0x0009;
          r.bx = 0x0003;
        }
      }
      break;
    case kVidDesqviewBuffer:
      if (desqview) {
        r.es = shadow_segment;
        r.di = shadow_offset;
      }
      break;
    default:
      break;
  }
}

std::uint8_t* VirtualVideo::Memory(std::uint16_t segment, std::uint16_t offset, std::size_t len) {
  ++memory_calls;
  if (interrupts_on) ++memory_calls_interrupts_on;
  if (desqview && segment == shadow_segment && offset >= shadow_offset &&
      static_cast<std::size_t>(offset - shadow_offset) + len <= shadow.size())
    return shadow.data() + (offset - shadow_offset);
  std::uint16_t base = mode == kMonoTextMode ? kMonoTextSegment : kColourTextSegment;
  if (segment != base) return nullptr;
  if (static_cast<std::size_t>(offset) + len > static_cast<std::size_t>(kScreenBytes))
    return nullptr;
  return console_.cells() + offset;
}

std::uint8_t VirtualVideo::InPort(std::uint16_t port) {
  if (port != kVideoStatusPort) return 0xFF;
  // Bit 0: horizontal retrace (or display disabled); bit 3: vertical retrace.
  // One cycle: display, a horizontal retrace, display, a horizontal retrace
  // that runs into the vertical one.
  static constexpr std::uint8_t kCycle[kRetraceCycle] = {0x01, 0x01, 0x00, 0x00, 0x00, 0x01,
                                                         0x01, 0x00, 0x00, 0x00, 0x00, 0x01,
                                                         0x01, 0x09, 0x09, 0x00};
  return kCycle[port_reads++ % kRetraceCycle];
}

void VirtualVideo::DisableInterrupts() {
  ++interrupt_disables;
  interrupts_on = false;
}

void VirtualVideo::EnableInterrupts() {
  ++interrupt_enables;
  interrupts_on = true;
}

}  // namespace platform
