// The virtual machine's FOSSIL driver: scripted caller input, recorded output
// and a log of every call with its registers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"

namespace platform {

class VirtualFossil : public Fossil {
 public:
  explicit VirtualFossil(VirtualClock& clock) : clock_(clock) {}

  bool present = false;  // answers the signature 1954h
  std::string output;    // every byte the caller received
  std::vector<Regs> calls;

  void Int14(Regs& r, const std::uint8_t* block = nullptr) override;

 private:
  VirtualClock& clock_;
};

}  // namespace platform
