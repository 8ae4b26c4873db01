#pragma once
// Shared set-up of the .daq file tests: a record reset to its defaults in a scratch folder,
// a builder of file bytes by hand (independent of the program's writer), and the fields of
// a saved file as tests/daq/data/daq_layout.py reads them with Python's struct module.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "daq/daq_file.h"
#include "daq/daq_structure.h"
#include "daq_fixture.h"
#include "util/file_checksum.h"

namespace daq_test {

// Little-endian bytes of a hand-made file.
struct Bytes {
  std::vector<uint8_t> b;

  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Bytes& f32(float v) {
    uint32_t raw;
    std::memcpy(&raw, &v, 4);
    return u32(raw);
  }
  Bytes& f64(double v) {
    uint64_t raw;
    std::memcpy(&raw, &v, 8);
    return u32(static_cast<uint32_t>(raw)).u32(static_cast<uint32_t>(raw >> 32));
  }
  Bytes& byte(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& raw(const std::string& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A count and, when asked, its complement.
  Bytes& count(uint32_t v, bool complement = true) {
    u32(v);
    return complement ? u32(~v) : *this;
  }
  // Counted 8-bit text.
  Bytes& counted(const std::string& text) { return u32(static_cast<uint32_t>(text.size())).raw(text); }
  // Fixed 8-bit text of n bytes.
  Bytes& fixed(const std::string& text, std::size_t n) {
    std::string field = text.substr(0, n);
    field.resize(n, '\0');
    return raw(field);
  }
  // A string record in UTF-16 (ASCII text here).
  Bytes& string(const std::string& text) {
    if (text.empty()) return u32(0);
    u32(static_cast<uint32_t>(text.size()) | 0x80000000u);
    for (char c : text) byte(static_cast<uint8_t>(c)).byte(0);
    return *this;
  }
  Bytes& version(uint32_t v) { return u32(v).u32(~v); }
  // The masked checksum of everything so far.
  Bytes& trailer() { return u32(kordal::checksum::adler32(b.data(), b.size()) ^ kordal::checksum::kDAQFileMask); }
};

// The header's CAN settings of a hand-made file of `version`, as the file stores them.
struct BusFields {
  uint32_t vendor, channel, bit_rate;
  float timing;
  uint32_t sjw, flag;
  int32_t param_a, param_b;
  std::string name;
};

inline void AppendBus(Bytes& bytes, uint32_t version, const BusFields& bus, bool extras_only = false) {
  if (!extras_only) bytes.u32(bus.vendor).u32(bus.channel).u32(bus.bit_rate).f32(bus.timing).u32(bus.sjw).u32(bus.flag);
  if (version >= 106) bytes.i32(bus.param_a).i32(bus.param_b);
  if (version >= 219) bytes.string(bus.name);
}

inline constexpr BusFields kOutputBus{2, 3, 250000, 62.5f, 3, 1, 7, -8, "Vector CAN 1"};
inline constexpr BusFields kInputBus{1, 4, 83000, 81.25f, 4, 0, 9, 10, "Kvaser Leaf"};

// Version, complement and header.
inline Bytes Header(uint32_t version, const BusFields& output = kOutputBus, const BusFields& input = kInputBus) {
  Bytes bytes;
  bytes.version(version);
  AppendBus(bytes, version, output);
  if (version >= 83) AppendBus(bytes, version, input);
  return bytes;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fields of a .daq file as the Python reader gives them; "error" holds its complaint.
inline std::map<std::string, std::string> PythonFields(const std::string& path) {
  char mask[16];
  std::snprintf(mask, sizeof mask, "0x%08X", kordal::checksum::kDAQFileMask);
  const std::string command =
      "/usr/bin/python3 " KORDAL_SOURCE_DIR "/tests/daq/data/daq_layout.py '" + path + "' " + mask + " 2>&1";
  std::map<std::string, std::string> fields;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {{"error", "python3 could not be started"}};
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pclose(pipe) != 0) return {{"error", output}};
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return fields;
}

// A float as Python's repr prints it, read back exactly.
inline double PythonFloat(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A reset record and a scratch folder for its files.
class DaqFileTest : public DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "kordal_daq_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    daq().daq_source = FakeSource();
    ResetDAQConfig(&daq(), 0, "");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    DaqTest::TearDown();
  }

  std::string Path(const std::string& name) const { return (std::filesystem::path(folder_) / name).string(); }
  // Writes the bytes to a file and loads it into the record.
  bool Load(const Bytes& bytes, const std::string& name = "config.daq") {
    WriteBytes(Path(name), bytes.b);
    return LoadDAQConfig(&daq(), Path(name), kordal::daq::kDAQFileVersion);
  }

  std::string folder_;
};

}  // namespace daq_test
