/*
 * Computes logarithms, powers and sums over float arrays, the first two in place. The calls
 * without a level ask for the processor's own and pass it to the overloads that take one, which
 * pick the AVX2 or the SSE2 loop. Each of those loops does whole vectors first and sends the
 * remainder through a padded Tail. Builds for other architectures than x86-64 call libm element by
 * element.
 */
#include "analysis/vector_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#include <sleef.h>

// sleef.h declares its eight-wide functions only where the whole translation unit is built
// for AVX; this one is built for the baseline and reaches them from AVX2 functions alone.
extern "C" {
__attribute__((target("avx2,fma"))) __m256 Sleef_logf8_u10avx2(__m256 x);
__attribute__((target("avx2,fma"))) __m256 Sleef_powf8_u10avx2(__m256 x, __m256 y);
}
#endif

namespace kordal::analysis {

namespace {

#if defined(__x86_64__)

// The tail of an array shorter than a vector goes through one vector padded with ones,
// whose logarithm and powers are defined.
struct Tail {
  float values[8];
  // count must not exceed 8. The callers pass n - i, which is 1 to 7 after the eight-wide loops
  // and 1 to 3 after the four-wide ones.
  Tail(const float* x, size_t count) {
    std::fill_n(values, 8, 1.0f);
    std::memcpy(values, x, count * sizeof(float));
  }
  void Store(float* x, size_t count) const { std::memcpy(x, values, count * sizeof(float)); }
};

// The intrinsics inline only into functions built for their instructions: each level has
// its loops written out.
__attribute__((target("avx2,fma"))) void log_avx2(float* x, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(x + i, Sleef_logf8_u10avx2(_mm256_loadu_ps(x + i)));
  // With n = 19 the loop covers elements 0 to 15, and the tail takes the last 3 plus five ones.
  // Only those 3 are stored back, so nothing past x + n is read or written.
  if (i == n) return;
  Tail tail(x + i, n - i);
  _mm256_storeu_ps(tail.values, Sleef_logf8_u10avx2(_mm256_loadu_ps(tail.values)));
  tail.Store(x + i, n - i);
}

__attribute__((target("avx2,fma"))) void pow_avx2(float* x, size_t n, float exponent) {
  const __m256 y = _mm256_set1_ps(exponent);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(x + i, Sleef_powf8_u10avx2(_mm256_loadu_ps(x + i), y));
  if (i == n) return;
  Tail tail(x + i, n - i);
  _mm256_storeu_ps(tail.values, Sleef_powf8_u10avx2(_mm256_loadu_ps(tail.values), y));
  tail.Store(x + i, n - i);
}

void log_sse2(float* x, size_t n) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, Sleef_logf4_u10sse2(_mm_loadu_ps(x + i)));
  if (i == n) return;
  // Only the first four of the tail's eight floats are computed here, enough for the 3 elements at
  // most that remain.
  Tail tail(x + i, n - i);
  _mm_storeu_ps(tail.values, Sleef_logf4_u10sse2(_mm_loadu_ps(tail.values)));
  tail.Store(x + i, n - i);
}

void pow_sse2(float* x, size_t n, float exponent) {
  const __m128 y = _mm_set1_ps(exponent);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(x + i, Sleef_powf4_u10sse2(_mm_loadu_ps(x + i), y));
  if (i == n) return;
  Tail tail(x + i, n - i);
  _mm_storeu_ps(tail.values, Sleef_powf4_u10sse2(_mm_loadu_ps(tail.values), y));
  tail.Store(x + i, n - i);
}

// Both features are required because the AVX2 loops are compiled for FMA as well.
bool processor_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#endif

}  // namespace

KORDAL_VECTOR_LOOPS double SumInDouble(const float* values, size_t n) {
  constexpr size_t kLanes = 8;
  double part[kLanes] = {};
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    // Lane l takes elements l, l + 8, l + 16 and so on. Floating-point addition is not
    // associative, so another lane count or order could change the last bits of the result.
    for (size_t l = 0; l < kLanes; ++l) part[l] += values[i + l];
  }
  double sum = 0.0;
  for (size_t l = 0; l < kLanes; ++l) sum += part[l];
  for (; i < n; ++i) sum += values[i];
  return sum;
}

VectorLevel ProcessorVectorLevel() {
#if defined(__x86_64__)
  // The static is initialised once, on the first call, and the language makes that safe between
  // threads.
  static const VectorLevel level = processor_has_avx2() ? VectorLevel::kAvx2 : VectorLevel::kBaseline;
  return level;
#else
  return VectorLevel::kBaseline;
#endif
}

void LogInPlace(float* x, size_t n) { LogInPlace(x, n, ProcessorVectorLevel()); }

void PowInPlace(float* x, size_t n, float exponent) { PowInPlace(x, n, exponent, ProcessorVectorLevel()); }

void LogInPlace(float* x, size_t n, VectorLevel level) {
  if (x == nullptr) return;
#if defined(__x86_64__)
  // The level asked for is checked against the processor, since running AVX2 code without support
  // would stop the program with an illegal instruction.
  if (level == VectorLevel::kAvx2 && ProcessorVectorLevel() == VectorLevel::kAvx2) {
    log_avx2(x, n);
  } else {
    log_sse2(x, n);
  }
#else
  (void)level;
  for (size_t i = 0; i < n; ++i) x[i] = std::log(x[i]);
#endif
}

void PowInPlace(float* x, size_t n, float exponent, VectorLevel level) {
  if (x == nullptr) return;
#if defined(__x86_64__)
  if (level == VectorLevel::kAvx2 && ProcessorVectorLevel() == VectorLevel::kAvx2) {
    pow_avx2(x, n, exponent);
  } else {
    pow_sse2(x, n, exponent);
  }
#else
  (void)level;
  for (size_t i = 0; i < n; ++i) x[i] = std::pow(x[i], exponent);
#endif
}

}  // namespace kordal::analysis
