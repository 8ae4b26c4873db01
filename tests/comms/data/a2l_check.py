#!/usr/bin/python3
"""A small A2L checker, independent of the writer: reads an A2L file and prints one line per
MEASUREMENT, "M <identifier> <address> <kind> <channel> <item> <selector> <long identifier>",
the address decoded by the XCP address bit table (kind bits 31-29, channel 28-19, item 18-10,
selector 9-2 with all ones meaning -1, byte offset 1-0) and the long identifier's text, its
escapes undone, as hexadecimal UTF-8 ("-" when empty), a line "PRESCALER_SUPPORTED" when the DAQ
block declares the prescaler, and one "ERROR <text>" line for every
fault found: unbalanced /begin and /end, a kind of block this file has no business with, an
identifier used twice within one kind of block or not an A2L identifier, a MEASUREMENT or GROUP
line that is not its identifier and one string, a quote outside a string, a MEASUREMENT
without ECU_ADDRESS or naming a COMPU_METHOD that is not there, a GROUP naming a MEASUREMENT
that is not there, a line that does not end CR LF. Exits 1 when it found a fault."""
import re
import sys

NAMED_BLOCKS = ("MEASUREMENT", "COMPU_METHOD", "COMPU_VTAB", "GROUP")
BLOCKS = NAMED_BLOCKS + ("PROJECT", "MODULE", "A2ML", "MOD_PAR", "MOD_COMMON", "IF_DATA", "PROTOCOL_LAYER", "DAQ",
                         "TIMESTAMP_SUPPORTED", "EVENT", "MIN_CYCLE_TIME", "DAQ_PACKED_MODE", "XCP_ON_UDP_IP",
                         "XCP_ON_TCP_IP", "XCP_ON_CAN", "REF_MEASUREMENT")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_.\[\]]{0,1023}$")
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'"}
DATA_TYPES = ("FLOAT32_IEEE", "FLOAT64_IEEE", "SLONG", "ULONG", "UBYTE")


def tokens(line):
    return re.findall(r'"(?:[^"\\]|\\.)*"|\S+', line)


def is_string(token):
    return len(token) >= 2 and token[0] == '"' and token[-1] == '"' and re.fullmatch(r'"(?:[^"\\]|\\.)*"', token)


def unquote(token):
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(1)), token[1:-1])


def decode(address):
    kind = address >> 29
    channel = (address >> 19) & 0x3FF
    item = (address >> 10) & 0x1FF
    selector = (address >> 2) & 0xFF
    return kind, channel, item, -1 if selector == 0xFF else selector


def check(path):
    errors = []
    raw = open(path, "rb").read()
    if raw.replace(b"\r\n", b"").find(b"\n") >= 0:
        errors.append("a line does not end CR LF")
    text = raw.decode("utf-8", errors="replace")
    stack = []  # (block, identifier)
    names = {block: set() for block in NAMED_BLOCKS}
    measurements = []  # [identifier, conversion, address, long identifier]
    references = []
    methods_referenced = set()
    prescaler = False
    for number, line in enumerate(text.split("\r\n"), 1):
        words = tokens(line)
        if not words:
            continue
        in_aml = any(block == "A2ML" for block, _ in stack)
        for word in words:
            if '"' in word and not is_string(word) and not in_aml:
                errors.append("line %d: a quote outside a string: %s" % (number, word))
        if words[0] == "/begin":
            block = words[1] if len(words) > 1 else None
            identifier = words[2] if len(words) > 2 else None
            if block not in BLOCKS and not in_aml:
                errors.append("line %d: a block this file has no business with: %s" % (number, block))
            if block in ("MEASUREMENT", "GROUP") and (len(words) != 4 or not is_string(words[3])):
                errors.append("line %d: %s is not its identifier and one string" % (number, block))
            if block in names:
                if identifier is None or not IDENTIFIER.match(identifier):
                    errors.append("line %d: %s is not an A2L identifier" % (number, identifier))
                if identifier in names[block]:
                    errors.append("%s %s twice" % (block, identifier))
                names[block].add(identifier)
            if block == "MEASUREMENT":
                measurements.append([identifier, None, None, unquote(words[3]) if len(words) > 3 else ""])
            stack.append((block, number))
            continue
        if words[0] == "/end":
            if not stack or stack[-1][0] != words[1]:
                errors.append("line %d: /end %s closes %s" % (number, words[1], stack[-1] if stack else None))
            else:
                stack.pop()
            continue
        inside = stack[-1][0] if stack else None
        if inside == "DAQ" and words[0] == "PRESCALER_SUPPORTED":
            prescaler = True
        if inside == "MEASUREMENT":
            if words[0] == "ECU_ADDRESS":
                measurements[-1][2] = int(words[1], 16)
            elif words[0] in DATA_TYPES:
                measurements[-1][1] = words[1]
        if inside == "REF_MEASUREMENT":
            references.extend(words)
        if inside == "COMPU_METHOD" and words[0] == "COMPU_TAB_REF":
            methods_referenced.add(("COMPU_VTAB", words[1]))
    if stack:
        errors.append("blocks left open: %s" % stack)
    for reference in methods_referenced:
        if reference[1] not in names[reference[0]]:
            errors.append("COMPU_TAB_REF %s is missing" % reference[1])
    for identifier, conversion, address, long_identifier in measurements:
        if address is None:
            errors.append("MEASUREMENT %s has no ECU_ADDRESS" % identifier)
            continue
        if conversion not in names["COMPU_METHOD"]:
            errors.append("MEASUREMENT %s uses missing conversion %s" % (identifier, conversion))
        print("M %s 0x%08X %d %d %d %d %s" % ((identifier, address) + decode(address) +
                                             (long_identifier.encode("utf-8").hex() or "-",)))
    if prescaler:
        print("PRESCALER_SUPPORTED")
    for reference in references:
        if reference not in names["MEASUREMENT"]:
            errors.append("GROUP names missing MEASUREMENT %s" % reference)
    for error in errors:
        print("ERROR " + error)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1]))
