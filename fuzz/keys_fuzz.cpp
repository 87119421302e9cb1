// The host console's key decoder on any byte stream from the sysop's
// terminal, fed in pieces of any size: every key it queues is a plain byte
// or 0 and a known scan code, plain printable ASCII comes through as typed,
// and after the escape wait nothing stays pending.
// Input: one byte giving the terminal type and the piece size, then the bytes.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_vm.h"
#include "platform/host/keys.h"

namespace {

constexpr const char* kTerms[] = {"xterm", "linux", nullptr};
constexpr std::size_t kPieceMax = 16;

// The scan codes the decoder may give after a 0 byte.
const std::set<std::uint8_t>& ScanCodes() {
  static const std::set<std::uint8_t> codes = [] {
    std::set<std::uint8_t> s = {0x03, 0x0F, 0x47, 0x48, 0x49, 0x4B, 0x4C, 0x4D,
                                0x4F, 0x50, 0x51, 0x52, 0x53, 0x85, 0x86};
    for (std::uint8_t c = 0x3B; c <= 0x44; ++c) s.insert(c);  // F1-F10
    for (std::uint8_t c = 0x54; c <= 0x71; ++c) s.insert(c);  // Shift, Ctrl, Alt F1-F10
    for (std::uint8_t c = 0x78; c <= 0x81; ++c) s.insert(c);  // Alt-1 .. Alt-0
    for (std::uint8_t c :
         {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
          0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32})
      s.insert(c);  // Alt-letter
    return s;
  }();
  return codes;
}

// Takes every queued key, checking each.
void TakeKeys(platform::KeyDecoder& dec, std::string& got) {
  while (dec.HasKey()) {
    std::uint8_t b = dec.TakeByte();
    if (b == 0) {
      tvfuzz::Require(dec.HasKey(), "an extended key comes with its scan code");
      tvfuzz::Require(ScanCodes().count(dec.TakeByte()) == 1, "the scan code is a known key's");
      got += '\0';
      continue;
    }
    got += static_cast<char>(b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const char* term = kTerms[data[0] % 3];
  const std::size_t piece = data[0] / 3 % kPieceMax + 1;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  platform::KeyDecoder dec(term);
  std::string got;
  for (std::size_t at = 0; at < in.size(); at += piece) {
    dec.Feed(in.substr(at, piece));
    TakeKeys(dec, got);
  }
  dec.Timeout();
  TakeKeys(dec, got);
  tvfuzz::Require(!dec.Pending(), "after the escape wait no sequence stays pending");
  bool printable = true;
  for (char c : in) printable = printable && c >= 0x20 && c <= 0x7E;
  if (printable) tvfuzz::Require(got == in, "printable ASCII arrives as typed");
  return 0;
}
