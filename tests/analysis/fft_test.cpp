/*
 * Compares the real FFT with spectra read from a text file and tests repeated use, null plans,
 * length zero and planning on several threads. For each stored length Signal computes the input
 * again, Transform runs it through the plan's own buffer, and the packed result must lie within a
 * tolerance scaled by the largest reference term. The parallel test makes that comparison by hand,
 * because it counts mismatches per thread and asserts only after joining.
 */
#include "analysis/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>
#include "tests/support/build_paths.h"

namespace {

// The signal of data/make_fft_reference.py, exact in single precision.
std::vector<float> Signal(uint32_t n) {
  std::vector<float> x(n);
  // The counter is 64 bits wide so that k * 7919 cannot wrap for large n, and the remainder is
  // made signed before 1000 is taken off. For k = 1, 7932 % 2001 = 1929, which gives 929 / 1024.
  for (uint64_t k = 0; k < n; ++k)
    x[k] = static_cast<float>((static_cast<int64_t>((k * 7919 + 13) % 2001) - 1000) / 1024.0);
  return x;
}

struct Reference {
  uint32_t length;
  std::vector<double> packed;
};

std::vector<Reference> Load_References() {
  std::ifstream in(std::string(KORDAL_ANALYSIS_TEST_DATA) + "/fft_reference.txt");
  std::vector<Reference> references;
  uint32_t n = 0;
  while (in >> n) {
    Reference r{n, std::vector<double>(n)};
    for (double& v : r.packed) in >> v;
    references.push_back(std::move(r));
  }
  return references;
}

std::vector<float> Transform(RealFFT* fft, const std::vector<float>& x) {
  std::copy(x.begin(), x.end(), Real_FFT_Data(fft));
  Execute_Real_FFT(fft);
  // Copied out because the buffer is overwritten by the next input and goes away with the plan; x
  // must have the plan's length.
  return {Real_FFT_Data(fft), Real_FFT_Data(fft) + x.size()};
}

// Every packed term within 1e-5 of the spectrum's largest term.
void Expect_Matches(const std::vector<float>& got, const std::vector<double>& want, uint32_t n) {
  ASSERT_EQ(got.size(), want.size());
  double peak = 0;
  for (double v : want) peak = std::max(peak, std::fabs(v));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5 * peak) << "N " << n << " term " << i;
}

}  // namespace

TEST(RealFFT, MatchesNumpyInPackedLayoutForOddEvenAndPrimeLengths) {
  const auto references = Load_References();
  ASSERT_EQ(references.size(), 18u);
  for (const auto& r : references) {
    RealFFT* fft = Create_Real_FFT(r.length);
    ASSERT_NE(fft, nullptr) << r.length;
    EXPECT_EQ(Real_FFT_Length(fft), r.length);
    Expect_Matches(Transform(fft, Signal(r.length)), r.packed, r.length);
    Destroy_Real_FFT(fft);
  }
}

TEST(RealFFT, RepeatedExecutionGivesTheSameSpectrum) {
  RealFFT* fft = Create_Real_FFT(101);
  const auto x = Signal(101);
  const auto first = Transform(fft, x);
  EXPECT_EQ(Transform(fft, x), first);
  Destroy_Real_FFT(fft);
}

TEST(RealFFT, ZeroLengthAndNullAreRefused) {
  EXPECT_EQ(Create_Real_FFT(0), nullptr);
  EXPECT_EQ(Real_FFT_Length(nullptr), 0u);
  EXPECT_EQ(Real_FFT_Data(nullptr), nullptr);
  Execute_Real_FFT(nullptr);
  Destroy_Real_FFT(nullptr);
}

// Plans are made and destroyed on many threads at once, as channels set up in parallel,
// and each thread transforms with its own plan while others plan.
TEST(RealFFT, PlansMadeAndRunOnParallelThreadsAgreeWithNumpy) {
  const auto references = Load_References();
  std::vector<std::thread> threads;
  // One counter per thread, so no two threads write the same element.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        // With 18 references each thread takes six of them, and threads 0, 3 and 6 take the same
        // six, so plans of equal length can be made side by side.
        for (size_t i = t % 3; i < references.size(); i += 3) {
          const auto& r = references[i];
          RealFFT* fft = Create_Real_FFT(r.length);
          if (!fft) {
            ++mismatches[t];
            continue;
          }
          const auto got = Transform(fft, Signal(r.length));
          double peak = 0;
          for (double v : r.packed) peak = std::max(peak, std::fabs(v));
          for (size_t j = 0; j < got.size(); ++j)
            if (std::fabs(got[j] - r.packed[j]) > 1e-5 * peak) ++mismatches[t];
          Destroy_Real_FFT(fft);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
