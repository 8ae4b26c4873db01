#include "mdf4/adler32.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARVEX_ADLER_SSSE3 1
#endif

namespace tarvex {

namespace {

constexpr uint32_t kBase = 65521;  // the largest prime below 2^16
constexpr size_t kMaxRun = 5552;   // bytes before the sums could overflow 32 bits

uint32_t Scalar(uint32_t adler, const uint8_t* bytes, size_t length) {
  uint32_t s1 = adler & 0xffff, s2 = adler >> 16;
  while (length > 0) {
    const size_t n = std::min(length, kMaxRun);
    for (size_t i = 0; i < n; ++i) {
      s1 += bytes[i];
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
    bytes += n;
    length -= n;
  }
  return (s2 << 16) | s1;
}

#if defined(TARVEX_ADLER_SSSE3)
// 32 bytes a step: s1 gains their sum, s2 gains 32 x s1 before them plus their sum weighted
// 32 down to 1. At most kMaxRun / 32 steps between reductions keep every lane in 32 bits.
__attribute__((target("ssse3"))) uint32_t Ssse3(uint32_t adler, const uint8_t* bytes, size_t length) {
  uint32_t s1 = adler & 0xffff, s2 = adler >> 16;
  const __m128i weights_high = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
  const __m128i weights_low = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  size_t steps = length / 32;
  while (steps > 0) {
    size_t n = std::min(steps, kMaxRun / 32);
    steps -= n;
    __m128i before = _mm_set_epi32(0, 0, 0, static_cast<int>(s1 * n));  // s1 at the start of each step
    __m128i sum = zero;
    __m128i weighted = _mm_set_epi32(0, 0, 0, static_cast<int>(s2));
    do {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
      before = _mm_add_epi32(before, sum);
      sum = _mm_add_epi32(sum, _mm_sad_epu8(a, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(a, weights_high), ones));
      sum = _mm_add_epi32(sum, _mm_sad_epu8(b, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(b, weights_low), ones));
      bytes += 32;
    } while (--n);
    weighted = _mm_add_epi32(weighted, _mm_slli_epi32(before, 5));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    s1 += static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
    weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(2, 3, 0, 1)));
    weighted = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, _MM_SHUFFLE(1, 0, 3, 2)));
    s2 = static_cast<uint32_t>(_mm_cvtsi128_si32(weighted));
    s1 %= kBase;
    s2 %= kBase;
  }
  return Scalar((s2 << 16) | s1, bytes, length % 32);
}
#endif

}  // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t length) {
#if defined(TARVEX_ADLER_SSSE3)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return Ssse3(adler, bytes, length);
#endif
  return Scalar(adler, bytes, length);
}

}  // namespace tarvex
