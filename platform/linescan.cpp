// Builds the text reader's kernels (linescan_kernels.h) for each x86-64
// vector width (AVX-512, AVX2, SSE2), picks at start the widest the
// processor has, and gives other processors a plain loop; the text reader
// (textfile.cpp) calls them through linescan.h.
#include "platform/linescan.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <bit>
// The C library's header is C (clang's C++ knows no _Bool): gcc only.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>  // what the C library found at start
#define TV_SCAN_HAS(glibc_name, gcc_name) CPU_FEATURE_ACTIVE(glibc_name)
#else
#define TV_SCAN_HAS(glibc_name, gcc_name) (__builtin_cpu_init(), __builtin_cpu_supports(gcc_name))
#endif

#define TV_SCAN_WIDTH 64
#define TV_SCAN_TARGET __attribute__((target("avx512f,avx512bw,avx2,popcnt,bmi")))
#define TV_SCAN_NAMESPACE platform::linescan::avx512
#include "platform/linescan_kernels.h"
#undef TV_SCAN_WIDTH
#undef TV_SCAN_TARGET
#undef TV_SCAN_NAMESPACE

#define TV_SCAN_WIDTH 32
#define TV_SCAN_TARGET __attribute__((target("avx2,popcnt,bmi")))
#define TV_SCAN_NAMESPACE platform::linescan::avx2
#include "platform/linescan_kernels.h"
#undef TV_SCAN_WIDTH
#undef TV_SCAN_TARGET
#undef TV_SCAN_NAMESPACE

#define TV_SCAN_WIDTH 16
#define TV_SCAN_TARGET
#define TV_SCAN_NAMESPACE platform::linescan::sse2
#include "platform/linescan_kernels.h"
#undef TV_SCAN_WIDTH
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

// The widest build this processor has (and its system lets programs use),
// up to `widest`. The C library's own findings are read where it offers
// them: the compiler's check would ask the processor again, at every start,
// in a constructor, and each such question leaves a virtual machine.
Chosen Choose(Kernels widest) {
#if defined(__x86_64__)
  const bool avx2 = widest != Kernels::kPortable && TV_SCAN_HAS(AVX2, "avx2") &&
                    TV_SCAN_HAS(POPCNT, "popcnt") && TV_SCAN_HAS(BMI1, "bmi");
  if (avx2 && widest == Kernels::kBest && TV_SCAN_HAS(AVX512F, "avx512f") &&
      TV_SCAN_HAS(AVX512BW, "avx512bw"))
    return {avx512::CountPlainBlocks, avx2::FindPair};
  if (avx2) return {avx2::CountPlainBlocks, avx2::FindPair};
  return {sse2::CountPlainBlocks, sse2::FindPair};
#else
  (void)widest;
  return {CountNone, FindPairPlain};
#endif
}

Chosen& Current() {
  static Chosen k = Choose(Kernels::kBest);
  return k;
}

}  // namespace

void UseKernels(Kernels k) {
  Current() = Choose(k);
}

std::size_t CountPlainBlocks(const char* p, std::size_t n, CountState& s) {
  return Current().count(p, n, s);
}

std::size_t FindPair(const char* p, std::size_t n, const ByteSet& first, const ByteSet& last,
                     std::size_t span, char stop) {
  return Current().find_pair(p, n, first, last, span, stop);
}

}  // namespace platform::linescan
