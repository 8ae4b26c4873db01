// Channels whose bits reach past their group's record, in MDF 4 and MDF 3: the open leaves
// them out and names them, and the channels beside them keep their values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mdf3_test_writer.h"
#include "mdf4_group_builder.h"
#include "tarvex.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Cn;
using mdf4test::Group;
using mdf4test::Handle;
using mdf4test::OpenWarning;

constexpr int kRecords = 5;

// The group's first channel, a uint8 in byte 0 holding the record number, must keep its values.
void ExpectFirstChannelValues(TvxHandle h) {
  // A failed ASSERT returns from this helper and not from the test, so the caller goes on to its
  // next case.
  ASSERT_NE(TvxLoadSignal(h, 0), nullptr);
  std::vector<double> values(kRecords + 1);
  ASSERT_EQ(TvxGetData(h, 0, 0, kRecords, values.data()), kRecords);
  for (int k = 0; k < kRecords; ++k) EXPECT_EQ(values[k], k);
}

// The second channel, named label in the warning, is left out for why, or kept (why null).
void ExpectLeftOutOrKept(TvxHandle h, const char* what, const std::string& label, const char* why) {
  // label and why are looked for as parts of the warning, so a case may give just "reach past". A
  // kept channel needs an empty warning, so a complaint about anything else fails too. The values
  // are checked either way, since leaving out the second channel must not disturb the first.
  const std::string warning = OpenWarning(h);
  if (why) {
    EXPECT_EQ(TvxGetNSignals(h), 1) << what;
    EXPECT_NE(warning.find(label + ", which is left out, could not be read"), std::string::npos)
        << what << ": " << warning;
    EXPECT_NE(warning.find(why), std::string::npos) << what << ": " << warning;
  } else {
    EXPECT_EQ(TvxGetNSignals(h), 2) << what;
    EXPECT_EQ(warning, "") << what;
  }
  ExpectFirstChannelValues(h);
}

struct Mdf4Case {
  const char* what;
  Cn tested;
  uint8_t id_size;
  const char* why;  // null: the channel fits its record
  // Runs when the group is laid out and patches the finished bytes; it stays empty in cases that
  // need no damage.
  std::function<void(Builder&)> damage = nullptr;
};

// Records of 4 data bytes and 1 invalidation byte; record k holds k in each data byte.
std::string SaveMdf4(const Mdf4Case& c) {
  Builder b;
  Bytes records;
  for (int k = 0; k < kRecords; ++k) {
    // The id byte comes before the data and is not counted in byte offsets: offset 3 is the last
    // data byte with or without it.
    if (c.id_size) records.push_back(1);
    records.insert(records.end(), 4, static_cast<uint8_t>(k));
    records.push_back(0);
  }
  Group(b, c.id_size, 4, 1, kRecords, {Cn{0, 0, 0, 0, 8}, c.tested}, b.Dt(records));
  if (c.damage) c.damage(b);
  return b.Save("record_layout").string();
}

// The second channel, the last CN block laid out before the CG: the one the builder wrote first.
uint64_t SecondChannel(const Builder& b) {
  // Blocks start at multiples of 8 behind the first 64 bytes of the file. The DT block is written
  // earlier than the channels, but its record bytes are 0 to 4 and cannot look like the marker. A
  // result of 0 means that there is no CN block.
  const std::string marker = "##CN";
  for (uint64_t at = 64; at + 4 <= b.bytes.size(); at += 8)
    if (std::memcmp(b.bytes.data() + at, marker.data(), 4) == 0) return at;
  return 0;
}

TEST(TarvexRecordLayout, AnMdf4ChannelPastItsRecordIsLeftOutAndNamed) {
  const uint32_t kInvalid = 1u << 1;
  // A channel covers bits 8 * byte offset + bit offset onward and has to end by bit 31: 3 * 8 + 7
  // = 31 fits, while 3 * 8 + 1 with 8 bits ends at 32. The huge bit count guards the arithmetic,
  // as rounding 0xFFFFFFFF up to bytes in 32 bits would wrap to 0. The virtual channel takes
  // nothing from the record, so its offset 100 does no harm. The 24-bit float lies inside the
  // record and is refused for its size. The last case shortens the block's length field to 128
  // bytes, which cuts off its final fields.
  const std::vector<Mdf4Case> cases = {
      {"uint32 in the last four bytes", {0, 0, 0, 0, 32}, 0, nullptr},
      {"bit 7 of byte 3", {0, 0, 3, 7, 1}, 0, nullptr},
      {"behind a record id", {0, 0, 3, 0, 8}, 1, nullptr},
      {"invalidation bit 7", {0, 0, 1, 0, 8, kInvalid, 7}, 0, nullptr},
      {"a virtual channel", {6, 0, 100, 0, 64}, 0, nullptr},
      {"a counter of 40 bits", {0, 0, 0, 0, 40}, 0, "its bits 0 to 39 reach past the 4 data bytes of a record"},
      {"byte offset at the record's end", {0, 0, 4, 0, 8}, 0, "its bits 32 to 39 reach past"},
      {"bit offset one bit too far", {0, 0, 3, 1, 8}, 0, "its bits 25 to 32 reach past"},
      {"a huge byte offset", {0, 0, 0xFFFFFFF0u, 0, 8}, 0, "reach past the 4 data bytes"},
      {"a huge bit count", {0, 0, 0, 0, 0xFFFFFFFFu}, 0, "reach past the 4 data bytes"},
      {"a float of 16 bits", {0, 4, 0, 0, 16}, 0, nullptr},
      {"a float of 24 bits", {0, 4, 0, 0, 24}, 0, "its bit count 24 is none that a number of its data type has"},
      {"an integer of 65 bits", {0, 0, 0, 0, 65}, 0, "reach past"},
      {"invalidation bit 8",
       {0, 0, 1, 0, 8, kInvalid, 8},
       0,
       "its invalidation bit 8 lies past the 1 invalidation bytes of a record"},
      {"a CN block cut short",
       {0, 0, 1, 0, 8},
       0,
       "is too short for its fields",
       [](Builder& b) { b.Patch<uint64_t>(SecondChannel(b) + 8, 24 + 8 * 8 + 40); }},
  };
  for (const Mdf4Case& c : cases) {
    Handle t;
    // Opening and loading succeed in each case: a channel that does not fit costs that channel,
    // not the file or the group.
    ASSERT_EQ(t.Open(SaveMdf4(c)), 1) << c.what;
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << c.what;
    // The warning counts from 1, so the second channel of group index 0 is "channel 2 of group 1".
    ExpectLeftOutOrKept(t.h, c.what, "channel 2 of group 1", c.why);
  }
}

struct Mdf3Case {
  const char* what;
  // The channel starts at bit first_bit + 8 * byte_offset: 8 and 7 give 64, the first bit past a
  // record of 8 bytes.
  uint16_t first_bit, bits, byte_offset;
  const char* why;
  // Stands last so that the integer cases can leave it out.
  uint16_t data_type = 0;
};

TEST(TarvexRecordLayout, AnMdf3ChannelPastItsRecordIsLeftOutAndNamed) {
  const std::vector<Mdf3Case> cases = {
      {"uint32 in the last four bytes", 32, 32, 0, nullptr},
      {"an additional byte offset within", 8, 8, 3, nullptr},
      {"a counter of 40 bits", 32, 40, 0, "its bits 32 to 71 reach past the 8 bytes of a record"},
      {"a float of 24 bits", 8, 24, 0, "its bit count 24 is none that a number of its data type has", 2},
      {"first bit one too far", 57, 8, 0, "its bits 57 to 64 reach past the 8 bytes of a record"},
      {"the additional byte offset past", 8, 8, 7, "its bits 64 to 71 reach past the 8 bytes of a record"},
  };
  for (const Mdf3Case& c : cases) {
    mdf3test::FileDesc desc;
    mdf3test::GroupDesc g;
    g.channels.resize(2);
    g.channels[0].name = "counter";
    g.channels[1].name = "tested";
    g.channels[1].first_bit = c.first_bit;
    g.channels[1].bits = c.bits;
    g.channels[1].byte_offset = c.byte_offset;
    g.channels[1].data_type = c.data_type;
    g.record_size = 8;
    // With each byte of record k equal to k, the first channel, which keeps the defaults of
    // ChannelDesc, reads the record number that ExpectFirstChannelValues looks for.
    for (int k = 0; k < kRecords; ++k) g.records.push_back(std::vector<uint8_t>(8, static_cast<uint8_t>(k)));
    desc.groups = {g};
    // Declared before t, so the handle is destroyed first, while file still exists.
    mdf3test::TempMdf3File file(mdf3test::WriteMdf3(desc));
    Handle t;
    ASSERT_EQ(t.Open(file.path), 1) << c.what;
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << c.what;
    ExpectLeftOutOrKept(t.h, c.what, "channel \"tested\" of group 1", c.why);
  }
}

}  // namespace
