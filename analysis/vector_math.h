#pragma once
// Logarithms and powers over arrays of floats for the per-cycle calculations, which take
// thousands of them per cycle and cannot afford one libm call each. They come from SLEEF's
// 1-ULP functions (at most one unit in the last place from the exact value, as libm's logf
// and powf are within one), eight at a time on processors with AVX2 and FMA, four at a time
// with SSE2 elsewhere; the level is chosen once from the processor the program runs on.
// Results may differ from libm's, and between the two levels, by that one unit.
//
// Any thread may call them; they neither allocate nor report. Arguments outside a
// function's domain give what logf and powf give there (NaN, infinities).
//
// KORDAL_VECTOR_LOOPS marks the plain loops of the per-cycle calculations that the
// compiler vectorises: it builds them for AVX2 besides the baseline, the call choosing by
// processor. Both builds compute the same operations in the same order (no contraction to
// FMA), so they give the same bits.
#include <cstddef>
#include <cstdint>

// Sanitizer builds take the default code: a clone's resolver runs while the program is being
// loaded, before a sanitizer's runtime is up (ThreadSanitizer crashes there).
#if defined(KORDAL_NO_TARGET_CLONES)
#define KORDAL_VECTOR_LOOPS
#elif defined(__clang__)
#define KORDAL_VECTOR_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define KORDAL_VECTOR_LOOPS \
  __attribute__((target_clones("avx2", "default"), optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif

namespace kordal::analysis {

// Eight floats, doubles or masks as one value for the loops that the compiler does not
// vectorise by itself (selects, reductions): one register in the AVX2 build, two in the
// baseline one. They are reached in place through Unaligned8 and never passed by value
// between functions, whose vector registers differ between the builds.
using Floats8 = float __attribute__((vector_size(32)));
using Masks8 = int32_t __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));
using Masks4 = int64_t __attribute__((vector_size(32)));
struct __attribute__((packed, may_alias)) Unaligned8 {
  Floats8 v;
};
struct __attribute__((packed, may_alias)) Unaligned4 {
  Floats4 v;
};
struct __attribute__((packed, may_alias)) UnalignedDoubles4 {
  Doubles4 v;
};
inline const Unaligned8& At8(const float* p) { return *reinterpret_cast<const Unaligned8*>(p); }
inline Unaligned8& At8(float* p) { return *reinterpret_cast<Unaligned8*>(p); }
inline const Unaligned4& At4(const float* p) { return *reinterpret_cast<const Unaligned4*>(p); }
inline Unaligned4& At4(float* p) { return *reinterpret_cast<Unaligned4*>(p); }
inline const UnalignedDoubles4& At4(const double* p) { return *reinterpret_cast<const UnalignedDoubles4*>(p); }

enum class VectorLevel {
  kBaseline,  // SSE2, four floats at a time
  kAvx2,      // AVX2 with FMA, eight at a time
};

// The level this processor runs.
VectorLevel ProcessorVectorLevel();

// x[i] = ln x[i] for n floats.
void LogInPlace(float* x, size_t n);
// x[i] = x[i] raised to exponent, for n floats.
void PowInPlace(float* x, size_t n, float exponent);

// Sum of n floats in double, in eight partial sums added in a fixed order (the same bits
// at every level).
double SumInDouble(const float* values, size_t n);

// The same at a given level, for tests of both; a level the processor lacks computes at
// the baseline.
void LogInPlace(float* x, size_t n, VectorLevel level);
void PowInPlace(float* x, size_t n, float exponent, VectorLevel level);

}  // namespace kordal::analysis
