// The inner loops of the text-file reader that look at many bytes at once:
// counting the lines of plain stretches of text, and finding where a search
// text may start. Each is built for several x86-64 vector widths (the
// counter for AVX-512 too), and the widest the processor has is chosen once
// at start; on other processors a plain loop does the same work.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::linescan {

inline constexpr std::size_t kBlock = 64;  // bytes the line counter takes at once

// The line counter's state between calls.
struct CountState {
  bool in_line = false;  // a byte above code 32 came since the last CR or LF
  std::uint64_t lines = 0;
  // The first line that starts at file offset mark_due or later is a
  // checkpoint, which the caller notes; `base` is the file offset of the
  // bytes handed in.
  std::int64_t mark_due = INT64_MAX;
  std::int64_t base = 0;
  bool check_high = true;  // bytes of 80h and above need a look of their own
};

// Counts the lines in whole blocks from `p` as long as every block is
// plain: no Ctrl-Z and, while check_high, no byte of 80h or above; and as
// long as the block ends before mark_due. A line starts at a byte above
// code 32 when no line goes on (at the state's start, or after a CR or LF
// with only bytes of code 32 or below since). Returns the bytes taken, a
// multiple of kBlock; the caller takes the block it stopped at byte by
// byte (and notes the mark there).
std::size_t CountPlainBlocks(const char* p, std::size_t n, CountState& s);

// A set of byte values: `a`, `b` and, when `high`, every byte of 80h or above.
struct ByteSet {
  char a = 0, b = 0;
  bool high = false;
  bool Has(char c) const {
    return c == a || c == b || (high && static_cast<unsigned char>(c) >= 0x80);
  }
};

// The first i where p[i] is `stop` (i < n), or where p[i] is in `first`
// and p[i + span - 1] in `last` (i <= n - span); n when there is none
// (span >= 1). One pass finds both the candidates of a search and the
// byte that ends the text.
std::size_t FindPair(const char* p, std::size_t n, const ByteSet& first, const ByteSet& last,
                     std::size_t span, char stop);

// Which build of the kernels runs: the widest this processor has (the
// start value), the widest up to AVX2, or the one for any x86-64; so that
// tests can try each.
enum class Kernels { kBest, kAvx2, kPortable };
void UseKernels(Kernels k);

}  // namespace platform::linescan
