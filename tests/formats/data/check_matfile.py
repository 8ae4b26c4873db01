"""Loads the MAT-file written by matfile_test with scipy and compares it with the raw values.

Usage: check_matfile.py <file.mat> <values.bin>; exits non-zero with a message on a mismatch.
"""
import sys

import numpy as np
import scipy.io


def fail(message):
    print("check_matfile.py:", message)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def text(value):
    return "" if value.size == 0 else str(value[0])


# Character arrays hold UTF-16 code units; scipy decodes them as the system codec unless told.
mat = scipy.io.loadmat(sys.argv[1], uint16_codec="utf-16-le")
raw = open(sys.argv[2], "rb").read()
data = np.frombuffer(raw[:24], dtype="<f4").reshape((2, 3)).T  # column-major 3 x 2
axis = np.frombuffer(raw[24:48], dtype="<f8").reshape((3, 1))
scale = np.frombuffer(raw[48:56], dtype="<f8")[0]
counts = np.frombuffer(raw[56:64], dtype="<u4").reshape((2, 1))

# The header names the platform as MATLAB names Linux on x86-64.
expect(b"Platform: GLNXA64," in mat["__header__"], "header: %r" % mat["__header__"])
expect(sorted(k for k in mat if not k.startswith("__")) == ["While", "chan"], "variables: %s" % list(mat))
chan = mat["chan"][0, 0]
expect(chan.dtype.names == ("data", "axis", "units", "description", "one", "empty", "accent", "wide",
                            "flag", "scale", "counts", "cfg"), "fields: %s" % (chan.dtype.names,))
expect(chan["data"].dtype == np.float32 and chan["data"].shape == (3, 2), "data class or shape")
expect(np.array_equal(chan["data"].view(np.uint32), data.view(np.uint32)), "data bits")
expect(chan["axis"].dtype == np.float64 and np.array_equal(chan["axis"].view(np.uint64), axis.view(np.uint64)),
       "axis bits")
expect(text(chan["units"]) == "bar", "units %r" % chan["units"])
expect(text(chan["description"]) == "", "description %r" % chan["description"])
expect(text(chan["one"]) == "x", "one")
expect(text(chan["empty"]) == "-", "empty")
expect(text(chan["accent"]) == "\u00e9t\u00e9 \u20ac", "accent %r" % chan["accent"])
expect(text(chan["wide"]).rstrip("\x00") == "K\u00f6", "wide %r" % chan["wide"])
expect(chan["flag"].dtype == np.uint8 and chan["flag"][0, 0] == 200, "flag")
expect(chan["scale"].dtype == np.float64 and chan["scale"][0, 0].tobytes() == scale.tobytes(), "scale bits")
expect(chan["counts"].dtype == np.uint32 and np.array_equal(chan["counts"], counts), "counts")
cfg = chan["cfg"][0, 0]
expect(cfg.dtype.names == ("value", "name"), "cfg fields")
expect(cfg["value"][0, 0] == 1.5 and text(cfg["name"]) == "n", "cfg values")
second = mat["While"][0, 0]
expect(second.dtype.names == ("empty_matrix",), "While fields")
expect(second["empty_matrix"].shape == (0, 1), "empty matrix %r" % (second["empty_matrix"].shape,))
print("scipy: ok")
