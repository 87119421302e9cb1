// The host machine's video BIOS: the answers of a colour VGA in mode 3 and
// video memory at B800h that is the console's cell screen; see video.h.
#include "platform/host/video.h"

namespace platform {
namespace {

constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint8_t kMode3 = 3;  // 80 x 25 colour text
constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint8_t kRetrace = 0x09;     // horizontal and vertical retrace bits
constexpr std::uint8_t kVgaDisplay = 0x08;  // 1A00h: VGA with colour display

}  // namespace

void HostVideo::Int10(Regs& r) {
  switch (r.ah()) {
    case 0x0F:  // video mode: mode 3, 80 columns, page 0
      r.set_al(kMode3);
      r.set_ah(kScreenCols);
      r.set_bh(0);
      break;
    case 0x1A:  // display combination
      if (r.al() == 0) {
        r.set_al(0x1A);
        r.set_bl(kVgaDisplay);
        r.set_bh(0);
      }
      break;
    case 0x1C:  // video state buffer size: a VGA answers 1Ch
      if (r.al() == 0) r.set_al(0x1C);
      break;
    case 0x12:  // EGA information: a VGA with 256 KB, colour
      if (r.bl() == 0x10) {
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
  if (segment != kColourSegment || offset + len > static_cast<std::size_t>(kScreenBytes))
    return nullptr;
  return console_.cells() + offset;
}

std::uint8_t HostVideo::InPort(std::uint16_t port) {
  return port == kStatusPort ? kRetrace : 0xFF;
}

}  // namespace platform
