// Builds the text reader's kernels (linescan_kernels.h) twice on x86-64, for
// AVX2 and for SSE2, picks one at start from what the processor has, and
// gives other processors a plain loop; the text reader (textfile.cpp) calls
// them through linescan.h.
#include "platform/linescan.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define TV_SCAN_AVX2 1
#define TV_SCAN_TARGET __attribute__((target("avx2,popcnt,bmi")))
#define TV_SCAN_NAMESPACE platform::linescan::avx2
#include "platform/linescan_kernels.h"
#undef TV_SCAN_AVX2
#undef TV_SCAN_TARGET
#undef TV_SCAN_NAMESPACE

#define TV_SCAN_AVX2 0
#define TV_SCAN_TARGET
#define TV_SCAN_NAMESPACE platform::linescan::sse2
#include "platform/linescan_kernels.h"
#undef TV_SCAN_AVX2
#undef TV_SCAN_TARGET
#undef TV_SCAN_NAMESPACE
#endif

namespace platform::linescan {
namespace {

#if !defined(__x86_64__)
// Elsewhere: the same rules a byte at a time (the caller's byte-by-byte path
// does the counting, so the counter takes no block).
std::size_t CountNone(const char*, std::size_t, CountState&) {
  return 0;
}
std::size_t FindPairPlain(const char* p, std::size_t n, const ByteSet& first, const ByteSet& last,
                          std::size_t span, char stop) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == stop || (i + span <= n && first.Has(p[i]) && last.Has(p[i + span - 1]))) return i;
  return n;
}
#endif

struct Chosen {
  std::size_t (*count)(const char*, std::size_t, CountState&);
  std::size_t (*find_pair)(const char*, std::size_t, const ByteSet&, const ByteSet&, std::size_t,
                           char);
};

Chosen Choose(bool best) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (best && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
      __builtin_cpu_supports("bmi"))
    return {avx2::CountPlainBlocks, avx2::FindPair};
  return {sse2::CountPlainBlocks, sse2::FindPair};
#else
  (void)best;
  return {CountNone, FindPairPlain};
#endif
}

Chosen& Current() {
  static Chosen k = Choose(true);
  return k;
}

}  // namespace

void UseKernels(Kernels k) {
  Current() = Choose(k == Kernels::kBest);
}

std::size_t CountPlainBlocks(const char* p, std::size_t n, CountState& s) {
  return Current().count(p, n, s);
}

std::size_t FindPair(const char* p, std::size_t n, const ByteSet& first, const ByteSet& last,
                     std::size_t span, char stop) {
  return Current().find_pair(p, n, first, last, span, stop);
}

}  // namespace platform::linescan
