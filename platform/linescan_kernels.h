// The bodies of the kernels in linescan.h, included by linescan.cpp once
// for each vector width: TV_SCAN_WIDTH 64 (AVX-512), 32 (AVX2) or 16
// (SSE2), with TV_SCAN_TARGET naming the processor target. The search's
// FindPair is built for 32 and 16 only. No include guard on purpose.

namespace TV_SCAN_NAMESPACE {

using platform::linescan::ByteSet;
using platform::linescan::CountState;
using platform::linescan::kBlock;

// For a byte's low four bits, the CR or LF byte with them, else 80h, once
// for each 16 bytes of a vector: a byte below 80h equals its entry only
// when it is that CR or LF, and one of 80h or above looks up 0.
alignas(64) inline constexpr char kStopTable[64] = {
#define TV_SCAN_ROW \
  -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, '\n', -128, -128, '\r', -128, -128
    TV_SCAN_ROW, TV_SCAN_ROW, TV_SCAN_ROW, TV_SCAN_ROW
#undef TV_SCAN_ROW
};

// The counter works on bit masks a word at a time, bit i for byte i of
// the word's stretch: AVX2 has its masks 32 bits at a time and counts them
// so (joining two costs more than it saves), the others count 64.
#if TV_SCAN_WIDTH == 32
using Word = std::uint32_t;
TV_SCAN_TARGET inline unsigned char SubtractWithBorrow(unsigned char borrow, Word a, Word b,
                                                       Word& difference) {
  unsigned int d;
  borrow = _subborrow_u32(borrow, a, b, &d);
  difference = d;
  return borrow;
}
#else
using Word = std::uint64_t;
TV_SCAN_TARGET inline unsigned char SubtractWithBorrow(unsigned char borrow, Word a, Word b,
                                                       Word& difference) {
  unsigned long long d;
  borrow = _subborrow_u64(borrow, a, b, &d);
  difference = d;
  return borrow;
}
#endif
constexpr std::size_t kWordBytes = sizeof(Word) * 8;  // bytes a word of masks stands for

#if TV_SCAN_WIDTH == 64

// A word is one vector, and every compare gives its bit mask at once.
struct Constants {
  __m512i ctrl_z, one, blank_top;
  __m512i stop_table;  // kStopTable
};

TV_SCAN_TARGET inline Constants MakeConstants() {
  return {_mm512_set1_epi8('\x1A'), _mm512_set1_epi8(1), _mm512_set1_epi8(' '),
          _mm512_load_si512(kStopTable)};
}

// The CR and LF bytes of the kWords * kWordBytes bytes at `p` and their
// bytes above code 32, as bit masks (bit i of word w for
// p[w * kWordBytes + i]); false, and no masks, when those bytes hold a
// Ctrl-Z or, with kHighStops, a byte of 80h or above.
template <bool kHighStops, std::size_t kWords>
TV_SCAN_TARGET inline bool Masks(const char* p, const Constants& k, Word (&stop)[kWords],
                                 Word (&text)[kWords]) {
  __m512i v[kWords];
  __mmask64 bad = 0;
#pragma GCC unroll 2
  for (std::size_t w = 0; w < kWords; ++w) {
    v[w] = _mm512_loadu_si512(p + w * kWordBytes);
    // With the Ctrl-Z turned into 0 and nothing else, a Ctrl-Z or a byte
    // of 80h or above is what is below 1 as a signed number.
    bad |= kHighStops ? _mm512_cmplt_epi8_mask(_mm512_xor_si512(v[w], k.ctrl_z), k.one)
                      : _mm512_cmpeq_epi8_mask(v[w], k.ctrl_z);
  }
  if (bad) return false;
#pragma GCC unroll 2
  for (std::size_t w = 0; w < kWords; ++w) {
    stop[w] = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(k.stop_table, v[w]), v[w]);
    text[w] = _mm512_cmpgt_epu8_mask(v[w], k.blank_top);
  }
  return true;
}

#else  // TV_SCAN_WIDTH 32 or 16: compares give vectors, made bit masks apart

#if TV_SCAN_WIDTH == 32
using Vec = __m256i;
TV_SCAN_TARGET inline Vec Load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TV_SCAN_TARGET inline Vec Splat(char c) {
  return _mm256_set1_epi8(c);
}
TV_SCAN_TARGET inline Vec Eq(Vec a, Vec b) {
  return _mm256_cmpeq_epi8(a, b);
}
TV_SCAN_TARGET inline Vec GreaterSigned(Vec a, Vec b) {
  return _mm256_cmpgt_epi8(a, b);
}
TV_SCAN_TARGET inline Vec Or(Vec a, Vec b) {
  return _mm256_or_si256(a, b);
}
TV_SCAN_TARGET inline Vec And(Vec a, Vec b) {
  return _mm256_and_si256(a, b);
}
TV_SCAN_TARGET inline std::uint64_t Bits(Vec v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
// Whether any byte of `v` has its top bit set.
TV_SCAN_TARGET inline bool AnyTop(Vec v) {
  return !_mm256_testz_si256(v, Splat(static_cast<char>(0x80)));
}
#else
using Vec = __m128i;
TV_SCAN_TARGET inline Vec Load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
TV_SCAN_TARGET inline Vec Splat(char c) {
  return _mm_set1_epi8(c);
}
TV_SCAN_TARGET inline Vec Eq(Vec a, Vec b) {
  return _mm_cmpeq_epi8(a, b);
}
TV_SCAN_TARGET inline Vec GreaterSigned(Vec a, Vec b) {
  return _mm_cmpgt_epi8(a, b);
}
TV_SCAN_TARGET inline Vec Or(Vec a, Vec b) {
  return _mm_or_si128(a, b);
}
TV_SCAN_TARGET inline Vec And(Vec a, Vec b) {
  return _mm_and_si128(a, b);
}
TV_SCAN_TARGET inline std::uint64_t Bits(Vec v) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
}
TV_SCAN_TARGET inline bool AnyTop(Vec v) {
  return _mm_movemask_epi8(v) != 0;
}
#endif
constexpr std::size_t kLanes = TV_SCAN_WIDTH;

struct Constants {
  Vec cr, lf, ctrl_z, blank_top;
#if TV_SCAN_WIDTH == 32
  Vec stop_table;  // kStopTable
#endif
};

TV_SCAN_TARGET inline Constants MakeConstants() {
#if TV_SCAN_WIDTH == 32
  return {Splat('\r'), Splat('\n'), Splat('\x1A'), Splat(' '),
          _mm256_load_si256(reinterpret_cast<const __m256i*>(kStopTable))};
#else
  return {Splat('\r'), Splat('\n'), Splat('\x1A'), Splat(' ')};
#endif
}

// CR or LF bytes of `v`.
TV_SCAN_TARGET inline Vec Stops(Vec v, const Constants& k) {
#if TV_SCAN_WIDTH == 32
  return Eq(_mm256_shuffle_epi8(k.stop_table, v), v);
#else
  return Or(Eq(v, k.cr), Eq(v, k.lf));
#endif
}

// Bytes of `v` above code 32, in their top bits: those above 32 as signed
// numbers and those of 80h or above (none with kHighStops).
template <bool kHighStops>
TV_SCAN_TARGET inline Vec Text(Vec v, const Constants& k) {
  const Vec above = GreaterSigned(v, k.blank_top);
  return kHighStops ? above : Or(above, v);
}

// As Masks above, from kWordBytes / kLanes vectors a word.
template <bool kHighStops, std::size_t kWords>
TV_SCAN_TARGET inline bool Masks(const char* p, const Constants& k, Word (&stop)[kWords],
                                 Word (&text)[kWords]) {
  constexpr std::size_t kPerWord = kWordBytes / kLanes;
  Vec v[kWords * kPerWord];
  Vec bad = Splat(0);
#pragma GCC unroll 8
  for (std::size_t i = 0; i < kWords * kPerWord; ++i) {
    v[i] = Load(p + i * kLanes);
    bad = Or(bad, kHighStops ? Or(Eq(v[i], k.ctrl_z), v[i]) : Eq(v[i], k.ctrl_z));
  }
  if (AnyTop(bad)) return false;
#pragma GCC unroll 4
  for (std::size_t w = 0; w < kWords; ++w) {
    stop[w] = text[w] = 0;
#pragma GCC unroll 4
    for (std::size_t j = 0; j < kPerWord; ++j) {
      stop[w] |= static_cast<Word>(Bits(Stops(v[w * kPerWord + j], k)) << (j * kLanes));
      text[w] |= static_cast<Word>(Bits(Text<kHighStops>(v[w * kPerWord + j], k)) << (j * kLanes));
    }
  }
  return true;
}

#endif  // TV_SCAN_WIDTH

// Counts the lines in the kWords words of masks.
template <std::size_t kWords>
TV_SCAN_TARGET inline void CountWords(const Word (&stop)[kWords], const Word (&text)[kWords],
                                      unsigned char& out, std::uint64_t& lines) {
  // The subtractions one after the other, so that the borrow can stay in
  // the carry flag from one to the next.
  Word difference[kWords];
#pragma GCC unroll 4
  for (std::size_t w = 0; w < kWords; ++w)
    out = SubtractWithBorrow(out, text[w], stop[w], difference[w]);
#pragma GCC unroll 4
  for (std::size_t w = 0; w < kWords; ++w)
    lines += static_cast<std::uint64_t>(std::popcount(static_cast<Word>(text[w] & ~difference[w])));
}

// The line counter over whole blocks. The state machine of the rules is
// the borrow of one subtraction: with `out` for "no line goes on", the
// borrow into bit i of text - stop - out is "no line goes on before p[i]"
// (a text byte clears it, a CR or LF sets it, a blank passes it on), so a
// text byte starts a line exactly where its bit of the difference is 0.
// With wide vectors two blocks at a time while they are plain (fewer loop
// turns and tests), then one.
template <bool kHighStops>
TV_SCAN_TARGET std::size_t Count(const char* p, std::size_t n, CountState& s) {
  constexpr std::size_t kUnit =
      TV_SCAN_WIDTH >= 32 ? 2 * kBlock : kBlock;  // SSE2: too few registers
  constexpr std::size_t kUnitWords = kUnit / kWordBytes, kBlockWords = kBlock / kWordBytes;
  const Constants k = MakeConstants();
  // The state in locals, so the loops keep it in registers.
  unsigned char out = s.in_line ? 0 : 1;
  std::uint64_t lines = s.lines;
  // Blocks that end before the next checkpoint is due.
  const std::int64_t before_mark = s.mark_due - s.base;
  if (before_mark < static_cast<std::int64_t>(n))
    n = before_mark < 0 ? 0 : static_cast<std::size_t>(before_mark);
  const char* q = p;
  for (std::size_t units = n / kUnit; units > 0; --units, q += kUnit) {
    Word stop[kUnitWords], text[kUnitWords];
    if (!Masks<kHighStops>(q, k, stop, text)) break;
    CountWords(stop, text, out, lines);
  }
  for (const char* const end = p + (n - n % kBlock); q != end; q += kBlock) {
    Word stop[kBlockWords], text[kBlockWords];
    if (!Masks<kHighStops>(q, k, stop, text)) break;
    CountWords(stop, text, out, lines);
  }
  s.in_line = out == 0;
  s.lines = lines;
  return static_cast<std::size_t>(q - p);
}

TV_SCAN_TARGET std::size_t CountPlainBlocks(const char* p, std::size_t n, CountState& s) {
  return s.check_high ? Count<true>(p, n, s) : Count<false>(p, n, s);
}

#if TV_SCAN_WIDTH != 64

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

#endif  // TV_SCAN_WIDTH != 64

}  // namespace TV_SCAN_NAMESPACE
