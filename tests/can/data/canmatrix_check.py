#!/usr/bin/python3
"""Reads a DBC file with canmatrix and prints what it finds, for the CAN tests to compare.

list DBC: one line per message, "MSG <name> <identifier>" (bit 31 set for a 29-bit one),
then one per signal, "SIG <name> <start> <length> <motorola> <signed> <float> <factor> <offset>
<multiplex>", the start bit in the file's convention (the most significant bit of a Motorola
signal), the multiplex field "M" for the multiplexer, its value for a multiplexed signal, "-"
for any other.

decode DBC FRAMES: FRAMES holds lines "<message name> <16 hex digits>"; prints one line per
signal of each frame, "<message> <signal> <physical value>", the value as repr() gives it.
"""
import sys
import warnings

warnings.simplefilter("ignore")
import canmatrix.formats  # noqa: E402


def load(path):
    return canmatrix.formats.loadp_flat(path)


def identifier(frame):
    value = frame.arbitration_id.id
    return value | 0x80000000 if frame.arbitration_id.extended else value


def list_database(path):
    for frame in load(path).frames:
        print("MSG", frame.name, identifier(frame))
        for s in frame.signals:
            start = s.get_startbit(bit_numbering=1)
            multiplex = "M" if s.is_multiplexer else ("-" if s.mux_val is None else s.mux_val)
            print("SIG", s.name, start, s.size, int(not s.is_little_endian), int(s.is_signed), int(s.is_float),
                  repr(float(s.factor)), repr(float(s.offset)), multiplex)


def decode(path, frames_path):
    db = load(path)
    with open(frames_path) as frames:
        for line in frames:
            name, data = line.split()
            frame = db.frame_by_name(name)
            for signal, value in frame.decode(bytes.fromhex(data)).items():
                print(name, signal, repr(float(value.phys_value)))


def details(path):
    for frame in load(path).frames:
        for s in frame.signals:
            values = ",".join("%s=%s" % (n, text) for n, text in sorted(s.values.items()))
            print("|".join([frame.name, s.name, repr(float(s.min)), repr(float(s.max)), s.unit or "", s.comment or "",
                            values]))


if __name__ == "__main__":
    if sys.argv[1] == "list":
        list_database(sys.argv[2])
    elif sys.argv[1] == "details":
        details(sys.argv[2])
    else:
        decode(sys.argv[2], sys.argv[3])
