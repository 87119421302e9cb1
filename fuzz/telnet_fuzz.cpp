// The host FOSSIL's telnet decoder on any byte stream from a client, fed in
// pieces of any size: only the client's own bytes reach the door, CR LF and
// CR NUL come out as a lone CR, and what the door sends goes out with 0xFF
// doubled.
// Input: one byte giving the piece size, then the client's bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_vm.h"
#include "platform/host/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string wire, got;
  platform::TelnetCodec codec(&wire, &got);
  codec.Start();
  for (std::size_t at = 0; at < in.size(); at += piece) codec.Receive(in.substr(at, piece));
  // Every byte the door gets is one the client sent, in order.
  std::size_t k = 0;
  for (char c : in)
    if (k < got.size() && got[k] == c) ++k;
  tvfuzz::Require(k == got.size(), "the data is a subsequence of the client's bytes");
  // Without commands the data is the client's bytes with CR LF and CR NUL as CR.
  if (in.find('\xFF') == std::string_view::npos) {
    std::string want;
    for (std::size_t i = 0; i < in.size(); ++i) {
      want += in[i];
      if (in[i] == '\r' && i + 1 < in.size() && (in[i + 1] == '\n' || in[i + 1] == '\0')) ++i;
    }
    tvfuzz::Require(got == want, "CR LF and CR NUL arrive as CR, all else as sent");
  }
  const std::size_t before = wire.size();
  codec.Send(got);
  tvfuzz::Require(wire.size() - before == platform::TelnetCodec::WireSize(got),
                  "the door's data goes out with 0xFF doubled and nothing else");
  return 0;
}
