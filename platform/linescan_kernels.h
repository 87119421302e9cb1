// The bodies of the kernels in linescan.h, included twice by linescan.cpp:
// once with TV_SCAN_AVX2 set and TV_SCAN_TARGET naming the AVX2 target,
// once without for SSE2. No include guard on purpose.

namespace TV_SCAN_NAMESPACE {

using platform::linescan::ByteSet;
using platform::linescan::CountState;
using platform::linescan::kBlock;

#if TV_SCAN_AVX2
using Vec = __m256i;
constexpr std::size_t kLanes = 32;
TV_SCAN_TARGET inline Vec Load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TV_SCAN_TARGET inline Vec Splat(char c) {
  return _mm256_set1_epi8(c);
}
TV_SCAN_TARGET inline Vec Eq(Vec a, Vec b) {
  return _mm256_cmpeq_epi8(a, b);
}
TV_SCAN_TARGET inline Vec Or(Vec a, Vec b) {
  return _mm256_or_si256(a, b);
}
TV_SCAN_TARGET inline std::uint64_t Bits(Vec v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
TV_SCAN_TARGET inline Vec MaxUnsigned(Vec a, Vec b) {
  return _mm256_max_epu8(a, b);
}
#else
using Vec = __m128i;
constexpr std::size_t kLanes = 16;
TV_SCAN_TARGET inline Vec Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
TV_SCAN_TARGET inline Vec Splat(char c) {
  return _mm_set1_epi8(c);
}
TV_SCAN_TARGET inline Vec Eq(Vec a, Vec b) {
  return _mm_cmpeq_epi8(a, b);
}
TV_SCAN_TARGET inline Vec Or(Vec a, Vec b) {
  return _mm_or_si128(a, b);
}
TV_SCAN_TARGET inline std::uint64_t Bits(Vec v) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
TV_SCAN_TARGET inline Vec MaxUnsigned(Vec a, Vec b) {
  return _mm_max_epu8(a, b);
}
#endif

TV_SCAN_TARGET inline Vec And(Vec a, Vec b) {
#if TV_SCAN_AVX2
  return _mm256_and_si256(a, b);
#else
  return _mm_and_si128(a, b);
#endif
}

// Whether any byte of `v` has its top bit set.
TV_SCAN_TARGET inline bool AnyTop(Vec v) {
#if TV_SCAN_AVX2
  return !_mm256_testz_si256(v, Splat(static_cast<char>(0x80)));
#else
  return _mm_movemask_epi8(v) != 0;
#endif
}

// The masks of one block: CR or LF, and above code 32; false when the block
// holds what keeps it off the plain path by itself (a Ctrl-Z, or a byte of
// 80h or above when `high` has its top bits set).
struct Constants {
  Vec cr, lf, ctrl_z, first_nonblank, high;
};

TV_SCAN_TARGET inline bool Masks(const char* p, const Constants& k, std::uint64_t& stop,
                                 std::uint64_t& nonblank) {
  Vec v[kBlock / kLanes];
  Vec bad = Splat(0);
#pragma GCC unroll 4
  for (std::size_t i = 0; i < kBlock / kLanes; ++i) {
    v[i] = Load(p + i * kLanes);
    bad = Or(bad, Or(Eq(v[i], k.ctrl_z), And(v[i], k.high)));
  }
  if (AnyTop(bad)) return false;
  stop = nonblank = 0;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < kBlock / kLanes; ++i) {
    stop |= Bits(Or(Eq(v[i], k.cr), Eq(v[i], k.lf))) << (i * kLanes);
    nonblank |= Bits(Eq(MaxUnsigned(v[i], k.first_nonblank), v[i])) << (i * kLanes);
  }
  return true;
}

TV_SCAN_TARGET std::size_t CountPlainBlocks(const char* p, std::size_t n, CountState& s) {
  const Constants k{Splat('\r'), Splat('\n'), Splat('\x1A'), Splat(33),
                    Splat(static_cast<char>(s.check_high ? 0x80 : 0))};
  // The state in locals, so the loop keeps it in registers.
  std::uint64_t in_line = s.in_line ? 1 : 0;
  std::uint64_t lines = s.lines;
  // Blocks that end before the next checkpoint is due.
  const std::int64_t before_mark = s.mark_due - s.base;
  if (before_mark < static_cast<std::int64_t>(n))
    n = before_mark < 0 ? 0 : static_cast<std::size_t>(before_mark);
  std::size_t done = 0;
  for (; n - done >= kBlock; done += kBlock) {
    std::uint64_t stop = 0, nonblank = 0;
    if (!Masks(p + done, k, stop, nonblank)) break;
    const std::uint64_t after_stop = stop << 1 | (in_line ^ 1);
    const std::uint64_t blank = ~(stop | nonblank);
    if (blank & after_stop) break;
    lines += static_cast<std::uint64_t>(__builtin_popcountll(nonblank & after_stop));
    // The last CR, LF or non-blank byte says whether a line goes on: the
    // masks share no bit, so the larger one holds it.
    in_line = nonblank > stop || ((nonblank | stop) == 0 && in_line);
  }
  s.in_line = in_line != 0;
  s.lines = lines;
  return done;
}

// The bytes of `v` that are in `set`, as top bits of a vector.
struct SetVectors {
  Vec a, b, high;
};

TV_SCAN_TARGET inline SetVectors Vectors(const ByteSet& set) {
  return {Splat(set.a), Splat(set.b), Splat(static_cast<char>(set.high ? 0x80 : 0))};
}

TV_SCAN_TARGET inline Vec InSet(Vec v, const SetVectors& set) {
  return Or(Or(Eq(v, set.a), Eq(v, set.b)), And(v, set.high));
}

TV_SCAN_TARGET std::size_t FindPair(const char* p, std::size_t n, const ByteSet& first,
                                    const ByteSet& last, std::size_t span, char stop) {
  const std::size_t starts = n >= span ? n - span + 1 : 0;  // positions a match may start at
  const SetVectors f = Vectors(first), l = Vectors(last);
  const Vec z = Splat(stop);
  const char* tail = p + span - 1;
  std::size_t i = 0;
  for (; i + 2 * kLanes <= starts; i += 2 * kLanes) {
    const Vec v0 = Load(p + i), v1 = Load(p + i + kLanes);
    const Vec h0 = Or(And(InSet(v0, f), InSet(Load(tail + i), l)), Eq(v0, z));
    const Vec h1 = Or(And(InSet(v1, f), InSet(Load(tail + i + kLanes), l)), Eq(v1, z));
    if (const std::uint64_t hit = Bits(h0) | Bits(h1) << kLanes)
      return i + static_cast<std::size_t>(__builtin_ctzll(hit));
  }
  for (; i < n; ++i)
    if (p[i] == stop || (i < starts && first.Has(p[i]) && last.Has(p[i + span - 1]))) return i;
  return n;
}

}  // namespace TV_SCAN_NAMESPACE
