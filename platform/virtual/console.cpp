// The virtual machine's console: the queue of scripted local keys and
// pauses that move the virtual clock on; see console.h.
#include "platform/virtual/console.h"

namespace platform {
namespace {
constexpr std::int64_t kNoKeyWaitMs = kTimerTickMs;  // a read with nothing queued
constexpr std::uint8_t kEscape = 0x1B;
// PushKeys: pressed whatever the clock says, also after it is set back.
constexpr std::int64_t kPressedAlready = INT64_MIN;
}  // namespace

void VirtualConsole::PushKeys(std::string_view keys) {
  PushKeysAt(kPressedAlready, keys);
}

void VirtualConsole::PushExtended(std::uint8_t scan) {
  const char pair[2] = {0, static_cast<char>(scan)};
  PushKeys(std::string_view(pair, 2));
}

void VirtualConsole::PushKeysAt(std::int64_t clock_ms, std::string_view keys) {
  keys_.Add(clock_ms, keys);
}

bool VirtualConsole::InputWaiting() const {
  return keys_.DueBy(clock_.millis());
}

bool VirtualConsole::KeyPressed() {
  return InputWaiting();
}

std::int64_t VirtualConsole::NextEventAfter(std::int64_t now) const {
  return keys_.NextAfter(now);
}

std::uint8_t VirtualConsole::ReadKey() {
  // A read with nothing pressed waits: for the next key queued, or on a real
  // PC for ever; here time passes by one tick so that a test that forgot a
  // key still ends.
  if (!InputWaiting()) {
    if (keys_.empty()) {
      clock_.Pass(kNoKeyWaitMs);
      return kEscape;
    }
    clock_.Pass(keys_.front_at() - clock_.millis());
  }
  std::uint8_t k = keys_.front();
  keys_.pop_front();
  ++taken_;
  return k;
}

void VirtualConsole::Delay(std::uint32_t ms) {
  total_delay_ms_ += ms;
  clock_.Pass(ms);
}

}  // namespace platform
