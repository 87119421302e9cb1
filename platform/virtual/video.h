// The virtual machine's video BIOS: a configurable adapter over the console's
// cell memory (and, under DESQview, a shadow buffer of its own).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "platform/services.h"

namespace platform {

enum class Adapter { kMono, kCga, kEga, kMcga, kVga };

class VirtualVideo : public VideoBios {
 public:
  explicit VirtualVideo(CellConsole& console) : console_(console) {}

  Adapter adapter = Adapter::kVga;
  std::uint8_t mode = 3;  // 7 on a monochrome adapter
  std::vector<Regs> int10_calls;
  int port_reads = 0;

  void Int10(Regs& r) override;
  std::uint8_t* Memory(std::uint16_t segment, std::uint16_t offset, std::size_t len) override;
  std::uint8_t InPort(std::uint16_t port) override;

 private:
  CellConsole& console_;
};

}  // namespace platform
