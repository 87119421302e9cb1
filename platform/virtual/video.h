// The virtual machine's video BIOS: a configurable adapter over the console's
// cell memory (and, under DESQview, a shadow buffer of its own).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/cell_console.h"
#include "platform/services.h"

namespace platform {

enum class Adapter { kMono, kCga, kEga, kMcga, kVga };

class VirtualVideo : public VideoBios {
 public:
  explicit VirtualVideo(CellConsole& console) : console_(console) {}

  Adapter adapter = Adapter::kVga;
  std::uint8_t mode = 3;  // 7 on a monochrome adapter
  std::vector<Regs> int10_calls;

  // DESQview: INT 10h AH=FEh hands out the window's shadow buffer at
  // shadow_segment:shadow_offset, which Memory() then serves from `shadow`.
  bool desqview = false;
  std::uint16_t shadow_segment = 0x2C40;
  std::uint16_t shadow_offset = 0x0000;
  std::array<std::uint8_t, kScreenBytes> shadow{};

  // The status port 3DAh runs through a fixed retrace cycle of
  // kRetraceCycle readings (display, horizontal retrace, now and then a
  // vertical retrace), so that every synchronising loop ends.
  static constexpr int kRetraceCycle = 16;
  int port_reads = 0;

  // What the retrace synchronisation leaves behind: calls to Memory, how
  // many came while interrupts were enabled, and the interrupt switches.
  int memory_calls = 0;
  int memory_calls_interrupts_on = 0;
  int interrupt_disables = 0;
  int interrupt_enables = 0;
  bool interrupts_on = true;

  void Int10(Regs& r) override;
  std::uint8_t* Memory(std::uint16_t segment, std::uint16_t offset, std::size_t len) override;
  std::uint8_t InPort(std::uint16_t port) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;

 private:
  CellConsole& console_;
};

}  // namespace platform
