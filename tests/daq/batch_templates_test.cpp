// The batch-template block byte for byte, against the codec alone: the version gates, the
// count's complement, the 8-bit texts' bound and round trips at every layout.
#include "daq/batch_templates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daq/daq_file_io.h"
#include "daq/records.h"
#include "diagram/plot_list.h"

namespace {

using kordal::daq::DAQFileReader;
using kordal::daq::DAQFileWriter;
using kordal::daq::ReadBatchTemplates;
using kordal::daq::WriteBatchTemplates;
using Bytes = std::vector<uint8_t>;

// A set that frees its templates when it goes.
struct OwnedSet {
  // The set holds its templates by raw pointer and the destructor frees them. An OwnedSet must
  // therefore not be copied, or both copies would free the same list; the helpers take the inner
  // set by reference.
  BatchTemplateSet set;
  ~OwnedSet() { FreePlotListSet(&set); }
};

BatchTemplate* AddTemplate(BatchTemplateSet& set, const std::string& name) {
  // Walks the links, not the nodes, so an empty set needs no special case: the new template is
  // stored in whichever link is null. The set owns it, and the returned pointer is only for
  // filling it in.
  BatchTemplate** tail = &set.templates;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = kordal::daq::NewRecord<BatchTemplate>();
  (*tail)->name = name;
  return *tail;
}

PlotAxis& AddItem(BatchTemplate* t, const char* type, const char* channel, const std::string& name, int32_t statistic) {
  PlotData* plot = AppendPlot(&t->plots);
  plot->y_axis = NewPlotAxis();
  plot->statistic = statistic;
  PlotAxis& axis = *plot->y_axis;
  // Copies at most one byte less than the array holds. The last byte is left untouched, so a name
  // of full length relies on the new axis starting out zeroed.
  std::strncpy(axis.analysis_name, type, sizeof axis.analysis_name - 1);
  std::strncpy(axis.channel_name, channel, sizeof axis.channel_name - 1);
  axis.name = name;
  return axis;
}

// Returns the bytes even when writing fails, so a test can check that a refused version also left
// no partial block behind.
Bytes Write(const BatchTemplateSet& set, uint32_t version, bool* ok = nullptr) {
  DAQFileWriter out(version);
  const bool written = WriteBatchTemplates(&set, out);
  if (ok != nullptr) *ok = written;
  return out.bytes();
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kEmptyString = {0, 0, 0, 0};

TEST(BatchTemplateBlock, BytesOfEachVersion) {
  OwnedSet none;
  none.set.text = "";
  none.set.option = 4;
  OwnedSet one;
  AddTemplate(one.set, "T");
  struct Case {
    const char* what;
    const BatchTemplateSet* set;
    uint32_t version;
    bool ok;
    Bytes bytes;
  };
  // The second case comes to 18 bytes: 8 for the count and its complement, 6 for the name "T" and
  // 4 for an item count of 0. Version 192 stops there, because the set's text and option are
  // stored from 193 on. Versions outside the range write nothing, but only the too new one is an
  // error; 191 simply has no such block.
  const Case cases[] = {
      {"no templates, newest", &none.set, 295, true,
       Concat({{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, kEmptyString, {4, 0, 0, 0}})},
      {"one empty template, first layout",
       &one.set,
       192,
       true,
       {0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0x80, 0x54, 0, 0, 0, 0, 0}},
      {"before the block", &one.set, 191, true, {}},
      {"newer than this release", &one.set, 296, false, {}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(Write(*c.set, c.version, &ok), c.bytes) << c.what;
    EXPECT_EQ(ok, c.ok) << c.what;
  }
}

TEST(BatchTemplateBlock, ReadGatesLeaveTheSetReset) {
  // Holds one complete template, so a read that stops at position 0 does so because of the version
  // and not because of bad data.
  const Bytes block = Concat({{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, {1, 0, 0, 0x80, 0x54, 0}, {0, 0, 0, 0}});
  struct Case {
    uint32_t version;
    bool ok;
    std::size_t consumed;
  };
  for (const Case c : {Case{191, true, 0}, Case{296, false, 0}}) {
    OwnedSet read;
    // Fills the set beforehand to show that the reset happens even when no byte is read: no
    // templates, an empty text and the option's default of 2.
    AddTemplate(read.set, "old");
    read.set.text = "old";
    read.set.option = 5;
    DAQFileReader in(block.data(), block.size(), c.version);
    EXPECT_EQ(ReadBatchTemplates(&read.set, in), c.ok) << c.version;
    EXPECT_EQ(in.position(), c.consumed) << c.version;
    EXPECT_EQ(read.set.templates, nullptr) << c.version;
    EXPECT_EQ(read.set.text, "") << c.version;
    EXPECT_EQ(read.set.option, 2u) << c.version;
  }
}

TEST(BatchTemplateBlock, AWrongComplementEndsTheReadAfterTheTwoWords) {
  // A count of 3 would need the complement 0xFFFFFFFC, not 0. The 64 zero bytes behind it make
  // sure that the read does not end merely for lack of data.
  const Bytes block = Concat({{3, 0, 0, 0, 0, 0, 0, 0}, Bytes(64, 0)});
  OwnedSet read;
  DAQFileReader in(block.data(), block.size(), 295);
  EXPECT_FALSE(ReadBatchTemplates(&read.set, in));
  EXPECT_EQ(in.position(), 8u);
  EXPECT_EQ(read.set.templates, nullptr);
}

TEST(BatchTemplateBlock, EmptyTextsAreALengthOfZero) {
  OwnedSet set;
  AddItem(AddTemplate(set.set, ""), "", "", "", -1);
  const Bytes bytes = Write(set.set, 192);
  // count, complement, name, item count, statistic, abscissa type, then the two texts.
  const Bytes texts(bytes.begin() + 24, bytes.begin() + 32);
  EXPECT_EQ(texts, Bytes(8, 0));
  // The first 16 bytes are the count, the complement, the empty name and the item count, four
  // each. The remaining 40 are the single item, whose two texts start 8 bytes in, at offset 24.
  EXPECT_EQ(bytes.size(), 16u + 40u);
}

TEST(BatchTemplateBlock, ALongIdentifierIsCutAndTheStreamStaysInStep) {
  const std::string long_id(70, 'X');
  OwnedSet set;
  AddItem(AddTemplate(set.set, "T"), "", "CYL1", "PMAX", 3);
  Bytes bytes = Write(set.set, 295);
  // Put 70 bytes in place of the empty type identifier (after count, complement, the name
  // "T", the item count, the statistic and the abscissa type).
  const std::size_t at = 8 + 6 + 4 + 8;
  bytes[at] = 70;
  bytes.insert(bytes.begin() + at + 4, long_id.begin(), long_id.end());
  OwnedSet read;
  DAQFileReader in(bytes.data(), bytes.size(), 295);
  ASSERT_TRUE(ReadBatchTemplates(&read.set, in));
  // The reader must step over all 70 bytes although it keeps only 63 and a terminator. If it
  // skipped just what it kept, the channel name would be read out of the leftover characters.
  EXPECT_EQ(in.position(), bytes.size());
  const PlotAxis& axis = *read.set.templates->plots->y_axis;
  EXPECT_EQ(std::string(axis.analysis_name), std::string(63, 'X'));
  EXPECT_STREQ(axis.channel_name, "CYL1");
  EXPECT_EQ(axis.name, "PMAX");
}

TEST(BatchTemplateBlock, RoundTripsKeepEveryStoredField) {
  // Runs from the first layout that has the block to the newest one. 193 is the first that also
  // stores the set's text and option.
  for (uint32_t version : {192u, 193u, 216u, 281u, 295u}) {
    OwnedSet set;
    set.set.text = "Second";
    set.set.option = 5;
    BatchTemplate* first = AddTemplate(set.set, "First");
    // Set only to show that the mark is not stored: every template read back has 0.
    first->selection_mark = 1;
    PlotAxis& a = AddItem(first, "MAX_PRESSURE", "CYL1", "PMAX", -1);
    a.abscissa_kind = 2;
    a.data_source_type = 2;
    a.description = "Peak pressure";
    a.icon = 7;
    // Negative here, as is the first item's statistic, so a loss of sign in either field would
    // show.
    a.magnitude = -2;
    a.units = "bar";
    PlotAxis& b = AddItem(first, "SPEED", "PAR", "Speed", 45);
    b.data_source_type = 4;
    b.units = "1/min";
    AddTemplate(set.set, "Second");
    AddTemplate(set.set, "Third");

    const Bytes bytes = Write(set.set, version);
    OwnedSet read;
    DAQFileReader in(bytes.data(), bytes.size(), version);
    ASSERT_TRUE(ReadBatchTemplates(&read.set, in)) << version;
    EXPECT_EQ(in.position(), bytes.size()) << version;
    std::vector<std::string> names;
    for (const BatchTemplate* t = read.set.templates; t != nullptr; t = t->next) {
      names.push_back(t->name);
      EXPECT_EQ(t->selection_mark, 0) << version;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "Third"})) << version;
    const PlotData* p = read.set.templates->plots;
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->next, nullptr);
    EXPECT_EQ(p->next->next, nullptr);
    for (const PlotData* q = p; q != nullptr; q = q->next) EXPECT_EQ(q->status, STATUS_OK) << version;
    const PlotAxis& ra = *p->y_axis;
    EXPECT_EQ(p->statistic, -1);
    EXPECT_EQ(ra.abscissa_kind, 2u);
    EXPECT_STREQ(ra.analysis_name, "MAX_PRESSURE");
    EXPECT_STREQ(ra.channel_name, "CYL1");
    EXPECT_EQ(ra.data_source_type, 2u);
    EXPECT_EQ(ra.description, "Peak pressure");
    EXPECT_EQ(ra.icon, 7u);
    EXPECT_EQ(ra.magnitude, -2);
    EXPECT_EQ(ra.name, "PMAX");
    EXPECT_EQ(ra.units, "bar");
    const PlotAxis& rb = *p->next->y_axis;
    EXPECT_EQ(p->next->statistic, 45);
    EXPECT_STREQ(rb.channel_name, "PAR");
    EXPECT_EQ(rb.data_source_type, 4u);
    EXPECT_EQ(rb.name, "Speed");
    EXPECT_EQ(rb.units, "1/min");
    // In a 192 file the text "Second" and the option 5 are lost on writing, so the reader's
    // defaults appear in their place.
    EXPECT_EQ(read.set.text, version >= 193 ? "Second" : "") << version;
    EXPECT_EQ(read.set.option, version >= 193 ? 5u : 2u) << version;
  }
}

}  // namespace
