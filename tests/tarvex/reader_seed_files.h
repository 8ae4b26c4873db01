// Small MDF 3 and MDF 4 files whose channels carry each kind of conversion, comments, XML
// comments, sample reduction and a virtual master: every reading path starts from one of them.
// The fuzz seeds and the damaged-file tests are made from them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "mdf3_test_writer.h"
#include "mdf4_group_builder.h"

namespace tvxtest {

// The three texts are derived from name, so "linear" also gives "linear long", "linear shown" and
// "linear comment", and each can be told apart when it is read back. first_bit counts from the
// start of the record, and a nullptr conversion leaves the function empty.
inline mdf3test::ChannelDesc Mdf3Channel(const std::string& name, uint16_t first_bit, uint16_t bits, uint16_t type,
                                         std::function<uint32_t(mdf3test::ByteWriter&)> conversion) {
  mdf3test::ChannelDesc c;
  c.name = name;
  c.first_bit = first_bit;
  c.bits = bits;
  c.data_type = type;
  c.conversion = std::move(conversion);
  c.long_name = name + " long";
  c.display_name = name + " shown";
  c.comment = name + " comment";
  return c;
}

// The record has 24 bytes: the time in bits 0 to 63, then the channels side by side up to "float"
// in bits 152 to 183, so byte 23 belongs to no channel. If a channel is added past it, record_size
// and the size of the record vectors below have to grow together. byte_order and record_ids are
// passed on as they are, so one content serves several layouts.
inline std::vector<uint8_t> Mdf3File(uint16_t byte_order, uint16_t record_ids) {
  using mdf3test::ByteWriter;
  mdf3test::FileDesc desc;
  desc.byte_order = byte_order;
  desc.header_comment = "file comment";
  mdf3test::GroupDesc g;
  mdf3test::ChannelDesc time = mdf3test::DoubleTimeChannel();
  time.sampling_rate = 0.01;
  g.channels = {time,
                Mdf3Channel("linear", 64, 16, 0, [](ByteWriter& w) { return w.CcLinear(1.5, 0.25, "V"); }),
                Mdf3Channel("poly", 80, 16, 1,
                            [](ByteWriter& w) {
                              return w.CcParams(6, {1, 2, 3, 4, 5, 6});
                            }),
                Mdf3Channel("table", 96, 8, 0,
                            [](ByteWriter& w) {
                              return w.CcTable(1, {{0, 10}, {100, 20}, {255, 30}});
                            }),
                Mdf3Channel("steps", 104, 8, 0,
                            [](ByteWriter& w) {
                              // The raw values of the 8-bit channels are 0, 37, 74, 111, 148 and
                              // 185, so records 0 to 3 lie below the key 128 and records 4 and 5
                              // above it.
                              return w.CcTable(2, {{0, 1}, {128, 2}});
                            }),
                Mdf3Channel("formula", 112, 16, 0, [](ByteWriter& w) { return w.CcFormula("X*2+sqrt(X)"); }),
                Mdf3Channel("texts", 128, 8, 0,
                            [](ByteWriter& w) {
                              // The texts are written first because the table stores the positions
                              // that Tx returns. Record 0 falls into the range of low, and records
                              // 1 to 5, raw 37 to 185, into that of high.
                              const uint32_t low = w.Tx("low"), high = w.Tx("high"), other = w.Tx("other");
                              return w.CcRangeTable({{0, 10, low}, {11, 200, high}}, other);
                            }),
                Mdf3Channel("exp", 136, 16, 0,
                            [](ByteWriter& w) {
                              return w.CcParams(7, {1, 2, 3, 0, 5, 6, 7});  // the form with P4 = 0
                            }),
                Mdf3Channel("float", 152, 32, 2, nullptr)};
  g.record_size = 24;
  g.record_ids = record_ids;
  g.comment = "group comment";
  for (int r = 0; r < 6; ++r) {
    // The bytes behind the time are equal, so a 16-bit channel reads the same raw number in either
    // byte order: 0x2525, or 9509, in record 1. The factor 37 keeps the last record at 185, within
    // a byte.
    std::vector<uint8_t> record(24, static_cast<uint8_t>(r * 37));
    const double t = r * 0.01;
    std::memcpy(record.data(), &t, 8);
    g.records.push_back(record);
  }
  // Copied once the records are filled, so the second group has the same six records but describes
  // just the time, "linear" and "poly"; bytes 12 to 23 of its records belong to no channel.
  mdf3test::GroupDesc second = g;
  second.channels.resize(3);
  desc.groups = {g, second};
  return mdf3test::WriteMdf3(desc);
}

inline uint64_t Text(mdf4test::Builder& b, const char* id, const std::string& text) {
  mdf4test::Bytes data(text.begin(), text.end());
  // The closing zero is part of the block's data and counts in its length.
  data.push_back(0);
  return b.Block(id, {}, data);
}

// One group: master, channels with linear, rational, table and range conversions, an XML
// comment on the master, and two sample-reduction blocks.
inline std::vector<uint8_t> Mdf4File() {
  using namespace mdf4test;
  Builder b;
  // The fields are channel type, data type, byte offset, bit offset, bit count, flags,
  // invalidation bit and conversion link. The channels fill 8 + 2 + 2 + 1 + 1 + 4 = 18 data bytes,
  // the size given to Group below.
  std::vector<Cn> channels(6);
  channels[0] = {2, 4, 0, 0, 64, 0, 0, 0};
  channels[1] = {0, 0, 8, 0, 16, 0, 0, Cc(b, 1, {10, 0.5})};
  // The parameters make x / 1, a rational conversion that leaves the raw value as it is. The flag
  // makes invalidation bit 0 count for this channel.
  channels[2] = {0, 2, 10, 0, 16, 1u << 1, 0, Cc(b, 2, {0, 1, 0, 0, 0, 1})};
  channels[3] = {0, 0, 12, 0, 8, 0, 0, Cc(b, 4, {0, 1, 255, 100})};
  // Each range is low, high and value, and the last number is the default. The raw values 0 to 7
  // fall into the first range and give 1.
  channels[4] = {0, 0, 13, 0, 8, 0, 0, Cc(b, 6, {0, 10, 1, 11, 255, 2, -1})};
  channels[5] = {0, 4, 14, 0, 32, 0, 0, 0};
  Bytes records;
  for (int r = 0; r < 8; ++r) {
    Put(records, r * 0.001);
    Put<uint16_t>(records, static_cast<uint16_t>(r * 1000));
    Put<int16_t>(records, static_cast<int16_t>(-r));
    records.push_back(static_cast<uint8_t>(r * 30));
    records.push_back(static_cast<uint8_t>(r));
    Put(records, r * 0.5f);
    // Bit 0 is set in the odd records, which makes the value of channels[2] invalid there.
    records.push_back(r % 2 ? 0x01 : 0x00);
  }
  Group(b, 0, 18, 1, 8, channels, b.Dt(records));
  // Relies on the DG being the last block that Group appends: 24 header bytes, 4 links and 8 data
  // bytes, 64 in total. It has to be computed before another block is added. The positions read
  // from here on are offsets, not pointers, and stay right while b.bytes grows.
  const uint64_t dg = b.bytes.size() - (24 + 4 * 8 + 8);
  const uint64_t cg = *reinterpret_cast<const uint64_t*>(b.bytes.data() + dg + 24 + 8);
  const uint64_t master = *reinterpret_cast<const uint64_t*>(b.bytes.data() + cg + 24 + 8);
  b.SetLink(master, 7,
            Text(b, "MD",
                 "<CNcomment xmlns=\"http://www.asam.net/mdf/v4\"><TX>time axis</TX>"
                 "<axis_monotony>STRICT_MON</axis_monotony><raster>0.001</raster></CNcomment>"));
  b.SetLink(b.hd, 5, Text(b, "MD", "<HDcomment><TX>file</TX></HDcomment>"));
  b.SetLink(cg, 2, Text(b, "TX", "acquisition"));
  b.SetLink(cg, 5, Text(b, "TX", "group comment"));
  Bytes reduced;
  // A reduced record is three sub-records of 18 bytes, for mean, minimum and maximum, each laid
  // out like the data bytes of a normal record. Four of them make 216 bytes and stand for two of
  // the eight records each.
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 3; ++k) {
      Put(reduced, r * 0.002 + k * 0.0005);
      Put<uint16_t>(reduced, static_cast<uint16_t>(r * 2000 + k));
      Put<int16_t>(reduced, static_cast<int16_t>(-r));
      reduced.push_back(static_cast<uint8_t>(r));
      reduced.push_back(static_cast<uint8_t>(k));
      Put(reduced, r * 1.0f);
    }
  tarvex::m4SRRecord sr{};
  sr.cycle_count = 4;
  sr.interval = 0.002;
  sr.sync_type = 1;
  const uint64_t sr0 = b.Block("SR", {0, b.Block("RD", {}, reduced)}, RecordBytes(sr));
  b.SetLink(cg, 4, sr0);
  return b.bytes;
}

// A virtual master (time from the record index through its conversion) and one signal.
inline std::vector<uint8_t> Mdf4VirtualMaster() {
  using namespace mdf4test;
  Builder b;
  std::vector<Cn> channels(2);
  // This channel takes no bits from the record, which is just the signal's 2 bytes. The time is
  // 0.5 + 0.01 times the record index, 0.59 for record 9.
  channels[0] = {3, 0, 0, 0, 0, 0, 0, Cc(b, 1, {0.5, 0.01})};
  channels[1] = {0, 0, 0, 0, 16, 0, 0, 0};
  Bytes records;
  for (int r = 0; r < 10; ++r) Put<uint16_t>(records, static_cast<uint16_t>(r * 3));
  Group(b, 0, 2, 0, 10, channels, b.Dt(records));
  return b.bytes;
}

// A time and one signal with a linear conversion, 60 records in three DT blocks behind the DL
// that lists them.
inline std::vector<uint8_t> Mdf4Listed() {
  using namespace mdf4test;
  Builder b;
  // The data link stays 0 here and is set at the end, when the DL exists.
  Group(b, 0, 10, 0, 60, {{2, 4, 0, 0, 64}, {0, 2, 8, 0, 16, 0, 0, Cc(b, 1, {-5, 0.25})}}, 0);
  const uint64_t dg = *reinterpret_cast<const uint64_t*>(b.bytes.data() + b.hd + 24);
  // The three slots are filled in the loop. Slot n is link n + 1, because link 0 names the next
  // DL; block 1 gets records 20 to 39, 200 bytes.
  const uint64_t dl = b.Dl({0, 0, 0});
  for (int block = 0; block < 3; ++block) {
    Bytes records;
    for (int r = 20 * block; r < 20 * (block + 1); ++r) {
      Put(records, r * 0.01);
      Put<int16_t>(records, static_cast<int16_t>(r * 7 - 100));
    }
    b.SetLink(dl, static_cast<uint32_t>(block + 1), b.Dt(records));
  }
  b.SetLink(dg, 2, dl);
  return b.bytes;
}

}  // namespace tvxtest
