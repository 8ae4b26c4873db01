#!/usr/bin/env python3
"""Builds config.app fixtures field by field with struct, independently of the program's writer.

Usage: make_app_config.py OUTDIR BODY6 BODY9
BODY6 and BODY9 are diagram-defaults bodies of block versions 6 and 9 (their layout is opaque here).
"""
import struct
import sys

END_MARKER = 0x21444E45
ENGINE_END = 0x44454E45


def string_record(text):
    if not text:
        return struct.pack('<I', 0)
    units = text.encode('utf-16-le')
    return struct.pack('<I', (len(units) // 2) | 0x80000000) + units


def engine_block(count=0):
    return struct.pack('<II', count, ENGINE_END)


def options(rendering):
    data = struct.pack('<BB', 1, 0) + string_record('10.0.0.5') + struct.pack('<I', 1234)
    data += struct.pack('<Bii B', 1, 7, 25, 1)
    if rendering is not None:
        data += struct.pack('<B', rendering)
    data += struct.pack('<BB', 0, 1)
    return data


def batch_block(name, fmt):
    return struct.pack('<II', 0, 0xFFFFFFFF) + string_record(name) + struct.pack('<I', fmt)


def current(version, engines, defaults, body, engine_count=0, marker=END_MARKER):
    data = b'KDCF' + struct.pack('<III', version, engines, defaults)
    data += options(1) + batch_block('Current', 3) + engine_block(engine_count) + body
    return data + struct.pack('<I', marker)


def main():
    out, body6, body9 = sys.argv[1], open(sys.argv[2], 'rb').read(), open(sys.argv[3], 'rb').read()
    files = {
        'legacy.app': b'KDCF' + struct.pack('<I', 1) + options(None) + batch_block('First', 3) + string_record('Second') +
        struct.pack('<I', 1) + engine_block() + body6 + struct.pack('<I', END_MARKER),
        'v290.app': current(290, 3, 9, body9),
        'v296.app': current(296, 3, 9, body9),
        'engines4.app': current(290, 4, 9, body9),
        'defaults10.app': current(290, 3, 10, body9),
        'bad_marker.app': current(290, 3, 9, body9, marker=END_MARKER ^ 1),
        'engine_count.app': current(290, 3, 9, body9, engine_count=1),
        'engines.db': b'KDED' + struct.pack('<I', 3) + engine_block(),
        'plot_defaults.db': b'KDDF' + struct.pack('<I', 9) + body9,
    }
    for name, data in files.items():
        with open(f'{out}/{name}', 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
