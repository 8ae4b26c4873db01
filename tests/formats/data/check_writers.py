"""Loads the MAT-files written by the data-file writer tests with scipy and checks them
against the raw values the tests dumped and against closed forms.

Usage: check_writers.py <mode> <file.mat> <folder of dumps> [arguments]; exits non-zero
with a message on the first mismatch. Modes: export, volume, settings, atimat.
"""
import math
import os
import sys
import time

import numpy as np
import scipy.io


def fail(message):
    print("check_writers.py:", message)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def text(value):
    return "" if value.size == 0 else str(value[0]).rstrip("\x00")


def dump(name, dtype="<f4"):
    return np.fromfile(os.path.join(folder, name), dtype=dtype)


def same_bits(got, want, message):
    got = np.asarray(got)
    want = np.asarray(want, dtype=got.dtype)
    expect(got.shape == want.shape, "%s: shape %s, expected %s" % (message, got.shape, want.shape))
    view = np.uint32 if got.dtype.itemsize == 4 else np.uint64
    expect(np.array_equal(got.view(view), want.view(view)), "%s: bits differ" % message)


def column(values):
    return np.asarray(values).reshape((-1, 1))


def cycles(values, samples):
    # Cycle after cycle in memory is one column per cycle in MATLAB's column-major order.
    return np.asarray(values).reshape((-1, samples)).T


# Test engine: bore and stroke 86 mm, rod 143.5 mm, compression ratio 10.5, no pin offset
# on cylinder 1. Cylinder volume in mm3 by the slider-crank formula.
BORE, STROKE, ROD, RATIO = 86.0, 86.0, 143.5, 10.5
AREA = math.pi / 4 * BORE * BORE
SWEPT = AREA * STROKE


def cylinder_volume(angles):
    a = np.radians(np.asarray(angles, dtype=np.float64))
    r = STROKE / 2
    travel = r - r * np.cos(a) + ROD - np.sqrt(ROD * ROD - (r * np.sin(a)) ** 2)
    return travel * AREA + SWEPT / (RATIO - 1)


def check_volume(mat, angles):
    v_abs = mat["V_ABS"][0, 0]
    expect(v_abs["data"].dtype == np.float32 and v_abs["data"].shape == (len(angles), 1), "V_ABS shape")
    same_bits(v_abs["axis"], column(angles), "V_ABS axis: the channel's own angles")
    want = column(cylinder_volume(angles) * 0.001)
    expect(np.allclose(v_abs["data"], want, rtol=2e-6, atol=0), "V_ABS values differ from the closed form")
    expect(text(v_abs["units"]) == "cm3" and text(v_abs["type"]) == "VOLUME", "V_ABS units or type")
    expect(text(v_abs["original_name"]) == "V_ABS" and text(v_abs["description"]) == "Cylinder Volume",
           "V_ABS names")
    expect(text(v_abs["axis_type"]) == "CRANKANGLE" and text(v_abs["axis_units"]) == "deg", "V_ABS axis texts")
    v = mat["V"][0, 0]
    expect(np.allclose(v["data"], want * 1000 / SWEPT, rtol=2e-6, atol=0), "V values")
    expect(text(v["units"]) == "-" and text(v["original_name"]) == "V" and text(v["type"]) == "VOLUME",
           "V units, name or type")


def check_export(mat, names):
    expect(sorted(k for k in mat if not k.startswith("__")) == sorted(names), "variables: %s" % list(mat))
    header = mat["header"][0, 0]
    expect(header["filename"].shape == (1,) and len(str(header["filename"][0])) <= 4096, "filename shape")
    expect(text(header["filename"]) == "/data/run\u00e9.dat", "filename: %r" % text(header["filename"]))
    expect(text(header["comment"]) == "Synthetic run", "comment")
    expect(text(header["date"]) == time.strftime("%Y%m%d%H%M%S", time.localtime(1709471100)), "date")

    engine = mat["engine"][0, 0]
    expect(engine.dtype.names == ("name", "bore", "stroke", "conrod_length", "compression_ratio",
                                  "number_of_cylinders", "number_of_strokes", "pin_offset"), "engine fields")
    expect(text(engine["name"]) == "Test engine", "engine name")
    same_bits(engine["bore"], [[BORE]], "bore")
    expect(engine["number_of_cylinders"].dtype == np.uint32 and engine["number_of_cylinders"][0, 0] == 4, "cylinders")
    expect(engine["number_of_strokes"][0, 0] == 4, "strokes")
    same_bits(engine["pin_offset"], np.array([[0.0], [0.25], [-0.5], [1.0]], dtype=np.float32), "pin_offset 4x1")

    parameters = mat["parameters"][0, 0]
    expect(parameters.dtype.names == ("Ambient_Temp",), "parameter fields: %s" % (parameters.dtype.names,))
    ambient = parameters["Ambient_Temp"][0, 0]
    expect(ambient["value"].dtype == np.float64 and ambient["value"][0, 0] == 21.5, "parameter value")
    expect(text(ambient["name"]) == "Ambient_Temp" and text(ambient["units"]) == "degC" and
           text(ambient["description"]) == "Test cell air", "parameter texts")

    angles = dump("angles.bin")
    check_volume(mat, angles)

    cyl = mat["Cyl_1"][0, 0]
    expect(cyl.dtype.names == ("data", "axis", "units", "description", "tdc_offset", "axis_units", "axis_type",
                               "original_name", "type", "cylinder", "offset_config", "soc_config"), "channel fields")
    same_bits(cyl["data"], cycles(dump("cyl.bin"), len(angles)), "Cyl_1 data")
    same_bits(cyl["axis"], column(angles), "Cyl_1 axis")
    expect(text(cyl["type"]) == "CYLPR" and text(cyl["original_name"]) == "Cyl 1", "Cyl_1 type or name")
    expect(cyl["cylinder"].dtype == np.uint32 and cyl["cylinder"][0, 0] == 1, "cylinder")
    offset = cyl["offset_config"][0, 0]
    expect(text(offset["type"]) == "WINDOW", "offset type")
    expect(offset["calc_interval"].dtype == np.uint32 and offset["calc_interval"][0, 0] == 11, "calc_interval")
    expect(offset["window_size"][0, 0] == 5 and offset["truncate"].dtype == np.uint8, "window_size, truncate")
    soc = cyl["soc_config"][0, 0]
    expect(text(soc["type"]) == "UNKNOWN", "SOC type 6")
    expect(soc.dtype.names == ("type", "start_window", "finish_window", "fixed_value", "channel", "aligned",
                               "invert"), "soc fields")

    speed = mat["TM_Speed"][0, 0]
    same_bits(speed["data"], column(dump("speed.bin")), "TM_Speed data")
    n = speed["data"].shape[0]
    same_bits(speed["axis"], column([i * (2 * 0.01) for i in range(n)]), "TM_Speed axis (ms)")
    expect(text(speed["axis_type"]) == "TIME" and text(speed["axis_units"]) == "ms", "time axis texts")

    imep = mat["IMEP"][0, 0]
    same_bits(imep["data"], column(dump("imep.bin")), "IMEP data")
    same_bits(imep["axis"], column(np.arange(1, 4, dtype=np.float32)), "IMEP axis: the cycles from 1")
    expect(text(imep["axis_type"]) == "CYCLE", "cycle axis type")

    same_bits(mat[names[8]][0, 0]["data"], column(dump("mfb50.bin")), "MFB50 data")
    same_bits(mat[names[8]][0, 0]["axis"], column(np.arange(1, 4, dtype=np.float32)), "MFB50 axis: the cycles from 1")
    mfb = mat[names[9]][0, 0]
    same_bits(mfb["data"], cycles(dump("mfb.bin"), len(angles)), "MFB data")
    same_bits(mfb["axis"], column(angles), "MFB axis")


def check_settings(mat):
    cyl = mat["Cyl_1"][0, 0]
    offset = cyl["offset_config"][0, 0]
    expect(offset["truncate"][0, 0] == 1, "truncate is 1 for any set value")
    soc = cyl["soc_config"][0, 0]
    expect(soc["aligned"].dtype == np.uint8 and soc["aligned"][0, 0] == 1 and soc["invert"][0, 0] == 0,
           "aligned, invert")


def check_atimat(mat, expected):
    # expected: "name:period:first:step;..." for signals whose times are first + step x i (seconds).
    signals = [s.split(":") for s in expected.split(";")] if expected else []
    names = sorted(k for k in mat if not k.startswith("__"))
    expect(names == sorted(["header"] + [s[0] for s in signals]), "variables: %s" % names)
    header = mat["header"][0, 0]
    expect(header.dtype.names == ("version", "source", "project", "screen", "recorder", "startdate", "starttime",
                                  "startevent", "stopdate", "stoptime", "stopevent", "comment", "vehicle",
                                  "numchannels", "numdevices", "device"), "header fields")
    expect(text(header["version"]) == "Vision Matlab Structure 1.0", "version")
    expect(text(header["comment"]) == "Converted from AVL IFile with KordalRT", "comment")
    for field in ("project", "screen", "recorder", "startdate", "starttime", "startevent", "stopdate", "stoptime",
                  "stopevent", "vehicle"):
        expect(text(header[field]) == "-", "empty header text %s" % field)
    expect(text(header["source"]) == sys.argv[2][:50], "source: %r" % text(header["source"]))
    expect(header["numchannels"][0, 0] == len(signals), "numchannels %s" % header["numchannels"][0, 0])
    expect(header["numdevices"][0, 0] == 1, "numdevices")
    device = header["device"][0, 0]
    expect(device.dtype.names == ("name", "description", "comment", "strategy", "calibration", "serialnum"),
           "device fields")
    expect(text(device["name"]) == "KordalRT" and text(device["serialnum"]) == "None" and
           text(device["description"]) == "AVL IFile converted to ATIMAT", "device texts")
    for name, period, first, step in signals:
        signal = mat[name][0, 0]
        expect(signal.dtype.names == ("Channelname", "Channeltype", "unit", "timeunit", "period", "device", "time",
                                      "signals", "min", "max"), "signal fields")
        expect(text(signal["Channelname"]) == name and text(signal["Channeltype"]) == "DOUBLE", "signal names")
        expect(text(signal["timeunit"]) == "Seconds" and text(signal["device"]) == "KordalRT", "signal texts")
        expect(math.isclose(signal["period"][0, 0], float(period), rel_tol=1e-12),
               "%s period %r" % (name, signal["period"][0, 0]))
        expect(signal["min"][0, 0] == 0 and signal["max"][0, 0] == 1, "min, max")
        times = signal["time"][:, 0]
        want = float(first) + float(step) * np.arange(len(times))
        worst = np.max(np.abs(times - want)) if len(times) else 0
        expect(worst <= 1e-12 * max(1.0, abs(want[-1])), "%s times off by %g s" % (name, worst))
        values = signal["signals"][0, 0]
        expect(values["dimensions"].dtype == np.uint8 and values["dimensions"][0, 0] == 1, "dimensions")
        same_bits(values["values"], column(dump(name + ".bin", "<f8")), "%s values" % name)


mode, path, folder = sys.argv[1:4]
# Character arrays hold UTF-16 code units; scipy decodes them as the system codec unless told.
loaded = scipy.io.loadmat(path, uint16_codec="utf-16-le")
if mode == "export":
    check_export(loaded, sys.argv[4].split(","))
elif mode == "volume":
    check_volume(loaded, dump("angles.bin"))
elif mode == "settings":
    check_settings(loaded)
elif mode == "atimat":
    check_atimat(loaded, sys.argv[4] if len(sys.argv) > 4 else "")
else:
    fail("unknown mode " + mode)
