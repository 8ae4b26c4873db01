"""Reads the simulated engine's recording (an AVL I-File) straight from its bytes with numpy
and checks that it is the engine the simulator should play: nine channels in the simulator's
order, several hundred cycles whose speed and combustion differ from cycle to cycle, and
values a real engine of its geometry would give.

Usage: check_virtual_engine.py <virtual_engine.dat>; exits non-zero with a message on the
first mismatch.
"""
import math
import sys

import numpy as np

BORE, STROKE, ROD, RATIO = 86.0, 86.0, 143.5, 10.5
NAMES = ["CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4", "SPARK1", "SPARK2", "SPARK3", "SPARK4", "BLOCKACC"]


def fail(message):
    print("check_virtual_engine.py:", message)
    sys.exit(1)


def expect(condition, message):
    if not condition:
        fail(message)


def number(data, dtype, at):
    return np.frombuffer(data, dtype=dtype, count=1, offset=at)[0]


def text(data, at, width):
    return data[at:at + width].split(b"\0")[0].decode("latin-1").strip()


def read(path):
    data = open(path, "rb").read()
    expect(number(data, "<i2", 0) == 1024, "not a little-endian I-File")
    groups = number(data, "<i2", 2)
    expect(groups >= 1, "no data group")
    d = 1024  # the crank-angle group comes first
    group = {
        "dltphi": number(data, "<f8", d + 14),
        "dltzei": number(data, "<f8", d + 22),
        "channels": int(number(data, "<i2", d + 30)),
        "fortyp": int(number(data, "<i2", d + 40)),
        "tables": int(number(data, "<i2", d + 42)),
        "cycles": int(number(data, "<u4", d + 46)),
        "datfor": int(number(data, "<i2", d + 70)),
    }
    directory, tables_at, rzt_at = (int(number(data, "<u4", d + o)) for o in (78, 86, 94))
    expect(rzt_at > 0, "no cycle timing (RZT) in the crank-angle group")
    rzt = np.frombuffer(data, dtype="<i2", count=group["cycles"], offset=rzt_at).astype(np.float64)
    dtype = {2: "<i2", 4: "<f4" if group["fortyp"] == 1 else "<i4"}[group["datfor"]]
    channels = {}
    for c in range(group["channels"]):
        at = directory + 128 * c
        name = text(data, at, 10)
        offset, slope = number(data, "<f8", at + 80), number(data, "<f8", at + 88)
        table = tables_at + 20 * group["tables"] * c
        start, samples, step = (int(number(data, "<i4", table + o)) for o in (0, 4, 8))
        data_start = int(number(data, "<u4", table + 12))
        raw = np.frombuffer(data, dtype=dtype, count=samples * group["cycles"], offset=data_start)
        values = raw.astype(np.float64) * slope + offset
        angles = (start + step * np.arange(samples)) * group["dltphi"]
        channels[name] = (angles, values.reshape(group["cycles"], samples))
    return group, rzt * group["dltzei"], channels


def volume(angles):
    # Slider-crank volume in m3.
    a = np.radians(angles)
    r = STROKE / 2.0
    x = r * (1 - np.cos(a)) + ROD - np.sqrt(ROD**2 - (r * np.sin(a)) ** 2)
    area = math.pi / 4 * BORE**2
    swept = area * STROKE
    return (swept / (RATIO - 1) + area * x) * 1e-9


def main(path):
    group, durations, channels = read(path)
    expect(list(channels) == NAMES, "channels %s" % list(channels))
    expect(group["cycles"] >= 300, "only %d cycles" % group["cycles"])
    expect(abs(group["dltphi"] - 0.05) < 1e-12, "theta step %g" % group["dltphi"])

    # Speed: around 3000 rpm, another in (almost) every cycle.
    rpm = 4 * 30000.0 / durations
    expect(2900 < rpm.mean() < 3100, "mean speed %.1f rpm" % rpm.mean())
    expect(rpm.std() > 5.0, "speed spread %.2f rpm" % rpm.std())
    expect(np.mean(np.diff(durations) != 0) > 0.9, "speed the same in successive cycles")

    angles, pressure = channels["CYLPR1"]
    expect(angles[0] == -360.0 and abs(angles[-1] - 359.8) < 1e-9, "angles %g .. %g" % (angles[0], angles[-1]))
    # Compression before the spark is a polytrope of the cylinder's own volume from the
    # intake pressure at bottom dead centre.
    bdc, before = np.searchsorted(angles, -180.0), np.searchsorted(angles, -60.0)
    expect(np.allclose(pressure[:, bdc], 0.85, atol=0.01), "intake pressure %s" % pressure[:5, bdc])
    ratio = pressure[:, before] / pressure[:, bdc]
    polytrope = (volume(angles[bdc]) / volume(angles[before])) ** 1.32
    expect(np.allclose(ratio, polytrope, rtol=0.01), "compression %g, polytrope %g" % (ratio.mean(), polytrope))

    # Combustion differs from cycle to cycle: peak pressure and its angle.
    peak = pressure.max(axis=1)
    location = angles[pressure.argmax(axis=1)]
    cov = peak.std() / peak.mean()
    expect(30 < peak.mean() < 70, "mean peak pressure %.1f bar" % peak.mean())
    expect(0.01 < cov < 0.15, "peak pressure CoV %.4f" % cov)
    expect(0 < location.mean() < 25, "mean angle of peak pressure %.2f" % location.mean())
    expect(location.std() > 0.5 and len(np.unique(location)) >= 10,
           "angle of peak pressure spread %.2f over %d values" % (location.std(), len(np.unique(location))))

    # The heat the first law finds in the closed part of the cycle: the burn's 800 J.
    closed = (angles >= -180) & (angles <= 120)
    v = volume(angles[closed])
    p = pressure[:, closed] * 1e5
    n = 1.32
    heat = (n / (n - 1) * p[:, :-1] * np.diff(v) + 1 / (n - 1) * v[:-1] * np.diff(p, axis=1)).sum(axis=1)
    expect(abs(heat.mean() / 800.0 - 1) < 0.03, "mean heat release %.1f J" % heat.mean())
    expect(heat.std() / heat.mean() > 0.02, "heat release spread %.4f" % (heat.std() / heat.mean()))

    # The coil's current falls at the spark, 22 degrees before firing TDC.
    for name in NAMES[4:8]:
        angles, current = channels[name]
        falls = np.argmax((current[:, :-1] > 3.5) & (current[:, 1:] < 0.5), axis=1) + 1
        spark = angles[falls]
        expect(np.all(np.abs(spark + 22.0) < 2.0), "%s spark at %s" % (name, spark[:5]))
        expect(np.all(current.max(axis=1) > 6.0), "%s peak current %s" % (name, current.max(axis=1)[:5]))

    # The block rings after each of the four combustions, harder in some cycles than others.
    angles, block = channels["BLOCKACC"]
    for tdc in (-180.0, 0.0, 180.0):
        window = (angles > tdc) & (angles < tdc + 40.0)
        quiet = (angles > tdc - 60.0) & (angles < tdc - 30.0)
        ringing = np.abs(block[:, window]).max(axis=1)
        expect(np.median(ringing) > 5 * np.median(np.abs(block[:, quiet]).max(axis=1)),
               "no ringing after %g degrees" % tdc)
        expect(ringing.std() / ringing.mean() > 0.05, "ringing after %g degrees the same in every cycle" % tdc)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        fail("usage: check_virtual_engine.py <virtual_engine.dat>")
    main(sys.argv[1])
