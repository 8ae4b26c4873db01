// Writes generated I-Files into a folder as the fuzzer's seed corpus.
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ifile_generator.h"

namespace {

// The zero level names the group's only channel, so the two strings have to change together.
ifile_test::Group crank_angle(int16_t fortyp, int16_t datfor) {
  ifile_test::Group g;
  g.dltphi = 4;
  g.dltzei = 0.001;
  g.fortyp = fortyp;
  g.datfor = datfor;
  g.cycles = 2;
  g.rzt = {20000, 20000};
  g.azt = {0, 40000};
  ifile_test::Channel c;
  c.name = "PCYL1";
  c.kind_code = 1;
  c.offset_code = 4;
  c.tables = {{-90, 45, 2, 1}, {0, 90, 1, 1}};
  // The two tables hold 45 and 90 values, 135 a cycle, and the group has 2 cycles: 270 values in
  // all. A change to the tables or the cycles has to be carried over here.
  c.values.assign(135 * 2, 7.0);
  g.zero_level = "PCYL1";
  g.zero_window = 2;
  g.channels = {c};
  return g;
}

// A datart of 2 gives an axis in ms with steps of 0.01; any other value gives one in cycles with
// steps of 1.
ifile_test::Group time_or_results(int16_t datart, int16_t fortyp, int16_t datfor) {
  ifile_test::Group g;
  g.datart = datart;
  g.absein = datart == 2 ? "ms" : "cycle";
  g.dltphi = datart == 2 ? 0.01 : 1;
  g.dltzei = g.dltphi;
  g.fortyp = fortyp;
  g.datfor = datfor;
  g.tables = 1;
  ifile_test::Channel c;
  c.name = datart == 2 ? "TIME1" : "IMEP1";
  c.tables = {{1, 16, 1, 1}};
  c.values.assign(16, 3.0);
  // One stamp for each of the 16 values, rising from 0 to 105.
  for (int i = 0; i < 16; ++i) c.stamps.push_back(i * 7);
  g.channels = {c};
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "corpus";
  std::filesystem::create_directories(folder);
  int n = 0;
  // Eight files result: seed0 to seed3 are little-endian, seed4 to seed7 repeat the same four
  // variants big-endian.
  for (bool big : {false, true}) {
    for (int variant = 0; variant < 4; ++variant) {
      ifile_test::File f;
      f.big_endian = big;
      const int16_t fortyp = variant == 0 ? 0 : 1;
      const int16_t datfor = variant == 0 ? 2 : variant == 1 ? 4 : 8;
      // The last group always has fortyp 1, so variant 0, whose datfor is 2, gives it 4 instead.
      f.groups = {crank_angle(fortyp, datfor), time_or_results(2, variant == 3 ? 201 : 1, variant == 3 ? 12 : 4),
                  time_or_results(4, 1, datfor == 2 ? 4 : datfor)};
      // Object contents are encoded here, before the file is built, so they need the file's byte
      // order.
      ifile_test::Bytes name(big);
      name.counted("Cylinder pressure one");
      ifile_test::Bytes type(big);
      type.counted("ChannelType");
      type.append<int32_t>(2);
      f.objects = {{5, "PCYL1.LongName", name.data}, {1001, "PCYL1", type.data}};
      f.slots = {{"P1", "bar", 1.5}};
      const std::string bytes = ifile_test::Build(f);
      std::ofstream(folder / ("seed" + std::to_string(n++) + ".ifl"), std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  return 0;
}
