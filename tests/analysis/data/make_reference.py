#!/usr/bin/python3
"""Writes the numpy/scipy reference values of the filter and statistics tests.

Run once from this folder with the system Python (/usr/bin/python3 make_reference.py); the output files are committed so
that the tests need no Python. One line per case: a name, then its values.
"""
import numpy as np
from scipy import signal


def line(name, values):
    return name + " " + " ".join(repr(float(v)) for v in np.ravel(values)) + "\n"


def filters():
    out = []
    # Low-pass designs: (name, sample rate, corner); the half length follows fs / corner.
    for name, fs, fc, m in [("lowpass_r50", 100000.0, 2000.0, 25),
                            ("lowpass_r10", 1000.0, 100.0, 10),
                            ("lowpass_r2000", 1.0e6, 500.0, 500),
                            ("lowpass_r333", 120000.0, 360.0, 166)]:
        taps = signal.firwin(2 * m + 1, fc, window="hann", fs=fs)
        out.append(line(name, [fs, fc] + list(taps[m:])))
    # The other windowed-sinc types keep scipy's unscaled taps, except that the high-pass
    # moves its centre tap to give zero gain at zero frequency. Lines: fs, lower, upper, taps
    # from the centre outwards; responses: frequency and gain pairs.
    fs, fl, fu, m = 100000.0, 2000.0, 20000.0, 25
    high = signal.firwin(2 * m + 1, fl, pass_zero=False, window="hann", fs=fs, scale=False)
    high[m] -= high.sum()
    designs = {
        "highpass": (fs, 0.0, fl, high),
        "bandpass": (fs, fl, fu, signal.firwin(2 * m + 1, [fl, fu], pass_zero=False, window="hann", fs=fs,
                                               scale=False)),
        "bandstop": (fs, fl, fu, signal.firwin(2 * m + 1, [fl, fu], pass_zero=True, window="hann", fs=fs,
                                               scale=False)),
        "lowpass": (fs, fl, 0.0, signal.firwin(2 * m + 1, fl, window="hann", fs=fs)),
    }
    frequencies = [200.0, 1000.0, 5000.0, 11000.0, 30000.0, 40000.0]
    for name, (rate, lower, upper, taps) in designs.items():
        out.append(line("fir_" + name, [rate, lower, upper] + list(taps[m:])))
        _, h = signal.freqz(taps, worN=frequencies, fs=rate)
        out.append(line("response_" + name, np.column_stack([frequencies, np.abs(h)])))
    # Application: edge-replicated input convolved with the taps.
    fs, fc, m = 100000.0, 2000.0, 25
    taps = signal.firwin(2 * m + 1, fc, window="hann", fs=fs)
    i = np.arange(300)
    x = (np.sin(0.05 * i) + 0.3 * np.sin(1.3 * i) + 0.001 * i).astype(np.float32)
    y = np.convolve(np.pad(x.astype(np.float64), m, mode="edge"), taps, mode="valid")
    out.append(line("apply_input", x))
    out.append(line("apply_lowpass_r50", y))
    # Second-order Butterworth: b0 b1 b2 a1 a2, and the forward-backward power gain at a frequency.
    for name, fs, fc, f in [("butter_10000_1000", 10000.0, 1000.0, 2000.0),
                            ("butter_120000_500", 120000.0, 500.0, 250.0)]:
        b, a = signal.butter(2, fc, fs=fs)
        _, h = signal.freqz(b, a, worN=[f], fs=fs)
        out.append(line(name, [fs, fc, f] + list(b) + list(a[1:]) + [abs(h[0]) ** 2]))
    out.append(line("hanning_7", np.hanning(7)))
    out.append(line("hanning_64", np.hanning(64)))
    out.append(line("hamming_8", np.hamming(8)))
    out.append(line("hamming_101", np.hamming(101)))
    return out


def statistics():
    rng = np.random.default_rng(20261217)
    out = []
    v = (50.0 + 0.5 * rng.standard_normal(200) + 0.2 * rng.standard_exponential(200)).astype(np.float32)
    d = v.astype(np.float64) - v.astype(np.float64).mean()
    n = len(v)
    sd = np.sqrt((d ** 2).sum() / (n - 1))
    skew = (d ** 3).sum() / (n - 1) / sd ** 3
    kurt = (d ** 4).sum() / (n - 1) / sd ** 4 - 3
    out.append(line("values", v))
    out.append(line("values_statistics",
                    [v.astype(np.float64).sum(), v.mean(dtype=np.float64), v.min(), v.max(), sd, skew, kurt,
                     np.median(v)]))
    cycles = (40.0 + rng.standard_normal((30, 17))).astype(np.float32)
    out.append(line("cycles_30x17", cycles))
    out.append(line("cycles_mean", cycles.astype(np.float64).mean(axis=0)))
    out.append(line("cycles_std", cycles.astype(np.float64).std(axis=0, ddof=1)))
    x = np.linspace(-3, 7, 25).astype(np.float32)
    y = (0.5 - 1.5 * x + 0.25 * x * x + 0.1 * rng.standard_normal(25)).astype(np.float32)
    out.append(line("fit_x", x))
    out.append(line("fit_y", y))
    out.append(line("linear_fit", np.polyfit(x.astype(np.float64), y.astype(np.float64), 1)[::-1]))
    out.append(line("quadratic_fit", np.polyfit(x.astype(np.float64), y.astype(np.float64), 2)[::-1]))
    s = rng.standard_normal(37).astype(np.float32) * 10
    out.append(line("sort_values", s))
    out.append(line("sort_index", np.argsort(s, kind="stable")))
    return out


with open("filter_reference.txt", "w") as f:
    f.writelines(filters())
with open("statistics_reference.txt", "w") as f:
    f.writelines(statistics())
