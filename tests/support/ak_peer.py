#!/usr/bin/env python3
"""The far end of an AK link for the loopback tests, written from the published frame and block
tables alone (not from the program's code).

Usage: ak_peer.py PORT STEP...   connects to 127.0.0.1:PORT and runs the steps in order:
  frame:TEXT          send STX, "_", TEXT, ETX
  raw:HEX             send the bytes
  slow:HEX:GAP_MS     send the bytes one by one, GAP_MS of silence before each after the first
  sleep:MS            wait
  readframe           read one frame up to its ETX; print "frame HEX" and "length N"
  ask:TEXT            send the frame of TEXT and read the reply; print "reply " and the reply's text
                      between filler and ETX (code, status and the value or text, as the reply table has them)
  hardware            read a hardware block; print every field (see print_hardware)
  cfg:MARKER:PATH     send a configuration block: MARKER (hex), size, the bytes of PATH
  cfgsize:MARKER:SIZE send only a marker and a size word
  getcfg:PATH         read a configuration block; print "marker HEX size N", store the bytes at PATH
  drain               read until the program closes; print "drained N"
Output lines go to standard output; any fault exits with status 1 and its reason on stderr.
"""
import socket
import struct
import sys
import time

STX, ETX = 0x02, 0x03
CAN_RECORD = 1096
DEVICE_RECORD = 640
CHANNEL_RECORD = 272
# The lists after a device record, in wire order.
LIST_NAMES = ["ai", "counters", "digital", "interpolation", "timebases"]


def read_exact(link, size):
    data = b""
    while len(data) < size:
        chunk = link.recv(size - len(data))
        if not chunk:
            raise EOFError("stream ended after %d of %d bytes" % (len(data), size))
        data += chunk
    return data


def u32(link):
    return struct.unpack("<I", read_exact(link, 4))[0]


def text(area):
    end = area.find(b"\0")
    if end < 0:
        raise ValueError("text area without a terminator")
    return area[:end].decode("latin-1")


def zeros(*areas):
    return "ok" if all(b == 0 for area in areas for b in area) else "NOT-ZERO"


def print_can(record):
    vendor, channel = struct.unpack_from("<II", record, 0)
    name_area = record[8:56]
    name = text(name_area)
    location = text(record[56:1080])
    fd = record[1080]
    # Past the name's terminator the name area is zero too.
    rest = name_area[len(name):]
    print("can vendor=%u channel=%u name=%s location=%s fd=%u zeros=%s" %
          (vendor, channel, name, location, fd, zeros(rest, record[1081:1096])))


def print_device(record):
    vendor = struct.unpack_from("<I", record, 0)[0]
    name = text(record[4:260])
    product = text(record[260:516])
    serial, number, category = struct.unpack_from("<III", record, 516)
    simulated, simultaneous = record[528], record[529]
    max_rate, max_timebase = struct.unpack_from("<dd", record, 536)
    counter_size, ai, counters, digital, timebases, interpolation, ranges = struct.unpack_from("<IIIIIII", record, 552)
    backup, remote = record[624], record[625]
    print("device vendor=%u name=%s product=%s serial=%u number=%u category=%u simulated=%u simultaneous=%u "
          "max_rate=%r max_timebase=%r counter_size=%u ai=%u counters=%u digital=%u timebases=%u "
          "interpolation=%u ranges=0x%x backup=%u remote=%u zeros=%s" %
          (vendor, name, product, serial, number, category, simulated, simultaneous, max_rate, max_timebase,
           counter_size, ai, counters, digital, timebases, interpolation, ranges, backup, remote,
           zeros(record[530:536], record[580:624], record[626:640])))


def print_hardware(link):
    print("marker 0x%08x" % u32(link))
    count = u32(link)
    print("can_count %u" % count)
    for _ in range(count):
        print_can(read_exact(link, CAN_RECORD))
    devices = u32(link)
    print("device_count %u" % devices)
    for _ in range(devices):
        print_device(read_exact(link, DEVICE_RECORD))
        for list_name in LIST_NAMES:
            entries = u32(link)
            print("list %s %u" % (list_name, entries))
            for _ in range(entries):
                record = read_exact(link, CHANNEL_RECORD)
                value = struct.unpack_from("<I", record, 256)[0]
                print("entry name=%s value=%u zeros=%s" % (text(record[:256]), value, zeros(record[260:272])))


def read_frame(link):
    frame = b""
    while not frame.endswith(bytes([ETX])):
        frame += read_exact(link, 1)
    print("frame %s" % frame.hex())
    print("length %u" % len(frame))


def ask(link, request):
    link.sendall(bytes([STX]) + b"_" + request.encode("ascii") + bytes([ETX]))
    frame = b""
    while not frame.endswith(bytes([ETX])):
        frame += read_exact(link, 1)
    if len(frame) < 3 or frame[0] != STX or frame[1:2] != b"_":
        raise ValueError("not a reply frame: %s" % frame.hex())
    print("reply %s" % frame[2:-1].decode("ascii"))


def get_config(link, path):
    marker, size = u32(link), u32(link)
    data = read_exact(link, size)
    with open(path, "wb") as out:
        out.write(data)
    print("marker 0x%08x size %u" % (marker, size))


def drain(link):
    total = 0
    while True:
        chunk = link.recv(65536)
        if not chunk:
            break
        total += len(chunk)
    print("drained %u" % total)


def run(link, step):
    kind, _, argument = step.partition(":")
    if kind == "frame":
        link.sendall(bytes([STX]) + b"_" + argument.encode("ascii") + bytes([ETX]))
    elif kind == "raw":
        link.sendall(bytes.fromhex(argument))
    elif kind == "slow":
        data, gap = argument.split(":")
        for i, byte in enumerate(bytes.fromhex(data)):
            if i > 0:
                time.sleep(int(gap) / 1000.0)
            link.sendall(bytes([byte]))
    elif kind == "sleep":
        time.sleep(int(argument) / 1000.0)
    elif kind == "readframe":
        read_frame(link)
    elif kind == "ask":
        ask(link, argument)
    elif kind == "hardware":
        print_hardware(link)
    elif kind == "cfg":
        marker, path = argument.split(":", 1)
        with open(path, "rb") as source:
            data = source.read()
        link.sendall(struct.pack("<II", int(marker, 16), len(data)) + data)
    elif kind == "cfgsize":
        marker, size = argument.split(":")
        link.sendall(struct.pack("<II", int(marker, 16), int(size)))
    elif kind == "getcfg":
        get_config(link, argument)
    elif kind == "drain":
        drain(link)
    else:
        raise ValueError("unknown step " + step)
    sys.stdout.flush()


def main():
    link = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
    try:
        for step in sys.argv[2:]:
            run(link, step)
    except Exception as fault:  # reported to the test, which checks the exit status
        print("peer fault: %s" % fault, file=sys.stderr)
        sys.exit(1)
    finally:
        link.close()


if __name__ == "__main__":
    main()
