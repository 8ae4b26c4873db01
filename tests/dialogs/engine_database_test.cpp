// The engine database's block and list, against blocks laid out byte by byte here, and the
// firing-order choices.
#include "dialogs/engine/engine_database.h"

#include <gtest/gtest.h>
#include <wx/propgrid/property.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/engine/firing_order_choices.h"

namespace {

// Little-endian block bytes, built without the database's writer.
struct Bytes {
  std::string data;
  Bytes& Word(uint32_t value) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(value >> (8 * i)));
    return *this;
  }
  Bytes& Float(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Word(bits);
  }
  Bytes& Text(const std::string& text) {
    Word(static_cast<uint32_t>(text.size()));
    data += text;
    return *this;
  }
};

// A record of `cylinders` stored cylinders (pin offsets 0.5, 1.5, ...) and `points` table points.
Bytes& Record(Bytes& out, uint32_t version, const std::string& name, uint32_t cylinders, uint32_t strokes,
              uint32_t points = 0) {
  out.Text(name).Float(86.0f).Float(92.0f).Float(145.0f).Word(cylinders);
  for (uint32_t i = 0; i < cylinders; ++i) out.Float(0.5f + float(i));
  out.Word(4).Float(10.5f).Word(strokes).Word(3).Float(-140.0f).Float(140.0f);
  if (version >= 3) out.Float(340.0f).Float(-350.0f);
  out.Word(4).Float(0.25f).Float(1.3f);
  if (version < 2) return out;
  out.Word(points);
  for (uint32_t i = 0; i < points; ++i) out.Float(-180.0f + 10.0f * float(i));
  for (uint32_t i = 0; i < points; ++i) out.Float(50000.0f + float(i));
  return out;
}

class TempFile {
 public:
  explicit TempFile(const std::string& bytes = {}) : file_(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::rewind(file_);
  }
  ~TempFile() { std::fclose(file_); }
  FILE* get() const { return file_; }
  std::string Contents() const {
    std::rewind(file_);
    std::string bytes;
    for (int c; (c = std::fgetc(file_)) != EOF;) bytes.push_back(static_cast<char>(c));
    return bytes;
  }

 private:
  FILE* file_;
};

bool Read(EngineDatabase* database, const std::string& bytes, uint32_t version) {
  TempFile file(bytes);
  return database->ReadEngines(file.get(), version);
}

EngineRecord Named(const char* name) {
  EngineRecord record;
  std::snprintf(record.data().name, sizeof record.data().name, "%s", name);
  return record;
}

std::string Name(const EngineDatabase& database, uint32_t position) {
  EngineRecord record;
  return database.GetEngine(&record.data(), position) ? record.data().name : "?";
}

TEST(EngineDatabase, NamesUpTo17CharactersRoundTripLongerOnesAreCut) {
  EngineDatabase written;
  for (const char* name : {"", "V8", "abcdefghijklmnopq"}) written.AddEngine(&Named(name).data());
  EngineRecord eighteen = Named("");
  std::memcpy(eighteen.data().name, "abcdefghijklmnopqr", 18);  // no terminator: all 18 bytes used
  EXPECT_EQ(written.AddEngine(&eighteen.data()), 3);
  TempFile file;
  ASSERT_TRUE(written.WriteEngines(file.get(), 3));
  const std::string bytes = file.Contents();
  EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0'));  // the empty name is a zero length

  EngineDatabase read;
  ASSERT_TRUE(Read(&read, bytes, 3));
  ASSERT_EQ(read.GetCount(), 4u);
  EXPECT_EQ(Name(read, 0), "");
  EXPECT_EQ(Name(read, 1), "V8");
  EXPECT_EQ(Name(read, 2), "abcdefghijklmnopq");
  EXPECT_EQ(Name(read, 3), "abcdefghijklmnopq");
}

TEST(EngineDatabase, ReadsEveryFieldOfAHandBuiltBlock) {
  Bytes block;
  block.Word(1);
  Record(block, 3, "Test", 4, 4, 3).Word(kEngineBlockEndMarker);
  EngineDatabase database;
  ASSERT_TRUE(Read(&database, block.data, 3));
  EngineRecord record;
  ASSERT_TRUE(database.GetEngine(&record.data(), 0));
  const EngineData& e = record.data();
  EXPECT_STREQ(e.name, "Test");
  EXPECT_EQ(e.bore, 86.0f);
  EXPECT_EQ(e.stroke, 92.0f);
  EXPECT_EQ(e.conrod_length, 145.0f);
  EXPECT_EQ(e.number_of_cylinders, 4u);
  EXPECT_EQ(e.pin_offset[3], 3.5f);
  EXPECT_EQ(e.pin_offset[4], 0.0f);
  EXPECT_EQ(e.firing_order, 4u);
  EXPECT_EQ(e.compression_ratio, 10.5f);
  EXPECT_EQ(e.number_of_strokes, 4u);
  EXPECT_EQ(e.type, 3u);
  EXPECT_EQ(e.ivc_ca, -140.0f);
  EXPECT_EQ(e.evo_ca, 140.0f);
  EXPECT_EQ(e.ivo_ca, 340.0f);
  EXPECT_EQ(e.evc_ca, -350.0f);
  EXPECT_EQ(e.volume_calculation, 4u);
  EXPECT_EQ(e.tdc_error, 0.25f);
  EXPECT_EQ(e.piston_factor, 1.3f);
  ASSERT_EQ(e.custom_volume.number_of_points, 3u);
  EXPECT_EQ(e.custom_volume.angle[2], -160.0f);
  EXPECT_EQ(e.custom_volume.volume[2], 50002.0f);

  // Written back, the same bytes.
  TempFile file;
  ASSERT_TRUE(database.WriteEngines(file.get(), 3));
  EXPECT_EQ(file.Contents(), block.data);
}

TEST(EngineDatabase, OlderBlocksGetTheValveDefaultsAndNoTable) {
  struct Case {
    uint32_t version, strokes;
    float ivo, evc;
    uint32_t points;
  };
  for (const Case& c : {Case{2, 4, 350.0f, -355.0f, 2}, Case{2, 2, 135.0f, -120.0f, 2}, Case{1, 4, 350.0f, -355.0f, 0},
                        Case{0, 2, 135.0f, -120.0f, 0}}) {
    Bytes block;
    block.Word(1);
    Record(block, c.version, "Old", 2, c.strokes, 2).Word(kEngineBlockEndMarker);
    EngineDatabase database;
    ASSERT_TRUE(Read(&database, block.data, c.version)) << c.version;
    EngineRecord record;
    ASSERT_TRUE(database.GetEngine(&record.data(), 0));
    EXPECT_EQ(record.data().ivo_ca, c.ivo) << c.version;
    EXPECT_EQ(record.data().evc_ca, c.evc) << c.version;
    EXPECT_EQ(record.data().custom_volume.number_of_points, c.points) << c.version;
    EXPECT_EQ(record.data().piston_factor, 1.3f) << c.version;
  }
}

TEST(EngineDatabase, TwentyStoredCylindersReadAsSixteenWithSixteenOffsets) {
  Bytes block;
  block.Word(1).Text("Big").Float(1).Float(2).Float(3).Word(20);
  for (int i = 0; i < 16; ++i) block.Float(float(i));
  // What follows the sixteenth offset is read as the firing order and so on.
  block.Word(38).Float(9).Word(4).Word(1).Float(0).Float(0).Float(0).Float(0).Word(1).Float(0).Float(1.2f).Word(0);
  block.Word(kEngineBlockEndMarker);
  EngineDatabase database;
  ASSERT_TRUE(Read(&database, block.data, 3));
  EngineRecord record;
  ASSERT_TRUE(database.GetEngine(&record.data(), 0));
  EXPECT_EQ(record.data().number_of_cylinders, 16u);
  EXPECT_EQ(record.data().pin_offset[15], 15.0f);
  EXPECT_EQ(record.data().firing_order, 38u);
}

TEST(EngineDatabase, ATableOfLPointsTakesEightLBytes) {
  for (uint32_t points : {0u, 1u, 5u}) {
    Bytes table;
    Record(table, 3, "T", 1, 4, points);
    EngineDatabase source;
    ASSERT_TRUE(Read(&source, Bytes().Word(1).data + table.data + Bytes().Word(kEngineBlockEndMarker).data, 3));
    TempFile file;
    ASSERT_TRUE(source.WriteEngines(file.get(), 3));
    Bytes without;
    Record(without, 3, "T", 1, 4, 0);
    EXPECT_EQ(file.Contents().size(), 8 + without.data.size() + 8 * points) << points;
  }
}

TEST(EngineDatabase, ACountAboveTenThousandIsRefusedAndTheRecordsStay) {
  EngineDatabase database;
  ASSERT_EQ(database.AddEngine(&Named("Kept").data()), 0);
  for (uint32_t count : {10000u, 10001u}) {
    Bytes block;
    block.Word(count);
    for (uint32_t i = 0; i < count; ++i) Record(block, 1, "E", 1, 4);
    block.Word(kEngineBlockEndMarker);
    EngineDatabase scratch;
    const bool read = Read(&scratch, block.data, 1);
    EXPECT_EQ(read, count == 10000u) << count;
    EXPECT_EQ(Read(&database, block.data, 1), read) << count;
  }
  EXPECT_EQ(database.GetCount(), 10000u);  // taken from the 10000 block, kept at the refusal

  // The list never grows past what a block can carry.
  EXPECT_EQ(database.AddEngine(&Named("One too many").data()), -1);
  EXPECT_EQ(database.GetCount(), 10000u);
}

TEST(EngineDatabase, ABlockCutAtAnyByteIsRefusedAndChangesNothing) {
  Bytes block;
  block.Word(2);
  Record(block, 3, "First", 4, 4, 2);
  Record(block, 3, "Second", 6, 2, 1).Word(kEngineBlockEndMarker);
  EngineDatabase database;
  database.AddEngine(&Named("Held").data());
  for (std::size_t length = 0; length < block.data.size(); ++length) {
    ASSERT_FALSE(Read(&database, block.data.substr(0, length), 3)) << length;
    ASSERT_EQ(database.GetCount(), 1u);
  }
  // A count or length the rest of the file cannot hold is refused before anything is allocated.
  for (uint32_t huge : {10000u, 0xFFFFFFFFu}) {
    Bytes table;
    table.Word(1);
    Record(table, 3, "T", 1, 4, 0);
    table.data.resize(table.data.size() - 4);
    table.Word(huge).Word(kEngineBlockEndMarker);
    EXPECT_FALSE(Read(&database, table.data, 3));
    EXPECT_FALSE(Read(&database, Bytes().Word(huge).data, 3));
  }
  Bytes wrong_marker;
  wrong_marker.Word(0).Word(kEngineBlockEndMarker + 1);
  EXPECT_FALSE(Read(&database, wrong_marker.data, 3));
  EXPECT_EQ(Name(database, 0), "Held");
  EXPECT_TRUE(Read(&database, block.data, 3));
  EXPECT_EQ(Name(database, 1), "Second");
}

TEST(EngineDatabase, LoadTakesEnginesFilesUpToTheHighestVersion) {
  const std::string path = ::testing::TempDir() + "engines_" + std::to_string(::getpid()) + ".db";
  for (uint32_t version = 0; version <= 4; ++version) {
    Bytes file;
    file.data = "KDED";
    file.Word(version).Word(1);
    Record(file, version, "A", 1, 4).Word(kEngineBlockEndMarker);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data.data(), 1, file.data.size(), out);
    std::fclose(out);
    EngineDatabase database;
    EXPECT_EQ(database.Load(path, 3), version <= 3) << version;
    EXPECT_EQ(database.file_name, path);
  }
  std::remove(path.c_str());
  EngineDatabase database;
  EXPECT_FALSE(database.Load("", 3));
  EXPECT_FALSE(database.Load(path, 3));
}

TEST(EngineDatabase, ListOperations) {
  EngineDatabase database;
  wxPGChoices choices;
  database.FillChoices(&choices);
  EXPECT_EQ(choices.GetCount(), 0u);
  database.FillChoices(nullptr);
  EXPECT_FALSE(database.DeleteEngine(0));

  EngineRecord with_table = Named("B");
  CustomVolume& table = with_table.data().custom_volume;
  table.angle = static_cast<float*>(std::malloc(2 * sizeof(float)));
  table.volume = static_cast<float*>(std::malloc(2 * sizeof(float)));
  table.angle[0] = -10.0f, table.angle[1] = 10.0f, table.volume[0] = 1.0f, table.volume[1] = 2.0f;
  table.number_of_points = 2;
  EXPECT_EQ(database.AddEngine(&Named("A").data()), 0);
  EXPECT_EQ(database.AddEngine(&with_table.data()), 1);
  EXPECT_EQ(database.AddEngine(&Named("C").data()), 2);
  EXPECT_EQ(database.AddEngine(nullptr), -1);
  database.FillChoices(&choices);
  ASSERT_EQ(choices.GetCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(choices.GetLabel(i), wxString(char('A' + i))) << i;
    EXPECT_EQ(choices.GetValue(i), int(i)) << i;
  }

  EngineRecord copy;
  ASSERT_TRUE(database.GetEngine(&copy.data(), 1));
  ASSERT_EQ(copy.data().custom_volume.number_of_points, 2u);
  EXPECT_NE(copy.data().custom_volume.angle, with_table.data().custom_volume.angle);  // its own table
  EXPECT_EQ(copy.data().custom_volume.volume[1], 2.0f);
  EXPECT_FALSE(database.GetEngine(&copy.data(), 3));
  EXPECT_FALSE(database.GetEngine(nullptr, 0));

  EXPECT_TRUE(database.ReplaceEngine(&Named("Z").data(), 0));
  EXPECT_FALSE(database.ReplaceEngine(&Named("Y").data(), 3));
  EXPECT_EQ(Name(database, 0), "Z");

  EXPECT_FALSE(database.DeleteEngine(3));
  EXPECT_TRUE(database.DeleteEngine(1));
  EXPECT_EQ(Name(database, 1), "C");
  EXPECT_TRUE(database.DeleteEngine(0));
  EXPECT_TRUE(database.DeleteEngine(0));
  EXPECT_EQ(database.GetCount(), 0u);
}

TEST(EngineDatabase, AppendingKeepsTheFirstRecordOfAName) {
  EngineDatabase first, second;
  EngineRecord b = Named("B");
  b.data().bore = 1.0f;
  first.AddEngine(&Named("A").data());
  first.AddEngine(&b.data());
  second.AddEngine(&Named("B").data());
  second.AddEngine(&Named("C").data());
  first.AppendNewNames(&second);
  ASSERT_EQ(first.GetCount(), 3u);
  EXPECT_EQ(Name(first, 2), "C");
  EngineRecord kept;
  ASSERT_TRUE(first.GetEngine(&kept.data(), 1));
  EXPECT_EQ(kept.data().bore, 1.0f);
  EXPECT_EQ(second.GetCount(), 0u);
}

std::vector<std::pair<wxString, int>> FiringChoices(uint32_t cylinders) {
  wxPGChoices choices;
  fill_firing_order_choices(&choices, cylinders);
  std::vector<std::pair<wxString, int>> rows;
  for (unsigned i = 0; i < choices.GetCount(); ++i) rows.emplace_back(choices.GetLabel(i), choices.GetValue(i));
  return rows;
}

std::vector<int> Values(uint32_t cylinders) {
  std::vector<int> values;
  for (const auto& row : FiringChoices(cylinders)) values.push_back(row.second);
  return values;
}

TEST(FiringOrderChoices, RowsOfTheCylinderCountWithValueRowPlusOne) {
  EXPECT_EQ(Values(4), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(Values(8), (std::vector<int>{20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 40, 41, 42, 43}));
  EXPECT_EQ(Values(6), (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 45}));
  for (uint32_t none : {0u, 11u, 17u}) EXPECT_TRUE(Values(none).empty()) << none;
  EXPECT_EQ(FiringChoices(4).front().first, "1-3-4-2");
  EXPECT_EQ(FiringChoices(12)[5].first, "1-12-4-9-2-11-6-7-3-10-5-8");
  EXPECT_EQ(FiringChoices(1).front().first, "1");

  wxPGChoices kept;
  kept.Add("Custom", 0);
  fill_firing_order_choices(&kept, 2);
  ASSERT_EQ(kept.GetCount(), 2u);
  EXPECT_EQ(kept.GetLabel(1), "1-2");
  fill_firing_order_choices(nullptr, 4);
}

}  // namespace
