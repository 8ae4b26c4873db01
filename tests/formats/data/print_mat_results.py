"""Prints per-cycle values of named variables of a MAT-file, read with scipy, one line per
variable: the name, then the values. Modes: matlab (a data-file export: the variable's
"data" field) and atimat (an ATIMAT signal: its "signals.values").

Usage: print_mat_results.py <mode> <file.mat> <name>...
"""
import sys

import scipy.io


def values(mat, mode, name):
    record = mat[name][0, 0]
    if mode == "matlab":
        return record["data"].ravel()
    return record["signals"][0, 0]["values"].ravel()


mode, path, names = sys.argv[1], sys.argv[2], sys.argv[3:]
mat = scipy.io.loadmat(path, uint16_codec="utf-16-le")
for name in names:
    if name not in mat:
        print("missing", name)
        sys.exit(1)
    print(name, " ".join(repr(float(v)) for v in values(mat, mode, name)))
