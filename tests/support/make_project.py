#!/usr/bin/env python3
"""Writes project files (.kpj) of old and current versions from the format's tables
(docs/project-files.md, the diagram settings block of plot/diagram_settings.h), for the
reader's tests: one file per version the reader converts, and one per refusal.

usage: make_project.py <folder>   writes every file the tests read into <folder>
"""
import os
import struct
import sys
import zlib

MASK = 0xC6E2913B


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def i32(v):
    return struct.pack('<i', v)


def byte(v):
    return struct.pack('<B', v)


def string(text):
    units = text.encode('utf-16-le')
    return u32(0) if not text else u32(0x80000000 + len(units) // 2) + units


def counted(text):
    data = text.encode('cp1252')
    return u32(len(data)) + data


def fixed(text):
    return text.encode('cp1252').ljust(4098, b'\0')


def colour(rgb):
    return bytes(rgb)


BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def settings(v, s):
    """The diagram settings block for version v; s holds the colours and a few values."""
    out = b''
    if v >= 9: out += byte(s.get('matlab', 0))
    if v >= 2: out += u32(s.get('plot_type', 0))
    if v >= 91: out += u32(15) + u32(5)
    if v >= 120: out += u32(5)
    if v >= 12: out += u32(s.get('cursor_mode', 0))
    if v >= 85:
        out += struct.pack('<ff', 1.0, 2.0)
    else:
        if v >= 12: out += i32(100)
        if v >= 15: out += i32(200)
    if v >= 15: out += i32(10) + i32(10)
    if v >= 119: out += u32(s.get('legend_style', 0))
    if 43 <= v <= 118: out += byte(s.get('legend_style', 0) & 1)
    if 44 <= v <= 118: out += byte((s.get('legend_style', 0) >> 1) & 1)
    if v >= 69: out += byte(1) + i32(12) + i32(25)
    if v >= 90: out += u32(0)
    if v >= 45: out += u32(s.get('legend_label', 1))
    if v >= 2: out += colour(s['plot_bg'])
    if v >= 24: out += colour(s['window_bg'])
    if v >= 52: out += colour(s['legend']) + colour((255, 255, 0))
    if v >= 118: out += colour(s['legend_bg'])
    if v >= 2: out += colour(s['axis']) + colour((192, 192, 192)) + u32(s.get('grid_style', 100)) + string('Arial')
    if v >= 37: out += i32(0) + i32(400)
    if v >= 41: out += i32(-1)
    if v >= 2: out += colour(s['font'])
    if v >= 3: out += colour((0, 0, 255)) + i32(2) + i32(5) + i32(3)
    if v >= 117: out += u32(1)
    return out


LIGHT = {'plot_bg': WHITE, 'window_bg': WHITE, 'legend': BLACK, 'legend_bg': WHITE, 'axis': BLACK, 'font': BLACK}
DARK = {'plot_bg': BLACK, 'window_bg': BLACK, 'legend': WHITE, 'legend_bg': BLACK, 'axis': WHITE, 'font': WHITE}


def frame(v, k, kind, rect, title, tab, diagram=LIGHT, complement=None, index=None):
    out = u32(k if index is None else index)
    if v >= 32: out += u32(kind)
    out += b''.join(i32(x) for x in rect)
    if v >= 2: out += i32(120) + i32(90)
    out += u32(0)
    out += counted(title) if v < 21 else string(title)
    if v >= 100: out += u32(tab)
    if kind == 1: out += settings(v, diagram) + u32(0)  # an empty plot list
    if kind == 2: out += u32(0)
    return out + u32(~k if complement is None else complement)


def source(v, k, name, display, fmt, uid, index=None):
    out = u32(k if index is None else index)
    if v < 10:
        out += fixed(name) + fixed(display)
    elif v < 20:
        out += counted(name) + counted(display)
    else:
        out += string(name) + string(display)
    return out + u32(fmt) + u32(1) + u32(0x89) + u32(uid) + u32(0)


def header(v, pages, active, frames, counter, dark=0, linked=0, cycle=0, tab=0, page_complement=None,
           frame_complement=None):
    out = b'.KDL'
    if v >= 2: out += u32(v) + u32(~v)
    if v >= 110:
        out += u32(len(pages)) + u32(~len(pages) if page_complement is None else page_complement)
        out += b''.join(string(p) for p in pages) + u32(active)
    out += u32(frames)
    if v >= 114: out += u32(~frames if frame_complement is None else frame_complement) + u32(counter)
    if 1 <= v <= 17: out += i32(1000) + i32(700) + i32(0) + i32(0)
    if v >= 2: out += i32(400) + i32(300)
    if 1 <= v <= 17: out += u32(0)
    if v == 13: out += u32(dark)
    if 14 <= v <= 73: out += byte(dark)
    if v >= 47: out += byte(linked)
    if v >= 120: out += u32(cycle)
    if v >= 99: out += u32(tab)
    return out


def trailer(body, good=True):
    value = (zlib.adler32(body) & 0xFFFFFFFF) ^ MASK
    return body + u32(value if good else value ^ 0x1234)


def versioned(v, sources=(), frames=(), good=True, pages=('Engine', 'Cylinders'), active=1, **fields):
    body = header(v, list(pages), active, len(frames), 7, **fields)
    if v >= 6:
        body += u32(len(sources)) + b''.join(source(v, k, *s) for k, s in enumerate(sources))
    body += b''.join(frames)
    return trailer(body, good)


def legacy_files(folder):
    """Each version the reader converts: two windows, and from version 6 two data sources."""
    sources = [('/data/missing one.dat', 'shown one', 1, 0x11111111), ('/data/missing two.dat', 'two', 1, 0x22222222)]
    for v in (10, 11, 13, 25, 52, 73):
        dark = 1 if v in (13, 73) else 0
        style = DARK if dark else LIGHT
        frames = [frame(v, 0, 1, (300, 200, 10, 20), 'Pressure', 0, style),
                  frame(v, 1, 1, (320, 220, 40, 60), 'Heat release', 0, dict(LIGHT, plot_type=1))]
        write(folder, 'v%d.kpj' % v, versioned(v, sources, frames, dark=dark, linked=1))
    # Version 0: no version words, the frame count straight after the magic; a trailer that
    # does not match, as in every file of that time.
    write(folder, 'v0.kpj', trailer(b'.KDL' + u32(1) + frame(0, 0, 1, (300, 200, 10, 40), 'Old one', 0), False))
    # Version 1: the version word is the frame count, and the trailer matches.
    write(folder, 'v1.kpj', trailer(header(1, [], 0, 1, 1) + frame(1, 0, 1, (300, 200, 10, 40), 'First', 0)))
    # A current file of two pages with a data list and a dyno panel, and a window of an
    # unknown kind.
    frames = [frame(132, 0, 2, (300, 200, 10, 20), 'List', 1), frame(132, 1, 3, (300, 200, 50, 60), 'Dyno', 0),
              frame(132, 2, 9, (200, 100, 70, 80), 'Unknown', 1)]
    write(folder, 'v132.kpj', versioned(132, [], frames, pages=('Engine', 'Cylinders'), active=5, cycle=3, tab=1))
    write(folder, 'v10_bad_trailer.kpj', versioned(10, sources[:1], [], good=False))
    # Before version 13 the dark scheme is told by a diagram's colours; the later light one follows.
    write(folder, 'v10_dark.kpj', versioned(10, [], [frame(10, 0, 1, (300, 200, 10, 20), 'Dark', 0, DARK),
                                                     frame(10, 1, 1, (300, 200, 40, 60), 'Light', 0, LIGHT)]))
    # Grid style 103, never a dash the pens could draw.
    write(folder, 'grid_103.kpj', versioned(132, [], [frame(132, 0, 1, (300, 200, 10, 20), 'Grid', 0,
                                                            dict(LIGHT, grid_style=103))]))


def refusal_files(folder):
    write(folder, 'empty.kpj', b'')
    write(folder, 'short.kpj', b'.KDL' + u32(132) + u32(~132))
    write(folder, 'v133.kpj', versioned(133))
    write(folder, 'v11_bad_trailer.kpj', versioned(11, good=False))
    bad = bytearray(versioned(132))
    bad[8:12] = u32(12345)
    write(folder, 'complement.kpj', trailer(bytes(bad[:-4])))
    write(folder, 'complement_and_trailer.kpj', bytes(bad))
    write(folder, 'magic.kpj', trailer(b'.KDX' + versioned(132)[4:-4]))
    for n in (100, 101):
        write(folder, 'pages_%d.kpj' % n, versioned(132, pages=['P%d' % i for i in range(n)], active=0))
    write(folder, 'page_complement.kpj', versioned(132, page_complement=7))
    for n in (1000, 1001):
        write(folder, 'frames_%d.kpj' % n,
              versioned(132, frames=[frame(132, k, 9, (10, 10, 0, 0), '', 0) for k in range(n)]))
    write(folder, 'frame_complement_count.kpj', versioned(132, frame_complement=3))
    # The header cut after its frame count, the trailer made over what is left.
    write(folder, 'header_items.kpj', trailer(header(132, ['A'], 0, 0, 0)[:-9]))
    write(folder, 'source_index.kpj', source_index_file())
    # A data-source record cut after its names.
    write(folder, 'source_items.kpj', trailer(header(132, ['A'], 0, 0, 0) + u32(1) +
                                              source(132, 0, '/a.dat', 'a', 1, 1)[:-12]))
    write(folder, 'frame_index.kpj', versioned(132, [], [frame(132, 0, 3, (10, 10, 0, 0), 'A', 0, index=4)]))
    write(folder, 'frame_numbering.kpj',
          versioned(132, [], [frame(132, 0, 3, (10, 10, 0, 0), 'A', 0), frame(132, 1, 3, (10, 10, 0, 0), 'B', 0,
                                                                            complement=5)]))


def source_index_file():
    body = header(132, ['A'], 0, 0, 0) + u32(2) + source(132, 0, '/a.dat', 'a', 1, 1) + \
        source(132, 1, '/b.dat', 'b', 1, 2, index=3)
    return trailer(body)


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    legacy_files(folder)
    refusal_files(folder)


if __name__ == '__main__':
    main()
