#!/usr/bin/python3
"""Our readers beside their peers on the same files, timed on this machine in one run.

Runs the CSV benchmark and Tarvex's read-all benchmark with KORDAL_BENCH_DIR set, so that
they keep the files they make, then times on those files:
  - pandas.read_csv and numpy.loadtxt reading each channel's block of the CSV file, as
    BM_InputCSV does (the lines before the block skipped, the crank-angle column left out);
  - zlib inflating every payload of the DZ file, as BM_InflateAloneDz does in C++,
and prints our time, each peer's time and the ratio peer / ours (above 1: we are faster).
Uses the Debian packages python3-numpy and python3-pandas (scripts/setup installs them).

    bench/peers/compare.py [--build build] [--repeat 3] [--keep FOLDER]
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import numpy
import pandas

# The CSV benchmark's layout: 4 channels, each a block of a title line, a blank line, the
# cycle numbers and 7200 lines of the crank angle and 1000 cycles, then a blank line.
CSV_CHANNELS, CSV_SAMPLES, CSV_CYCLES = 4, 7200, 1000


def run_benchmark(program, pattern, folder):
    """Runs the benchmarks matching pattern; their real time in seconds by name."""
    out = os.path.join(folder, os.path.basename(program) + ".json")
    environment = dict(os.environ, KORDAL_BENCH_DIR=folder)
    done = subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_out=" + out,
                           "--benchmark_out_format=json"], env=environment, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{program} failed:\n{done.stderr}")
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return {r["name"]: r["real_time"] * scale[r["time_unit"]] for r in runs if r.get("run_type") == "iteration"}


def best_of(repeat, work):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def csv_blocks(read):
    for channel in range(CSV_CHANNELS):
        read(3 + channel * (CSV_SAMPLES + 4))


def pandas_csv(path):
    csv_blocks(lambda skip: pandas.read_csv(path, skiprows=skip, nrows=CSV_SAMPLES, header=None,
                                            usecols=range(1, CSV_CYCLES + 1), dtype=numpy.float32))


def numpy_csv(path):
    csv_blocks(lambda skip: numpy.loadtxt(path, delimiter=",", skiprows=skip, max_rows=CSV_SAMPLES,
                                          usecols=range(1, CSV_CYCLES + 1), dtype=numpy.float32))


def read_payloads(path):
    """The DZ payloads the read-all benchmark wrote: per block, the compressed and inflated
    lengths (two little-endian 32-bit numbers), then the compressed bytes."""
    payloads = []
    with open(path, "rb") as f:
        while True:
            lengths = f.read(8)
            if len(lengths) < 8:
                return payloads
            compressed, inflated = struct.unpack("<II", lengths)
            payloads.append((f.read(compressed), inflated))


def inflate_all(payloads):
    for data, inflated in payloads:
        if len(zlib.decompress(data, bufsize=inflated)) != inflated:
            raise RuntimeError("a payload inflates to another length")


def report(title, ours, peers):
    print(f"{title}: ours {ours * 1e3:.1f} ms")
    for name, seconds in peers:
        print(f"  {name:<34} {seconds * 1e3:9.1f} ms   ratio {seconds / ours:6.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build", default=os.path.join(root, "build"), help="the build folder (default: build)")
    parser.add_argument("--repeat", type=int, default=3, help="peer runs, the best counts (default 3)")
    parser.add_argument("--keep", help="keep the files in this folder instead of a temporary one")
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="kordal_peers_")
    os.makedirs(folder, exist_ok=True)
    try:
        ours = run_benchmark(os.path.join(args.build, "bench", "bench_csv_bench"), "BM_InputCSV", folder)
        ours.update(run_benchmark(os.path.join(args.build, "bench", "tarvex", "bench_tarvex_read_all_bench"),
                                  "Dz", folder))
        csv = os.path.join(folder, "csv_bench.csv")
        input_csv = next(v for k, v in ours.items() if k.startswith("BM_InputCSV"))
        report(f"CSV input ({os.path.getsize(csv) / 1e6:.0f} MB, {CSV_CHANNELS} x {CSV_SAMPLES} x {CSV_CYCLES} values)",
               input_csv, [("pandas.read_csv " + pandas.__version__, best_of(args.repeat, lambda: pandas_csv(csv))),
                           ("numpy.loadtxt " + numpy.__version__, best_of(args.repeat, lambda: numpy_csv(csv)))])
        payloads = read_payloads(os.path.join(folder, "read_all_dz_payloads.bin"))
        inflated = sum(n for _, n in payloads) / 1e6
        zlib_time = best_of(args.repeat, lambda: inflate_all(payloads))
        for name in ("BM_AllValuesDz/real_time", "BM_InflateAloneDz/real_time"):
            what = "every value of the DZ file" if "AllValues" in name else "inflating in C++ (zlib, one buffer)"
            report(f"{what} ({len(payloads)} blocks, {inflated:.0f} MB inflated)", ours[name],
                   [("python zlib.decompress " + zlib.ZLIB_RUNTIME_VERSION, zlib_time)])
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
