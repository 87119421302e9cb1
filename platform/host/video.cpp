// The host machine's video BIOS: the answers of a colour VGA in mode 3 and
// video memory at B800h that is the console's cell screen; see video.h.
#include "platform/host/video.h"

#include "platform/interrupts.h"

namespace platform {
namespace {

constexpr std::uint8_t kRetrace = kHorizontalRetraceBit | kVerticalRetraceBit;
constexpr std::uint8_t kVgaDisplay = 0x08;  // 1A00h: VGA with colour display

}  // namespace

void HostVideo::Int10(Regs& r) {
  switch (r.ah()) {
    case kVidGetMode:  // mode 3, 80 columns, page 0
      r.set_al(kColourTextMode);
      r.set_ah(kScreenCols);
      r.set_bh(0);
      break;
    case kVidDisplayCombo:
      if (r.al() == 0) {
        r.set_al(kVidDisplayCombo);
        r.set_bl(kVgaDisplay);
        r.set_bh(0);
      }
      break;
    case kVidStateSize:  // a VGA answers 1Ch
      if (r.al() == 0) r.set_al(kVidVgaAnswer);
      break;
    case kVidAlternate:  // EGA information: a VGA with 256 KB, colour
      if (r.bl() == kVidEgaInfo) {
        r.set_bh(0);
        r.set_bl(3);
        r.cx = 0x0009;
      }
      break;
    default:  // DESQview's FEh and others: a plain VGA has none
      break;
  }
}

std::uint8_t* HostVideo::Memory(std::uint16_t segment, std::uint16_t offset, std::size_t len) {
  if (segment != kColourTextSegment || offset + len > static_cast<std::size_t>(kScreenBytes))
    return nullptr;
  return console_.cells() + offset;
}

std::uint8_t HostVideo::InPort(std::uint16_t port) {
  return port == kVideoStatusPort ? kRetrace : 0xFF;
}

}  // namespace platform
