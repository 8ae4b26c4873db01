#pragma once
// Reads the blocks of a little-endian AVL I-File straight from its bytes by offset,
// without the library's block records or reader: the writer's output is checked against
// the format itself.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ifile_generator.h"

namespace ifile_test {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T>
T Get(const std::string& b, std::size_t at) {
  T v{};
  if (at + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + at, sizeof(T));
  return v;
}

inline std::string Text(const std::string& b, std::size_t at, std::size_t width) {
  if (at + width > b.size()) return {};
  const std::string field = b.substr(at, width);
  return field.substr(0, field.find('\0'));
}

struct ParsedTable {
  int32_t start, samples, resolution;
  uint32_t data_start;
  int32_t in_use;
};

struct ParsedChannel {
  std::string name, units;
  int32_t tdc_offset;
  int16_t desori, offset_code, kind_code;
  int32_t samples;
  double nulwrt, offset, slope, refwrt;
  float minimum, maximum;
  std::vector<ParsedTable> tables;
};

struct ParsedGroup {
  int16_t datart, fortyp, tables, datfor, zero_window, intake_window;
  std::string absein, zero_level, intake;
  double dltphi, dltzei, angle_1, angle_2;
  uint32_t cycles, diradr, mpladr, aztadr, rztadr;
  int32_t azt_length, zyklng;
  std::vector<ParsedChannel> channels;
  std::vector<int32_t> azt;
  std::vector<int16_t> rzt;
};

struct ParsedFile {
  int16_t header_size, groups, engine_type, strokes, version;
  std::string comment, date, engine;
  double stroke, conrod, bore, compression, desaxi_1, desaxi_2;
  int32_t description;
  uint32_t extensions;
  std::vector<std::string> slot_names;
  std::vector<double> slot_values;
  std::vector<ParsedGroup> group;
  std::vector<Object> objects;  // the generator's object record
};

inline ParsedFile Parse(const std::string& b) {
  ParsedFile f{};
  f.header_size = Get<int16_t>(b, 0);
  f.groups = Get<int16_t>(b, 2);
  f.comment = Text(b, 4, 80);
  f.date = Text(b, 84, 24);
  f.engine = Text(b, 154, 18);
  f.engine_type = Get<int16_t>(b, 172);
  f.strokes = Get<int16_t>(b, 174);
  f.stroke = Get<double>(b, 178);
  f.conrod = Get<double>(b, 186);
  f.bore = Get<double>(b, 194);
  f.compression = Get<double>(b, 202);
  f.desaxi_1 = Get<double>(b, 210);
  f.description = Get<int32_t>(b, 218);
  f.version = Get<int16_t>(b, 226);
  f.desaxi_2 = Get<double>(b, 228);
  f.extensions = Get<uint32_t>(b, 236);
  for (std::size_t i = 0; i < 28; ++i) {
    f.slot_names.push_back(Text(b, 240 + 28 * i, 10));
    f.slot_values.push_back(Get<double>(b, 260 + 28 * i));
  }
  for (int16_t gi = 0; gi < f.groups && gi < 100; ++gi) {
    const std::size_t d = 1024 + 256 * static_cast<std::size_t>(gi);
    ParsedGroup g{};
    g.datart = Get<int16_t>(b, d);
    g.absein = Text(b, d + 4, 10);
    g.dltphi = Get<double>(b, d + 14);
    g.dltzei = Get<double>(b, d + 22);
    const int16_t channels = Get<int16_t>(b, d + 30);
    g.fortyp = Get<int16_t>(b, d + 40);
    g.tables = Get<int16_t>(b, d + 42);
    g.cycles = Get<uint32_t>(b, d + 46);
    g.zyklng = Get<int32_t>(b, d + 58);
    g.datfor = Get<int16_t>(b, d + 70);
    g.diradr = Get<uint32_t>(b, d + 78);
    g.mpladr = Get<uint32_t>(b, d + 86);
    g.aztadr = Get<uint32_t>(b, d + 90);
    g.rztadr = Get<uint32_t>(b, d + 94);
    g.angle_1 = Get<double>(b, d + 106);
    g.angle_2 = Get<double>(b, d + 114);
    g.zero_level = Text(b, d + 138, 10);
    g.intake = Text(b, d + 148, 10);
    g.azt_length = Get<int32_t>(b, d + 168);
    g.zero_window = Get<int16_t>(b, d + 180);
    g.intake_window = Get<int16_t>(b, d + 182);
    for (int16_t ci = 0; ci < channels; ++ci) {
      const std::size_t e = g.diradr + 128 * static_cast<std::size_t>(ci);
      ParsedChannel c{};
      c.name = Text(b, e, 10);
      c.units = Text(b, e + 10, 10);
      c.minimum = Get<float>(b, e + 26);
      c.maximum = Get<float>(b, e + 30);
      c.tdc_offset = Get<int32_t>(b, e + 50);
      c.desori = Get<int16_t>(b, e + 54);
      c.samples = Get<int32_t>(b, e + 56);
      c.offset_code = Get<int16_t>(b, e + 62);
      c.kind_code = Get<int16_t>(b, e + 64);
      c.nulwrt = Get<double>(b, e + 72);
      c.offset = Get<double>(b, e + 80);
      c.slope = Get<double>(b, e + 88);
      c.refwrt = Get<double>(b, e + 120);
      for (int16_t t = 0; t < g.tables; ++t) {
        const std::size_t m = g.mpladr + 20 * (static_cast<std::size_t>(ci) * g.tables + t);
        c.tables.push_back({Get<int32_t>(b, m), Get<int32_t>(b, m + 4), Get<int32_t>(b, m + 8),
                            Get<uint32_t>(b, m + 12), Get<int32_t>(b, m + 16)});
      }
      g.channels.push_back(c);
    }
    for (int32_t i = 0; g.aztadr && i < g.azt_length / 4; ++i) g.azt.push_back(Get<int32_t>(b, g.aztadr + 4 * i));
    for (uint32_t i = 0; g.rztadr && i < g.cycles; ++i) g.rzt.push_back(Get<int16_t>(b, g.rztadr + 2 * i));
    f.group.push_back(g);
  }
  if (f.extensions && f.extensions + 12 <= b.size()) {
    const uint32_t count = Get<uint32_t>(b, f.extensions);
    uint32_t position = Get<uint32_t>(b, f.extensions + 4);
    for (uint32_t i = 0; i < count && i < 100000; ++i) {
      const std::size_t h = f.extensions + position;
      Object o{Get<int32_t>(b, h), {}, {}};
      const uint32_t key_length = Get<uint32_t>(b, h + 4);
      o.key = Text(b, f.extensions + Get<int32_t>(b, h + 8), key_length);
      o.data = b.substr(f.extensions + Get<int32_t>(b, h + 16), Get<uint32_t>(b, h + 12));
      f.objects.push_back(o);
      position = static_cast<uint32_t>(Get<int32_t>(b, h + 20));
    }
  }
  return f;
}

// The value of a counted text at `at` inside object data.
inline std::string CountedText(const std::string& data, std::size_t at) {
  const uint32_t n = Get<uint32_t>(data, at);
  return n == 0 ? std::string() : Text(data, at + 4, n);
}

}  // namespace ifile_test
