#!/usr/bin/env python3
"""Writes TDMS test files from NI's published description of the format, independent of the
program's own writer: a 28-byte lead-in per segment ("TDSm", table-of-contents mask, version
4713, remaining segment length, metadata length), the metadata (objects by path, each with its
raw-data index and properties) and the raw data, chunk after chunk.

usage: make_tdms.py <folder>   writes every file the tests read into <folder>
"""
import struct
import sys

META, NEW_LIST, RAW, INTERLEAVED, BIG_ENDIAN = 1 << 1, 1 << 2, 1 << 3, 1 << 5, 1 << 6
NO_DATA, SAME_INDEX = 0xFFFFFFFF, 0
TYPES = {'i8': (1, 'b'), 'i16': (2, 'h'), 'i32': (3, 'i'), 'u8': (5, 'B'), 'u32': (7, 'I'),
         'f32': (9, 'f'), 'f64': (10, 'd')}
STRING = 0x20


def text(s):
    b = s.encode('utf-8')
    return struct.pack('<I', len(b)) + b


def prop(name, value):
    """A property: str -> string, float -> double, int -> int32, (type, value) as given."""
    if isinstance(value, str):
        return text(name) + struct.pack('<I', STRING) + text(value)
    if isinstance(value, tuple):
        code, fmt = TYPES[value[0]]
        return text(name) + struct.pack('<I', code) + struct.pack('<' + fmt, value[1])
    if isinstance(value, float):
        return text(name) + struct.pack('<Id', 10, value)
    return text(name) + struct.pack('<Ii', 3, value)


def path(*names):
    return '/' + '/'.join("'" + n.replace("'", "''") + "'" for n in names) if names else '/'


def obj(object_path, index, props=()):
    """index: None (no raw data), 'same' (as in the previous segment) or (type, count)."""
    data = text(object_path)
    if index is None:
        data += struct.pack('<I', NO_DATA)
    elif index == 'same':
        data += struct.pack('<I', SAME_INDEX)
    else:
        data += struct.pack('<IIIQ', 20, TYPES[index[0]][0], 1, index[1])
    data += struct.pack('<I', len(props))
    for name, value in props:
        data += prop(name, value)
    return data


def values(kind, vals, big_endian=False):
    return struct.pack(('>' if big_endian else '<') + TYPES[kind][1] * len(vals), *vals)


def segment(toc, objects, raw=b''):
    meta = struct.pack('<I', len(objects)) + b''.join(objects) if toc & META else b''
    return b'TDSm' + struct.pack('<IIQQ', toc, 4713, len(meta) + len(raw), len(meta)) + meta + raw


def segments_file():
    """Repeated chunks, a segment without metadata, incremental metadata and a new channel."""
    a, b, c = path('G', 'A'), path('G', 'B'), path('G', "C'q")
    s1 = segment(META | NEW_LIST | RAW,
                 [obj('/', None, [('name', 'segments'), ('title', 'Test')]),
                  obj(path('G'), None, [('Rate', 2.5), ('Count', 7), ('Note', 'g')]),
                  obj(a, ('f64', 3), [('unit_string', 'bar')]), obj(b, ('f32', 2))],
                 values('f64', [1, 2, 3]) + values('f32', [10, 20]) + values('f64', [4, 5, 6]) + values('f32', [30, 40]))
    s2 = segment(RAW, [], values('f64', [7, 8, 9]) + values('f32', [50, 60]))
    s3 = segment(META | RAW, [obj(b, None), obj(c, ('i32', 2), [('unit_string', 'rpm')])],
                 values('f64', [10, 11, 12]) + values('i32', [-1, 2]))
    return s1 + s2 + s3


def interleaved_file():
    a, b = path('I', 'A'), path('I', 'B')
    raw = b''.join(values('f64', [x]) + values('i16', [-x]) for x in range(1, 5))
    return segment(META | NEW_LIST | RAW | INTERLEAVED,
                   [obj('/', None, [('name', 'interleaved')]), obj(path('I'), None), obj(a, ('f64', 4)),
                    obj(b, ('i16', 4))], raw)


def big_endian_file():
    a = path('B', 'A')
    return segment(META | NEW_LIST | RAW | BIG_ENDIAN,
                   [obj('/', None, [('name', 'big')]), obj(a, ('f64', 3))], values('f64', [1.5, -2.5, 1e10], True))


def small_chunks_file():
    """Many small chunks in layouts that change from segment to segment: an int16 and a float32
    channel, chunk after chunk, then interleaved, then big-endian. Returns the file and each
    channel's values in order."""
    x, y = path('C', 'X'), path('C', 'Y')
    xs, ys = [], []

    def xv(n):
        got = [((len(xs) + i) * 7919) % 60001 - 30000 for i in range(n)]
        xs.extend(got)
        return got

    def yv(n):
        got = [(len(ys) + i) * 0.5 - 100 for i in range(n)]
        ys.extend(got)
        return got

    def chunked(nx, ny, chunks, big_endian=False):
        return b''.join(values('i16', xv(nx), big_endian) + values('f32', yv(ny), big_endian) for _ in range(chunks))

    def interleaved(n, chunks):
        raw = b''
        for _ in range(chunks):
            for a, b in zip(xv(n), yv(n)):
                raw += values('i16', [a]) + values('f32', [b])
        return raw

    data = segment(META | NEW_LIST | RAW, [obj('/', None, [('name', 'chunks')]), obj(path('C'), None),
                                           obj(x, ('i16', 1)), obj(y, ('f32', 3))], chunked(1, 3, 500))
    data += segment(RAW, [], chunked(1, 3, 300))
    data += segment(RAW, [], chunked(1, 3, 1))
    data += segment(META | RAW, [obj(x, ('i16', 2)), obj(y, 'same')], chunked(2, 3, 200))
    data += segment(META | RAW | INTERLEAVED, [obj(x, ('i16', 4)), obj(y, ('f32', 4))], interleaved(4, 50))
    data += segment(META | RAW | BIG_ENDIAN, [obj(x, ('i16', 5)), obj(y, ('f32', 1))], chunked(5, 1, 60, True))
    data += segment(META | RAW, [obj(x, ('i16', 3)), obj(y, None)], values('i16', xv(3)) + values('i16', xv(3)))
    return data, xs, ys


# ---- Indicating data in the cycle-based layout ----------------------------------------------

LAYOUT = [('title', 'Indicating Cycle Based'), ('author', 'Ruda-Redurizev'), ('SWsource', 'Indicating Data')]
SAMPLES = 1440  # 720 degrees at 0.5 degree


def pressure(cylinder, cycle, i):
    return 1.0 + cylinder + 0.001 * i + 10 * cycle


def angle_channel(nn, name, tdc, kind='Indicating', cycles=3, extra=()):
    props = [(f'Name_Ch{nn:02d}', name), (f'Type_Ch{nn:02d}', kind), (f'TDC_Ch{nn:02d}_deg_', ('f32', tdc)),
             ('unit_string', 'bar'), ('description', f'channel {nn}')] + list(extra)
    vals = [pressure(nn, c, i) for c in range(cycles) for i in range(SAMPLES)]
    return (name, props, 'f64', vals)


def indicating(file_props=None, groups=None):
    """A file of the accepted layout: one segment, groups of (name, props, channels)."""
    fp = [('name', 'engine run'), ('description', 'Test bed 4'), ('datetime', '2026-12-18')] + LAYOUT
    if file_props is not None:
        fp = file_props
    objects, raw = [obj('/', None, fp)], b''
    for group, gprops, channels in groups:
        objects.append(obj(path(group), None, gprops))
        for name, props, kind, vals in channels:
            objects.append(obj(path(group, name), (kind, len(vals)) if vals else None, props))
            raw += values(kind, vals)
    return segment(META | NEW_LIST | RAW, objects, raw)


def angle_group(extra=(), channels=None):
    props = [('GroupType', 'Angle Group Overlap'), ('GroupRES', 0.5), ('NCyl', 4), ('Bore_mm_', 86.0),
             ('Radius_of_Crank_mm_', 43.2), ('Conrod_Length_mm_', 145.5), ('Compression_Ratio', 10.5),
             ('Pin_Offset_mm_', 0.4), ('IVO_deg_', 350.5), ('IVC_deg_', -140.5), ('EVO_deg_', 140.5),
             ('EVC_deg_', -355.5)] + list(extra)
    if channels is None:
        channels = [angle_channel(1, 'P1', 1.2), angle_channel(2, 'P2', 181.37), angle_channel(3, 'P3', 361.95),
                    angle_channel(4, 'MAP', -0.0, 'MAP')]
    return ('Angle', props, channels)


def indicating_files():
    poly = [('Referencing_method', 'Poly'), ('Poly_Start_1st_window_Ch01', -100), ('Poly_Start_2nd_window_Ch01', -60),
            ('Polytropic_Exp', 1.35), ('Pressure_referencing_fixed_bar_', 1.013), ('Referencing_enabled_Ch01', 'TRUE')]
    results = ('Indicating', [], [('IMEP', [('unit_string', 'bar')], 'f64', [5.0, 5.5, 6.0, 6.5])])
    time = ('Fast', [('GroupType', 'Time Group')],
            [('Speed', [('Sample_Rate_kHz_', 50.0), ('unit_string', 'rpm')], 'f32', [1000.0, 1001.0, 1002.0])])
    skipped = ('Indicating', [('GroupType', 'Angle Group')], [('Skipped', [], 'f64', [1.0])])
    # Two per-cycle speeds: the loader's search must take "RPM" before the usual "SPEED".
    speeds = ('Indicating', [], [('SPEED', [('unit_string', 'rpm')], 'f64', [1000.0] * 3),
                                 ('RPM', [('unit_string', 'rpm')], 'f64', [1500.0, 2000.0, 2500.0])])
    return {
        'speeds.tdms': indicating(groups=[angle_group(channels=[angle_channel(1, 'P1', 0.0)]), speeds]),
        'indicating.tdms': indicating(groups=[angle_group(), results, time]),
        'skipped_group.tdms': indicating(groups=[angle_group(), skipped]),
        'wrong_author.tdms': indicating(file_props=[('name', 'x')] + [LAYOUT[0], ('author', 'Ruda-Redurizew'), LAYOUT[2]],
                                        groups=[angle_group()]),
        'company_author.tdms': indicating(file_props=[('name', 'x')] + [LAYOUT[0], ('author', 'Alma Automotive'), LAYOUT[2]],
                                          groups=[angle_group()]),
        'no_name.tdms': indicating(file_props=list(LAYOUT), groups=[angle_group()]),
        'fine_resolution.tdms': indicating(groups=[angle_group([('GroupRES', 0.05), ('NCyl', 0)], [])]),
        'many_cylinders.tdms': indicating(groups=[angle_group([('NCyl', 24)], [angle_channel(1, 'P1', 0.0, cycles=1)])]),
        'zero_resolution.tdms': indicating(groups=[angle_group([('GroupRES', 0.0)], [])]),
        'short_channel.tdms': indicating(groups=[angle_group(channels=[
            angle_channel(1, 'P1', 0.0, cycles=3),
            ('P2', [('Name_Ch02', 'P2'), ('Type_Ch02', 'Indicating'), ('TDC_Ch02_deg_', ('f32', -1.2))], 'f64',
             [7.0] * (SAMPLES + 10))])]),
        'polytropic.tdms': indicating(groups=[angle_group(channels=[angle_channel(1, 'P1', 0.0, extra=poly)])]),
        'not_used.tdms': indicating(groups=[angle_group(channels=[
            angle_channel(1, 'P1', 0.0), angle_channel(2, 'Spare', 0.0, 'Not Used')])]),
    }


def main():
    out = sys.argv[1]
    files = {'segments.tdms': segments_file(), 'interleaved.tdms': interleaved_file(),
             'big_endian.tdms': big_endian_file()}
    files.update(indicating_files())
    chunks, xs, ys = small_chunks_file()
    files['chunks.tdms'] = chunks
    files['chunks_x.f64'] = struct.pack('<%dd' % len(xs), *xs)
    files['chunks_y.f64'] = struct.pack('<%dd' % len(ys), *ys)
    for name, data in files.items():
        with open(f'{out}/{name}', 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
