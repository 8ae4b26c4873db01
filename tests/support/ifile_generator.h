#pragma once
// Writes AVL I-Files for the reader's tests straight from the format's byte layout, by
// offset, in either byte order, without the library's block records: the reader is
// tested against files it did not write itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ifile_test {

// A byte buffer written by offset, numbers in the chosen byte order.
class Bytes {
 public:
  explicit Bytes(bool big_endian) : big_(big_endian) {}
  template <typename T>
  void put(std::size_t at, T value) {
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if (big_) std::reverse(b, b + sizeof(T));
    grow(at + sizeof(T));
    std::memcpy(&data[at], b, sizeof(T));
  }
  template <typename T>
  void append(T value) {
    put(data.size(), value);
  }
  // A fixed-width text field: the text cut at the width, zero bytes after it.
  void text(std::size_t at, const std::string& t, std::size_t width) {
    grow(at + width);
    std::memcpy(&data[at], t.data(), std::min(t.size(), width));
  }
  // A counted text: length with terminator, then the text and its terminator.
  void counted(const std::string& t) {
    append<uint32_t>(t.empty() ? 0 : static_cast<uint32_t>(t.size() + 1));
    if (!t.empty()) data.append(t.c_str(), t.size() + 1);
  }
  void grow(std::size_t size) {
    if (data.size() < size) data.resize(size, '\0');
  }
  bool big() const { return big_; }
  std::string data;

 private:
  bool big_;
};

struct Table {
  int32_t start = 0;
  int32_t samples = 0;
  int32_t resolution = 1;
  int32_t in_use = 1;
};

struct Channel {
  std::string name;
  std::string units = "bar";
  int16_t kind_code = 0;
  int16_t offset_code = 0;
  int16_t desori = 0;
  int32_t tdc_offset = 0;  // samples
  double nulwrt = 0;
  double refwrt = 0;
  double slope = 1;
  double offset = 0;
  int32_t di_samples = -1;      // -1: the tables' sample count
  std::vector<Table> tables;    // up to the group's table count; the rest unused
  std::vector<double> values;   // stored values, cycle after cycle (record length per cycle)
  std::vector<int64_t> stamps;  // timestamped groups: one abscissa value per element
};

struct Group {
  int16_t datart = 1;
  std::string absein = "deg";
  double dltphi = 0.1;
  double dltzei = 0;
  int16_t fortyp = 1;
  int16_t datfor = 4;
  int16_t tables = 5;
  uint32_t cycles = 1;
  int32_t zyklng = 0;
  double angle_1 = -100, angle_2 = -65, polytropic = 1.32;
  std::string zero_level, intake, exhaust;
  int16_t zero_window = 0, intake_window = 0, exhaust_window = 0;
  int16_t azt_type = 1;
  int32_t abscissa_offset_low = 0, abscissa_offset_high = 0;
  std::vector<int32_t> azt;
  std::vector<int16_t> rzt;
  std::vector<Channel> channels;
};

struct Object {
  int32_t type;
  std::string key;
  std::string data;  // in the file's byte order
};

struct Slot {
  std::string name, units;
  double value = 0;
};

struct File {
  bool big_endian = false;
  std::string comment = "generated";
  std::string date = "20190513101530";
  std::string engine = "TESTENG";
  int16_t engine_type = 1, strokes = 0, unit = 0, version = 2308;
  double stroke = 90, conrod = 150, bore = 80, compression = 10.5, desaxi_1 = 0.5, desaxi_2 = -0.25;
  std::vector<Slot> slots;
  std::vector<Group> groups;
  std::vector<Object> objects;
};

// Object data in the file's byte order.
inline Bytes object_data(const File& f) { return Bytes(f.big_endian); }

inline void put_value(Bytes& b, const Group& g, double v, int64_t stamp) {
  const bool timestamped = g.fortyp == 200 || g.fortyp == 201;
  const bool floating = g.fortyp == 1 || g.fortyp == 201;
  if (timestamped) {
    if (g.datfor == 8)
      b.append<int32_t>(static_cast<int32_t>(stamp));
    else
      b.append<int64_t>(stamp);
  }
  const int value_bytes = g.datfor - (timestamped ? (g.datfor == 8 ? 4 : 8) : 0);
  switch (value_bytes) {
    case 2: b.append<int16_t>(static_cast<int16_t>(v)); break;
    case 4:
      if (floating)
        b.append<float>(static_cast<float>(v));
      else
        b.append<int32_t>(static_cast<int32_t>(v));
      break;
    case 8:
      if (floating)
        b.append<double>(v);
      else
        b.append<int64_t>(static_cast<int64_t>(v));
      break;
  }
}

inline int32_t table_samples(const Channel& c) {
  int32_t n = 0;
  for (const Table& t : c.tables)
    if (t.samples >= 1 && t.resolution >= 1 && t.in_use >= 1) n += t.samples;
  return n;
}

// The whole file; `extensions_at` receives the extension block's position.
inline std::string Build(const File& f, uint32_t* extensions_at = nullptr) {
  Bytes b(f.big_endian);
  b.grow(1024);
  b.put<int16_t>(0, 1024);
  b.put<int16_t>(2, static_cast<int16_t>(f.groups.size()));
  b.text(4, f.comment, 80);
  b.text(84, f.date, 24);
  b.text(154, f.engine, 18);
  b.put<int16_t>(172, f.engine_type);
  b.put<int16_t>(174, f.strokes);
  b.put<int16_t>(176, f.unit);
  b.put<double>(178, f.stroke);
  b.put<double>(186, f.conrod);
  b.put<double>(194, f.bore);
  b.put<double>(202, f.compression);
  b.put<double>(210, f.desaxi_1);
  b.put<int16_t>(226, f.version);
  b.put<double>(228, f.desaxi_2);
  for (std::size_t i = 0; i < f.slots.size(); ++i) {
    b.text(240 + 28 * i, f.slots[i].name, 10);
    b.text(250 + 28 * i, f.slots[i].units, 10);
    b.put<double>(260 + 28 * i, f.slots[i].value);
  }
  // Directories and tables first, then the data; addresses patched as they become known.
  std::size_t at = 1024 + 256 * f.groups.size();
  struct Pending {
    std::size_t mt_entry;
    std::size_t group;
    std::size_t channel;
  };
  std::vector<Pending> data_starts;
  for (std::size_t gi = 0; gi < f.groups.size(); ++gi) {
    const Group& g = f.groups[gi];
    const std::size_t d = 1024 + 256 * gi;
    b.put<int16_t>(d + 0, g.datart);
    b.text(d + 4, g.absein, 10);
    b.put<double>(d + 14, g.dltphi);
    b.put<double>(d + 22, g.dltzei);
    b.put<int16_t>(d + 30, static_cast<int16_t>(g.channels.size()));
    b.put<int16_t>(d + 40, g.fortyp);
    b.put<int16_t>(d + 42, g.tables);
    b.put<uint32_t>(d + 46, g.cycles);
    b.put<int32_t>(d + 58, g.zyklng);
    b.put<int16_t>(d + 70, g.datfor);
    b.put<double>(d + 106, g.angle_1);
    b.put<double>(d + 114, g.angle_2);
    b.put<double>(d + 122, g.polytropic);
    b.text(d + 138, g.zero_level, 10);
    b.text(d + 148, g.intake, 10);
    b.text(d + 158, g.exhaust, 10);
    b.put<int32_t>(d + 168, static_cast<int32_t>(g.azt.size() * 4));
    b.put<int16_t>(d + 180, g.zero_window);
    b.put<int16_t>(d + 182, g.intake_window);
    b.put<int16_t>(d + 184, g.exhaust_window);
    b.put<int16_t>(d + 186, g.azt_type);
    b.put<int32_t>(d + 196, g.abscissa_offset_low);
    b.put<int32_t>(d + 200, g.abscissa_offset_high);
    b.put<uint32_t>(d + 78, static_cast<uint32_t>(at));  // diradr
    for (std::size_t ci = 0; ci < g.channels.size(); ++ci, at += 128) {
      const Channel& c = g.channels[ci];
      b.text(at, c.name, 10);
      b.text(at + 10, c.units, 10);
      b.put<int32_t>(at + 50, c.tdc_offset);
      b.put<int16_t>(at + 54, c.desori);
      b.put<int32_t>(at + 56, c.di_samples >= 0 ? c.di_samples : table_samples(c));
      b.put<int16_t>(at + 62, c.offset_code);
      b.put<int16_t>(at + 64, c.kind_code);
      b.put<double>(at + 72, c.nulwrt);
      b.put<double>(at + 80, c.offset);
      b.put<double>(at + 88, c.slope);
      b.put<double>(at + 120, c.refwrt);
    }
    b.put<uint32_t>(d + 86, static_cast<uint32_t>(at));  // mpladr
    for (std::size_t ci = 0; ci < g.channels.size(); ++ci) {
      for (int16_t t = 0; t < g.tables; ++t, at += 20) {
        const Table table =
            t < static_cast<int16_t>(g.channels[ci].tables.size()) ? g.channels[ci].tables[t] : Table{0, 0, 0, 0};
        b.put<int32_t>(at, table.start);
        b.put<int32_t>(at + 4, table.samples);
        b.put<int32_t>(at + 8, table.resolution);
        b.put<int32_t>(at + 16, table.in_use);
        data_starts.push_back({at + 12, gi, ci});
      }
    }
    if (!g.azt.empty()) {
      b.put<uint32_t>(d + 90, static_cast<uint32_t>(at));
      for (int32_t v : g.azt) b.put<int32_t>((at += 4) - 4, v);
    }
    if (!g.rzt.empty()) {
      b.put<uint32_t>(d + 94, static_cast<uint32_t>(at));
      for (int16_t v : g.rzt) b.put<int16_t>((at += 2) - 2, v);
    }
  }
  b.grow(at);
  // Channel data: every channel's values contiguous; each table's data start is the
  // position of its first value in the first cycle.
  for (std::size_t gi = 0; gi < f.groups.size(); ++gi) {
    const Group& g = f.groups[gi];
    for (std::size_t ci = 0; ci < g.channels.size(); ++ci) {
      const Channel& c = g.channels[ci];
      const std::size_t start = b.data.size();
      std::size_t offset = 0;
      // Each table starts where the previous one ends.
      std::size_t table_index = 0;
      for (const Pending& p : data_starts) {
        if (p.group != gi || p.channel != ci) continue;
        b.put<uint32_t>(p.mt_entry, static_cast<uint32_t>(start + offset));
        if (table_index < c.tables.size())
          offset += static_cast<std::size_t>(std::max(c.tables[table_index].samples, 0)) * g.datfor;
        ++table_index;
      }
      for (std::size_t i = 0; i < c.values.size(); ++i)
        put_value(b, g, c.values[i], i < c.stamps.size() ? c.stamps[i] : 0);
    }
  }
  const uint32_t block = static_cast<uint32_t>(b.data.size());
  if (extensions_at) *extensions_at = block;
  if (!f.objects.empty()) {
    b.put<uint32_t>(236, block);
    b.append<uint32_t>(static_cast<uint32_t>(f.objects.size()));
    b.append<uint32_t>(12);
    b.append<uint32_t>(0);
    uint32_t position = 12;
    for (const Object& o : f.objects) {
      const uint32_t key_length = static_cast<uint32_t>(o.key.size() + 1);
      const uint32_t next = position + 24 + key_length + static_cast<uint32_t>(o.data.size());
      b.append<int32_t>(o.type);
      b.append<uint32_t>(key_length);
      b.append<int32_t>(static_cast<int32_t>(position + 24));
      b.append<uint32_t>(static_cast<uint32_t>(o.data.size()));
      b.append<int32_t>(static_cast<int32_t>(position + 24 + key_length));
      b.append<int32_t>(static_cast<int32_t>(next));
      b.data.append(o.key.c_str(), key_length);
      b.data += o.data;
      position = next;
    }
    b.put<uint32_t>(block + 8, position);
  }
  return b.data;
}

}  // namespace ifile_test
