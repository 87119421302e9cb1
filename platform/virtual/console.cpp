#include "platform/virtual/console.h"

namespace platform {

void VirtualConsole::PushKeys(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<std::uint8_t>(c));
}

void VirtualConsole::PushExtended(std::uint8_t scan) {
  keys_.push_back(0);
  keys_.push_back(scan);
}

std::uint8_t VirtualConsole::ReadKey() {
  // A read with nothing queued would wait for ever on a real PC; here time
  // passes by one tick so that a test that forgot a key still ends.
  if (keys_.empty()) {
    clock_.Advance(55);
    return 0x1B;
  }
  std::uint8_t k = keys_.front();
  keys_.pop_front();
  return k;
}

void VirtualConsole::Delay(std::uint32_t ms) {
  total_delay_ms_ += ms;
  clock_.Advance(ms);
}

}  // namespace platform
