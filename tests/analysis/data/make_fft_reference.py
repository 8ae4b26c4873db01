#!/usr/bin/python3
"""Writes fft_reference.txt: numpy's real FFT of test signals, in the packed layout
r0, r1, i1, r2, i2, ... (for an even length ending with the Nyquist real part).

Each block is a line with the length N, then a line with the N packed values. The
signal is x[n] = ((n * 7919 + 13) % 2001 - 1000) / 1024, exact in single precision,
so the test rebuilds it without reading it from here.
"""
import os
import numpy as np

LENGTHS = [1, 2, 3, 4, 5, 7, 8, 15, 16, 97, 100, 101, 360, 401, 1000, 1024, 1031, 2048]


def signal(n):
    k = np.arange(n, dtype=np.int64)
    return ((k * 7919 + 13) % 2001 - 1000) / 1024.0


def packed(n):
    c = np.fft.rfft(signal(n))
    out = [c[0].real]
    for term in c[1:]:
        out += [term.real, term.imag]
    return out[:n]


here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "fft_reference.txt"), "w") as f:
    for n in LENGTHS:
        f.write(f"{n}\n")
        f.write(" ".join(f"{v:.10g}" for v in packed(n)) + "\n")
