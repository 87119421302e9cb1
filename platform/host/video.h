// The host machine's video BIOS: a colour VGA in text mode 3 whose video
// memory at B800h is the console's cell screen, and a status port that always
// shows a retrace (there is no snow to avoid).
#pragma once

#include "platform/cell_console.h"
#include "platform/services.h"

namespace platform {

class HostVideo : public VideoBios {
 public:
  explicit HostVideo(CellConsole& console) : console_(console) {}
  void Int10(Regs& r) override;
  std::uint8_t* Memory(std::uint16_t segment, std::uint16_t offset, std::size_t len) override;
  std::uint8_t InPort(std::uint16_t port) override;

 private:
  CellConsole& console_;
};

}  // namespace platform
