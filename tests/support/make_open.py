#!/usr/bin/env python3
"""Writes Vobix ".open" test archives from the format's tables: a TAR archive holding the XML
description "ArchiveContent1.xml" and one binary data track per channel (little-endian: a
header of size, version 1 and tag, then blocks that start with the sync word 0x55AA55AA).

usage: make_open.py <folder>   writes every archive the tests read into <folder>
"""
import io
import math
import struct
import sys
import tarfile

SYNC = 0x55AA55AA
PA = 1e5  # tracks store pascal; the import shows bar


def header(tag):
    return struct.pack('<II', 8 + len(tag), 1) + tag.encode()


def angle_track(blocks):
    """blocks: (cycle, first angle in radians, value size, [sub-block value lists])."""
    data = header('ANGLE SAMPLE DATA')
    for cycle, angle, size, subs in blocks:
        body = b''
        for values in subs:
            packed = b''.join(struct.pack('<d' if size == 8 else '<H', v) for v in values)
            body += struct.pack('<IB', 1 + len(packed), 0) + packed
        data += struct.pack('<IIIIIBd', SYNC, 21 + len(body), cycle & 0xFFFFFFFF, 0, 0, size, angle) + body
    return data


def mixed_track(blocks):
    """blocks: (cycle, [(angle in radians, level)]) with levels and angles."""
    data = header('DIGITAL DATA')
    for cycle, entries in blocks:
        payload = b''.join(struct.pack('<d', a) for a, _ in entries) + bytes(level for _, level in entries)
        data += struct.pack('<IIIIIB', SYNC, 13 + len(payload), cycle, 0, 0, 3) + payload
    return data


def result_track(records, tag='INDICATION RESULT DATA'):
    return header(tag) + b''.join(struct.pack('<Id', c & 0xFFFFFFFF, v) for c, v in records)


def time_track(blocks, tail=b''):
    """blocks: (cycle, value size, values)."""
    data = header('TIME SAMPLE DATA')
    for cycle, size, values in blocks:
        packed = b''.join(struct.pack('<d' if size == 8 else '<H', v) for v in values)
        data += struct.pack('<IIIIIBH', SYNC, 15 + len(packed), cycle, 0, 0, size, 0) + packed
    return data + tail


def element(name, content):
    return f'<{name}>{content}</{name}>'


def measure(name, value, unit):
    return element(name, element('Value', value) + element('Unit', unit))


def channel(kind, signal, cylinder, track, values, cycles=None, signal_type=None, data_type='ContinousVector',
            sample_type='Double', unit='bar', start=None, interval=None, first=None, adc=None, pegging=None, ident=None):
    parts = [element('DataTrackFileName', track), element('SignalDataType', data_type),
             element('SampleDataType', sample_type), element('SignalName', signal), element('CylinderNumber', cylinder),
             element('UnitDataType', unit), element('ValueDescription', element('NumberOfValues', values))]
    if cycles is not None:
        parts.append(element('NumberOfCycles', cycles))
    if signal_type is not None:
        parts.append(element('SignalType', signal_type))
    if start is not None:
        parts.append(element('StartAngle', element('Value', repr(start))))
    if interval is not None:
        parts.append(element('SampleInterval', element('Value', repr(interval))))
    if first is not None:
        parts.append(element('FirstCycleNumber', first))
    if adc is not None:
        parts.append(element('ADCDescription', element('AdcuToPhuFactor', adc[0]) + element('AdcuToPhuOffset', adc[1])))
    if pegging is not None:
        parts.append(element('PeggingCorrection', element('IndicationResultRef', pegging)))
    if ident is not None:
        parts.append(element('ID', ident))
    return element(kind, ''.join(parts))


def cylinder(number, polytropic=None, offsets=(0.001, 0.0005)):
    parts = [element('CylinderNumber', number), measure('AxiallaryOffset', offsets[0], 'm'),
             measure('CrankshaftOffset', offsets[1], 'm'), measure('DiffToReferenceAngle', 0.1, 'rad'),
             element('CylinderGeometry', measure('Bore', 0.086, 'm') + measure('Stroke', 0.0864, 'm') +
                     measure('PistonRodLength', 0.1455, 'm') + element('CompressionRatio', '16.5'))]
    if polytropic is not None:
        parts.append(element('PolytropicExponent', polytropic))
    return element('Cylinder', ''.join(parts))


def description(channels, engine=None, mipv=3, first=0):
    if engine is None:
        engine = (element('EngineName', 'Prüfstand 4 Zylinder Diesel') + element('EngineStroke', 'Stroke4') +
                  element('EngineType', 'Diesel') + cylinder(1, 1.35) + cylinder(2))
    parts = [element('FileIdentification', element('MeasurementDescription', 'run'))]
    if mipv is not None:
        parts.append(element('MiPV', mipv))
    parts += [element('Engine', engine), element('MeasureData', element('FirstCycleNumber', first) + ''.join(channels))]
    return '<?xml version="1.0" encoding="UTF-8"?>' + element('OpenArchive', ''.join(parts))


def archive(path, xml, tracks):
    with tarfile.open(path, 'w', format=tarfile.GNU_FORMAT) as tar:
        for name, data in [('ArchiveContent1.xml', xml.encode())] + list(tracks.items()):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            tar.addfile(info, io.BytesIO(data))


DEG = math.pi / 180


def pressure(cycle, i):
    return (1.0 + 0.01 * i + cycle) * PA


def main_archive():
    """Channels of every kind on a four-stroke diesel; 7200 samples per revolution."""
    cycles_1 = [(c, -360 * DEG, 8, [[pressure(c, i) for i in range(720)]]) for c in range(3)]
    cycles_2 = [(c, -360 * DEG, 2, [[1000 + i for i in range(720)]]) for c in range(2)]
    channels = [
        channel('AngleData', 'PCYL', 1, 'p1.bin', 2160, 3, 'CylinderPressureSignal', start=-2 * math.pi,
                interval=DEG, pegging='R1', unit='Pa'),
        channel('AngleData', 'PCYL', 2, 'p2.bin', 1440, 2, 'CylinderPressureSignal', sample_type='UInt16',
                adc=(2.0, 1000.0), pegging='nomatch', unit='Pa'),
        channel('IndicationResultData', 'PMI', 1, 'pmi.bin', 3, 3, 'MepResult', data_type='Scalar', ident='R1'),
        channel('TimeData', 'SPEED', 0, 'speed.bin', 6, signal_type='UniversalSignal', unit='_per_s', interval=0.001),
        channel('AngleTimeMixedData', 'IGN', 1, 'ign.bin', 3, 1, 'IgnitionImpulse', data_type='Coordinate', unit='V'),
        channel('AnyData', 'ANY', 1, 'any.bin', 5, 1),
        element('AngleTimeRelationData', element('SignalName', 'REL')),
        channel('TimeData', 'SPEED', 0, 'speed.bin', 6, signal_type='UniversalSignal', unit='_per_s'),
    ]
    # Ignition levels at -360 (index 0, the block's first: not stored), -349.95 and 0.05 degrees.
    ignition = mixed_track([(0, [(-360 * DEG, 1), (-349.95 * DEG, 1), (0.05 * DEG, 2)])])
    tracks = {'p1.bin': angle_track(cycles_1), 'p2.bin': angle_track(cycles_2),
              'pmi.bin': result_track([(0, 5.0), (1, 6.0), (2, 7.0)]),
              'speed.bin': time_track([(0, 8, [1000, 1001, 1002]), (0xFFFFFFFF, 8, [1, 2]), (1, 8, [1003, 1004, 1005])]),
              'ign.bin': ignition}
    return description(channels), tracks


def angle_archive(channel_args, blocks, first=0):
    xml = description([channel('AngleData', 'P', 1, 't.bin', *channel_args, 'CylinderPressureSignal',
                               start=-2 * math.pi, interval=DEG)], first=first)
    return xml, {'t.bin': angle_track(blocks)}


def archives():
    bore_mm = (element('EngineStroke', 'Stroke3') + element('EngineType', 'Rotary') +
               element('Cylinder', element('CylinderNumber', 20) +
                       element('CylinderGeometry', measure('Bore', 86, 'mm'))))
    results = lambda counts: [channel('IndicationResultData', 'R', i, f'r{i}.bin', n, n, 'MepResult', data_type='Scalar')
                              for i, n in enumerate(counts)]
    result_tracks = lambda counts: {f'r{i}.bin': result_track([(c, c) for c in range(n)]) for i, n in enumerate(counts)}
    partial = [(0, -300 * DEG, 8, [[1.0] * 600])] + [(c, -360 * DEG, 8, [[2.0] * 1000]) for c in (1, 2, 3)]
    return {
        'main.open': main_archive(),
        'only_any.open': (description([channel('AnyData', 'A', 1, 'a.bin', 5, 1), channel('AnyData', 'B', 2, 'b.bin', 5, 1)]), {}),
        'bore_mm.open': (description([channel('IndicationResultData', 'R', 1, 'r.bin', 1, 1, data_type='Scalar')],
                                     engine=bore_mm, mipv=None), {'r.bin': result_track([(0, 1.0)])}),
        'partial.open': angle_archive((3600, 4), partial),
        'half.open': angle_archive((2000, 2), [(0, -360 * DEG, 8, [[3.0] * 1000])]),
        'early_cycles.open': angle_archive((200, 2), [(c, -360 * DEG, 8, [[float(c)] * 100]) for c in (3, 4, 5, 6)], first=5),
        'time_truncated.open': (description([channel('TimeData', 'T', 0, 't.bin', 10, interval=1e-4)]),
                                {'t.bin': time_track([(0, 8, [1, 2, 3]), (1, 8, [4, 5])], tail=b'\x00' * 40)}),
        # A results channel whose NumberOfValues is damaged beside a whole one.
        'damaged_count.open': (description([channel('IndicationResultData', 'R', 1, 'r.bin', 3, 3, 'MepResult', data_type='Scalar'),
                                            channel('IndicationResultData', 'Q', 2, 'q.bin', '3x', 3, 'MepResult', data_type='Scalar')]),
                               {'r.bin': result_track([(0, 5.0), (1, 6.0), (2, 7.0)]),
                                'q.bin': result_track([(0, 1.0), (1, 2.0), (2, 3.0)])}),
        # An ADC factor written with a decimal comma, which is no number of the format.
        'damaged_factor.open': (description([channel('AngleData', 'P', 2, 'p.bin', 720, 1, 'CylinderPressureSignal',
                                                     sample_type='UInt16', adc=('2,0', 1000.0), unit='Pa',
                                                     start=-2 * math.pi, interval=DEG)]),
                                {'p.bin': angle_track([(0, -360 * DEG, 2, [[1000 + i for i in range(720)]])])}),
        'result_beyond.open': (description([channel('IndicationResultData', 'R', 1, 'r.bin', 3, 3, 'MepResult', data_type='Scalar')]),
                               {'r.bin': result_track([(0, 5.0), (7, 99.0), (2, 7.0)])}),
        'anysignal.open': (description([channel('IndicationResultData', 'A', 1, 'a.bin', 2, 2, 'AnySignal', data_type='Scalar')]),
                           {'a.bin': result_track([(0, 1.5), (1, 2.5)], 'ANYSIGNAL DATA')}),
        'time_without_interval.open': (description([channel('TimeData', 'T', 0, 't.bin', 3)]),
                                       {'t.bin': time_track([(0, 8, [1, 2, 3])])}),
        'cycle_counts.open': (description(results([100, 50, 1])), result_tracks([100, 50, 1])),
        'one_cycle_first.open': (description(results([1, 100])), result_tracks([1, 100])),
        'bad_description.open': ('<?xml version="1.0"?><OpenArchive><Engine>', {}),
        'odd_names.open': (description([channel('TimeData', 'T', 0, 'x.bin#tar:t.bin', 3, 1, interval=1e-3),
                                        channel('TimeData', 'U', 0, '../t.bin', 3, 1, interval=1e-3)]),
                           {'t.bin': time_track([(0, 8, [1, 2, 3])]), '../t.bin': time_track([(0, 8, [4, 5, 6])])}),
    }


def main():
    out = sys.argv[1]
    for name, (xml, tracks) in archives().items():
        archive(f'{out}/{name}', xml, tracks)
    with open(f'{out}/not_tar.open', 'wb') as f:
        f.write(b'this is not an archive' * 40)


if __name__ == '__main__':
    main()
