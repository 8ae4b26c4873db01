#!/usr/bin/python3
"""Independent single-precision recomputation of the dyno panel's values.

Writes dyno_values_reference.txt beside this script: one case a line, tab-separated:
name, cylinders, strokes, swept volume (mm3), the twelve channel readings ("none" for a
missing channel) and the fifteen expected texts. Run it again after changing a case.
"""
import math
import os

import numpy as np

f = np.float32
NAMES = ["DYNO_SPEED", "DYNO_TORQUE", "CYLPR1", "TPS1", "MainA", "AttInj1", "AttInj2", "FuelP", "TFuel", "MAF",
         "TAir", "MAP"]
FORMATS = ["%0.0f", "%0.0f", "%0.0f", "%0.0f", "%0.0f", "%0.1f", "%0.1f", "%0.0f", "%0.2f", "%0.1f", "%0.2f",
           "%0.0f", "%0.1f", "%0.1f", "%0.0f"]


def compute(z, s, vs, r):
    get = lambda k, d=0.0: f(d) if r[k] is None else f(r[k])
    n, t, imep, pedal, timing = get(0), get(1), get(2), get(3), get(4)
    t1, t2, pf, tf = get(5), get(6), get(7), get(8)
    m_air = get(9) / f(60) / f(60)
    ta = get(10, 25.0)
    if ta < f(-40):
        ta = f(-40)
    p_man = get(11) * f(0.1)
    zf, sf = f(z), f(s)
    fc = n / f(2) / f(60) if s == 4 else n / f(60)
    vd = zf * f(vs) * f(1e-9)
    p = t * n / f(9548.8)
    with np.errstate(all="ignore"):
        bmep = t * sf * f(math.pi) / vd * f(1e-5)
        dp = (pf - f(10)) * f(1e5)
        rho = f(835) / (f(1) + f(0.000824) * (tf - f(15))) / (f(1) - dp / f(1.545e9))
        m_inj = (f(0.81) * f(1.1309734e-8)) * np.sqrt(f(2) * rho * dp) * f(8)
        m_fuel = f(float(fc * zf * m_inj * (t1 + t2)) * 1e-6)
        rho_air = p_man * f(1000) / f(287) / (ta + f(273.15))
        m_th = rho_air * vd * fc
        ve = m_air / m_th * f(100) if m_th > 0 else m_th
        bsfc = m_fuel / p * f(3.6e6) if p > 0 else f(0)
        pfuel = m_fuel * f(42612)
        bte = p / pfuel * f(100) if pfuel > 0 else pfuel
    return [n, t, p, p * f(1.3410221), t * f(0.7375621), pedal, timing, t1, m_fuel * f(60) * f(60), bmep,
            m_air * f(60) * f(60), bte, bsfc, imep, ve]


def tidy(text):
    if "." not in text or "e" in text.lower():
        return text
    text = text.rstrip("0")
    if text.endswith("."):
        text += "0"
    return "0.0" if text == "-0.0" else text


def texts(values):
    out = []
    for v, fmt in zip(values, FORMATS):
        out.append("-" if not math.isfinite(float(v)) else tidy(fmt % float(v)))
    return out


WORKED = [2000, 300, 15, 40, 5, 2000, 0, 1000, 40, 300, 40, 2000]
CASES = [
    ("worked", 4, 4, 500000, WORKED),
    ("two_stroke", 4, 2, 500000, WORKED),
    ("three_stroke", 4, 3, 500000, WORKED),
    ("no_air_temperature", 4, 4, 500000, WORKED[:10] + [None, 2000]),
    ("cold_air", 4, 4, 500000, WORKED[:10] + [-50, 2000]),
    ("split_injection", 6, 4, 350000, [1500, 250, 12, 30, 8, 900, 300, 1600, 25, 200, 20, 1500]),
    ("no_fuel_pressure", 4, 4, 500000, WORKED[:7] + [None] + WORKED[8:]),
    ("no_channels", 4, 4, 500000, [None] * 12),
]

if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dyno_values_reference.txt")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        for name, z, s, vs, r in CASES:
            cells = [name, str(z), str(s), str(vs)] + ["none" if x is None else repr(float(x)) for x in r]
            out.write("\t".join(cells + texts(compute(z, s, vs, r))) + "\n")
