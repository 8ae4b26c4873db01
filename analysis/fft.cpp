#include "analysis/fft.h"

#include <fftw3.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

struct RealFFT {
  uint32_t length = 0;
  float* data = nullptr;              // `length` samples in, packed spectrum out
  fftwf_complex* spectrum = nullptr;  // length / 2 + 1 terms
  fftwf_plan plan = nullptr;
};

namespace {

// FFTW promises thread safety for execution only: every other call (planner, plan
// destruction, its allocator) goes through this lock.
std::mutex& Planner_Mutex() {
  static std::mutex mutex;
  return mutex;
}

void Free_Unlocked(RealFFT* fft) {
  if (fft->plan) fftwf_destroy_plan(fft->plan);
  fftwf_free(fft->data);
  fftwf_free(fft->spectrum);
  delete fft;
}

}  // namespace

RealFFT* Create_Real_FFT(uint32_t length) {
  if (length == 0 || length > static_cast<uint32_t>(INT32_MAX)) return nullptr;
  auto* fft = new (std::nothrow) RealFFT;
  if (!fft) return nullptr;
  fft->length = length;
  std::lock_guard lock(Planner_Mutex());
  fft->data = fftwf_alloc_real(length);
  fft->spectrum = fftwf_alloc_complex(length / 2 + 1);
  if (fft->data && fft->spectrum) {
    // Estimated, not measured: measuring costs up to seconds per length at set-up and picks
    // plans by timing, so the same file could give results differing in the last bit.
    fft->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(length), fft->data, fft->spectrum, FFTW_ESTIMATE);
  }
  if (!fft->plan) {
    Free_Unlocked(fft);
    return nullptr;
  }
  std::memset(fft->data, 0, sizeof(float) * length);
  return fft;
}

void Destroy_Real_FFT(RealFFT* fft) {
  if (!fft) return;
  std::lock_guard lock(Planner_Mutex());
  Free_Unlocked(fft);
}
uint32_t Real_FFT_Length(const RealFFT* fft) { return fft ? fft->length : 0; }

float* Real_FFT_Data(RealFFT* fft) { return fft ? fft->data : nullptr; }

void Execute_Real_FFT(RealFFT* fft) {
  if (!fft) return;
  fftwf_execute_dft_r2c(fft->plan, fft->data, fft->spectrum);
  // The complex terms r0, i0, r1, i1, ... are the packed layout once i0 (always zero) is
  // dropped; the last term's imaginary part falls off the end for an even length.
  const float* terms = reinterpret_cast<const float*>(fft->spectrum);
  fft->data[0] = terms[0];
  std::memcpy(fft->data + 1, terms + 2, sizeof(float) * (fft->length - 1));
}
