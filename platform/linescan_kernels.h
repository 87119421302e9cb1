// The bodies of the kernels in linescan.h, included twice by linescan.cpp:
// once with TV_SCAN_AVX2 set and TV_SCAN_TARGET naming the AVX2 target,
// once without for SSE2. No include guard on purpose.

namespace TV_SCAN_NAMESPACE {

using platform::linescan::ByteSet;
using platform::linescan::CountState;
using platform::linescan::kBlock;

// One bit per byte of a 64-byte block.
struct BlockMasks {
  std::uint64_t stop;      // CR or LF
  std::uint64_t nonblank;  // above code 32
  std::uint64_t ctrl_z;
  std::uint64_t high;  // 80h or above
};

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
TV_SCAN_TARGET inline Vec GtSigned(Vec a, Vec b) {
  return _mm256_cmpgt_epi8(a, b);
}
TV_SCAN_TARGET inline Vec Xor(Vec a, Vec b) {
  return _mm256_xor_si256(a, b);
}
TV_SCAN_TARGET inline std::uint64_t Bits(Vec v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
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
TV_SCAN_TARGET inline Vec GtSigned(Vec a, Vec b) {
  return _mm_cmpgt_epi8(a, b);
}
TV_SCAN_TARGET inline Vec Xor(Vec a, Vec b) {
  return _mm_xor_si128(a, b);
}
TV_SCAN_TARGET inline std::uint64_t Bits(Vec v) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
#endif

TV_SCAN_TARGET inline BlockMasks Masks(const char* p) {
  const Vec cr = Splat('\r'), lf = Splat('\n'), ctrl_z = Splat('\x1A');
  const Vec bias = Splat(static_cast<char>(0x80));
  const Vec last_blank = Splat(static_cast<char>(0x20 ^ 0x80));  // unsigned > 32, biased
  BlockMasks m{0, 0, 0, 0};
  for (std::size_t at = 0; at < kBlock; at += kLanes) {
    const Vec v = Load(p + at);
    m.stop |= Bits(Or(Eq(v, cr), Eq(v, lf))) << at;
    m.nonblank |= Bits(GtSigned(Xor(v, bias), last_blank)) << at;
    m.ctrl_z |= Bits(Eq(v, ctrl_z)) << at;
    m.high |= Bits(v) << at;
  }
  return m;
}

TV_SCAN_TARGET std::size_t CountPlainBlocks(const char* p, std::size_t n, CountState& s) {
  std::size_t done = 0;
  for (; n - done >= kBlock; done += kBlock) {
    const BlockMasks m = Masks(p + done);
    const std::uint64_t after_stop = m.stop << 1 | (s.in_line ? 0 : 1);
    const std::uint64_t blank = ~(m.stop | m.nonblank);
    if (m.ctrl_z | (blank & after_stop) | (s.check_high ? m.high : 0)) break;
    const std::uint64_t starts = m.nonblank & after_stop;
    const auto count = static_cast<std::uint64_t>(__builtin_popcountll(starts));
    while (s.lines + count > s.next_mark) {
      std::uint64_t rest = starts;
      for (std::uint64_t r = s.next_mark - s.lines; r > 0; --r) rest &= rest - 1;
      s.marks->push_back(s.base + static_cast<std::int64_t>(done) + __builtin_ctzll(rest));
      s.next_mark += s.mark_every;
    }
    s.lines += count;
    if (const std::uint64_t seen = m.stop | m.nonblank)
      s.in_line = (m.nonblank >> (63 - __builtin_clzll(seen))) & 1;
  }
  return done;
}

TV_SCAN_TARGET inline std::uint64_t InSet(Vec v, const ByteSet& set) {
  const Vec hit = Or(Eq(v, Splat(set.a)), Eq(v, Splat(set.b)));
  return Bits(hit) | (set.high ? Bits(v) : 0);
}

TV_SCAN_TARGET std::size_t FindPair(const char* p, std::size_t n, const ByteSet& first,
                                    const ByteSet& last, std::size_t span) {
  if (n < span) return n;
  const std::size_t starts = n - span + 1;  // positions a match may start at
  std::size_t i = 0;
  for (; i + kLanes <= starts; i += kLanes) {
    const std::uint64_t hit = InSet(Load(p + i), first) & InSet(Load(p + i + span - 1), last);
    if (hit) return i + static_cast<std::size_t>(__builtin_ctzll(hit));
  }
  for (; i < starts; ++i)
    if (first.Has(p[i]) && last.Has(p[i + span - 1])) return i;
  return n;
}

}  // namespace TV_SCAN_NAMESPACE
