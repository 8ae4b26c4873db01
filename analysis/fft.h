#pragma once
// The real forward FFT of one fixed length, in the packed real layout the spectra read:
// r0, r1, i1, r2, i2, ... (for an even length the last value is the real part of the
// Nyquist term). Signs follow the usual forward convention, X_k = sum x_n e^(-2 pi i k n / N).
//
// A RealFFT owns its plan and its aligned buffers. Creating and destroying one goes
// through the planner, which is serialised here because channels set up their spectra in
// parallel; executing is thread-safe as long as each thread uses its own RealFFT.
#include <cstdint>

struct RealFFT;

// Null for a length of 0 or above INT32_MAX, or when the buffers or the plan cannot be made.
RealFFT* Create_Real_FFT(uint32_t length);
// A null transform does nothing.
void Destroy_Real_FFT(RealFFT* fft);

uint32_t Real_FFT_Length(const RealFFT* fft);
// The transform's own array of `length` floats: the caller writes the samples here and
// reads the packed spectrum back from it.
float* Real_FFT_Data(RealFFT* fft);
// Transforms Real_FFT_Data in place; allocates nothing.
void Execute_Real_FFT(RealFFT* fft);
