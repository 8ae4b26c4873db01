#!/usr/bin/env python3
"""Writes the call log that stands between the live analysis and the analysis library.

For every routine named below that the given objects call, the linker is told to send the
call to a wrapper (--wrap) that logs the routine's name and its number arguments, then calls
the library's own routine. The names are found in the objects as the compiler mangled them,
so the wrappers follow any change of a routine's arguments.

Usage: make_library_spy.py <nm> <out.cpp> <out.rsp> <object>...
"""
import subprocess
import sys

# The library's per-cycle routines of the live analysis.
ROUTINES = """
calculate_average_exhaust_pressure Calculate_IMEP Calculate_Indicated_Power Calculate_Misfire Calculate_FFT
Calculate_Moving_Pressure_Average Calculate_Polytropic_Coefficient Calculate_EEOC Calculate_Min_Max_Pressure
Calculate_Max_D2P Calculate_TLA Calculate_Gas_Temperature Calculate_Knock_C_And_D Calculate_Knock
Calculate_Knock_Factor Calculate_Knock_Signal_Energy calculate_knock_histogram Calculate_Motored_Pressure
calculate_pressure_ratio calculate_air_charge Calculate_Polytropic_Indices estimate_valve_events Calculate_Gamma
Calculate_Start_Of_Combustion Estimate_Start_Of_Combustion Calculate_Heat_Release Calculate_Mass_Fraction_Burned
Calculate_Burn_Angles Calculate_Centre_Of_Gravity Calculate_Wiebe Calculate_Angular_Torque_Sum
calculate_channel_delta Digitise_Channel Calculate_Injection_Timing Calculate_Cam_Edges Calculate_Cam_Angle
Calculate_Knock_Boss_Factor Calculate_Missing_Tooth Calculate_Dwell_Time Calculate_Max_Pressure_IVO
Calculate_Min_Pressure_EVC Calculate_Min_Max_Mean calculate_tooth_speed calculate_valve_lift_maxima
""".split()

HEADERS = ["analysis/combustion_results.h", "analysis/digital_results.h", "analysis/fft_results.h",
           "analysis/heat_release.h", "analysis/knock_results.h", "analysis/pressure_results.h",
           "analysis/valve_results.h", "analysis/work_results.h", "tests/realtime/call_order/library_call_log.h"]


def undefined(nm, obj, demangle):
    args = [nm, "-u", "--format=posix"] + (["-C"] if demangle else []) + [obj]
    lines = subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()
    # posix format: "<name> U" and blank value fields (demangled names contain spaces).
    return [line.rstrip()[:-2] for line in lines if line.rstrip().endswith(" U")]


def split_parameters(text):
    params, depth, current = [], 0, ""
    for ch in text:
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth -= 1
        if ch == "," and depth == 0:
            params.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        params.append(current.strip())
    return params


def main():
    nm, out_cpp, out_rsp, objects = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    found = {}
    for obj in objects:
        for mangled, plain in zip(undefined(nm, obj, False), undefined(nm, obj, True)):
            name = plain.split("(", 1)[0]
            if name in ROUTINES and "(" in plain:
                found[mangled] = (name, split_parameters(plain[plain.index("(") + 1:plain.rindex(")")]))
    out = ["// Written by make_library_spy.py at build time.", ""]
    out += ['#include "%s"' % h for h in HEADERS]
    out += ["#include <utility>", ""]
    for index, (mangled, (name, params)) in enumerate(sorted(found.items(), key=lambda kv: kv[1][0])):
        if params == ["void"]:
            params = []
        names = ["a%d" % i for i in range(len(params))]
        result = "Result%d" % index
        # Overloads share a name: the result type is the one of a call with these arguments.
        out.append("using %s = decltype(%s(%s));" % (result, name, ", ".join("std::declval<%s>()" % p for p in params)))
        out.append('extern "C" %s __real_%s(%s);' % (result, mangled, ", ".join(params)))
        out.append('extern "C" %s __wrap_%s(%s) {' %
                   (result, mangled, ", ".join("%s %s" % (p, n) for p, n in zip(params, names))))
        out.append('  library_call_log::Scope scope("%s"%s);' % (name, "".join(", " + n for n in names)))
        out.append("  return __real_%s(%s);" % (mangled, ", ".join(names)))
        out.append("}")
    with open(out_cpp, "w") as f:
        f.write("\n".join(out) + "\n")
    with open(out_rsp, "w") as f:
        f.write("\n".join("--wrap=" + m for m in sorted(found)) + "\n")


if __name__ == "__main__":
    main()
