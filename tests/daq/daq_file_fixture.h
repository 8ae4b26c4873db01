#pragma once
// Shared set-up of the .daq file tests: a record reset to its defaults in a scratch folder,
// a builder of file bytes by hand (independent of the program's writer), and the fields of
// a saved file as tests/daq/data/daq_layout.py reads them with Python's struct module.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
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
#include "tests/support/build_paths.h"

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

// Bodies of the sections a hand-made file holds, each as the file of `version` stores it;
// the defaults are empty lists and the statistic names of a reset.
struct Sections {
  Bytes can_output, vision, can_input, low_speed;
};

inline constexpr const char* kStatisticNamesOfAReset[11] = {"SUM", "AVG", "MIN", "MAX", "SD",  "COV",
                                                            "LNV", "KUR", "SKW", "RNG", "DIFF"};

// Section 4 after its lists: AK over CAN and the statistic names.
inline Bytes& AppendAKAndNames(Bytes& bytes, uint32_t version, uint8_t ak_flag = 0, uint32_t ak_can_id = 2032,
                               const char* eleventh = "DIFF") {
  if (version >= 83 && version <= 174) bytes.byte(ak_flag);
  if (version >= 83) bytes.u32(ak_can_id);
  for (int i = 0; i < 10; ++i) bytes.fixed(kStatisticNamesOfAReset[i], 6);
  if (version >= 272) bytes.fixed(eleventh, 6);
  return bytes;
}

inline Sections EmptySections(uint32_t version) {
  Sections s;
  s.can_output.count(0, version >= 32);
  s.vision.count(0, version >= 32);
  if (version >= 58) s.can_input.count(0);
  if (version >= 58) s.low_speed.count(0);
  if (version >= 61) s.low_speed.count(0);
  AppendAKAndNames(s.low_speed, version);
  return s;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string MaskText() {
  char mask[16];
  std::snprintf(mask, sizeof mask, "0x%08X", kordal::checksum::kDAQFileMask);
  return mask;
}

// The fields of one file for the Python writer: "version" and the fields that differ from its
// defaults ("@from" and "@trailer" shape the output, see daq_layout.py).
using Fields = std::map<std::string, std::string>;

// Files the Python writer makes from the tables, one per block, in one run; an empty vector
// when Python fails (the reason goes to the test's output).
inline std::vector<std::vector<uint8_t>> PythonWrite(const std::vector<Fields>& blocks) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kordal_daq_write_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::filesystem::path folder = pattern;
  std::ofstream request(folder / "request.txt", std::ios::binary);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    request << "file=" << (folder / (std::to_string(i) + ".daq")).string() << "\n";
    for (const auto& [name, value] : blocks[i]) request << name << "=" << value << "\n";
  }
  request.close();
  const std::string command = std::string("/usr/bin/python3 ") + KORDAL_SOURCE_DIR + "/tests/daq/data/daq_layout.py " +
                              MaskText() + " --write '" + (folder / "request.txt").string() + "' 2>&1";
  std::vector<std::vector<uint8_t>> files;
  if (std::system(command.c_str()) == 0)
    for (std::size_t i = 0; i < blocks.size(); ++i)
      files.push_back(ReadBytes((folder / (std::to_string(i) + ".daq")).string()));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return files;
}

// Sections 5 on of a file of `version` at the Python writer's defaults (empty channel lists),
// made once for every version.
inline const std::vector<uint8_t>& Tail(uint32_t version) {
  static const std::vector<std::vector<uint8_t>> tails = [] {
    std::vector<Fields> blocks;
    for (uint32_t v = 0; v <= kordal::daq::kDAQFileVersion; ++v)
      blocks.push_back({{"version", std::to_string(v == 0 ? 1 : v)}, {"@from", "5"}, {"@trailer", "0"}});
    return PythonWrite(blocks);
  }();
  static const std::vector<uint8_t> none;
  return version < tails.size() ? tails[version] : none;
}

// Header and sections of a file of `version`, without its trailer: the first four as given,
// the rest at their defaults.
inline Bytes File(uint32_t version, const Sections& sections) {
  Bytes bytes = Header(version);
  for (const Bytes* section : {&sections.can_output, &sections.vision, &sections.can_input, &sections.low_speed})
    bytes.b.insert(bytes.b.end(), section->b.begin(), section->b.end());
  const std::vector<uint8_t>& tail = Tail(version);
  bytes.b.insert(bytes.b.end(), tail.begin(), tail.end());
  return bytes;
}
inline Bytes File(uint32_t version) { return File(version, EmptySections(version)); }

// The fields of .daq files as the Python reader gives them, one map per file; a map holding
// only "error" says what the reader could not read.
inline std::vector<std::map<std::string, std::string>> PythonFieldsOf(const std::vector<std::string>& paths) {
  std::string command =
      std::string("/usr/bin/python3 ") + KORDAL_SOURCE_DIR + "/tests/daq/data/daq_layout.py " + MaskText();
  for (const std::string& path : paths) command += " '" + path + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {{{"error", "python3 could not be started"}}};
  std::string output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pclose(pipe) != 0) return {{{"error", output}}};
  std::vector<std::map<std::string, std::string>> files;
  if (paths.size() == 1) files.emplace_back();
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const std::size_t equals = line.find('=');
    if (line.rfind("file=", 0) == 0) {
      files.emplace_back();
    } else if (equals != std::string::npos && !files.empty()) {
      files.back()[line.substr(0, equals)] = line.substr(equals + 1);
    }
    start = end + 1;
  }
  return files;
}

inline std::map<std::string, std::string> PythonFields(const std::string& path) { return PythonFieldsOf({path})[0]; }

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
  // The messages of the boxes shown (their first lines); each box names `file` and gives a
  // reason below its message, which fails the test where one does not.
  std::vector<std::string> BoxMessages(const std::string& file = "config.daq") const {
    std::vector<std::string> messages;
    for (const std::string& box : capture_.Boxes()) {
      const std::size_t end = box.find('\n');
      messages.push_back(box.substr(0, end));
      const std::string named = "\n\nFile: " + Path(file) + "\n";
      EXPECT_NE(box.find(named), std::string::npos) << box;
      EXPECT_GT(box.size(), box.find(named) + named.size()) << "a reason follows the file: " << box;
    }
    return messages;
  }
  // Writes the bytes to a file and loads it into the record.
  bool Load(const Bytes& bytes, const std::string& name = "config.daq") {
    WriteBytes(Path(name), bytes.b);
    return LoadDAQConfig(&daq(), Path(name), kordal::daq::kDAQFileVersion);
  }

  std::string folder_;
};

}  // namespace daq_test
