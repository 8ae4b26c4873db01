/*
 * Checks that the data blocks reached from a group's data link come out as one continuous byte
 * stream, and that damaged files end that stream early while opening still succeeds. The hand-made
 * cases build a file with Builder: the blocks with the data come first, because a list needs the
 * offsets returned for them, and Dg then takes the resulting data link. Opened saves and opens
 * such a file and holds its stream, and ReadFrom fetches a range that is compared with the
 * expected bytes. Two tests work on the fixture files instead, one intact and one with seeded
 * random damage, where the size of allocations is watched too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"
#include "mdf4_allocation_tracker.h"
#include "mdf4_builder.h"
#include "mdf4_exercise.h"
#include "tests/support/build_paths.h"

namespace {

using namespace tarvex;
using mdf4test::Builder;
using mdf4test::Bytes;

const std::filesystem::path kFixtures = std::filesystem::path(TARVEX_TEST_DATA) / "mdf4";

// A file that cannot be opened gives an empty vector, not an error, so a missing file shows up
// only in the comparison that follows.
Bytes Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Seeks, then shrinks the buffer to the number of bytes Read reports. A read that stops early
// therefore gives a shorter vector, and comparing it checks length and content at once. The
// position must lie before the end, since a seek at or past it goes back to 0 and would return the
// start of the stream.
Bytes ReadFrom(m4DataStream& stream, uint64_t position, uint32_t count) {
  Bytes out(count);
  stream.Seek(position);
  out.resize(stream.Read(count, out.data()));
  return out;
}

// Keeps the file and its stream alive together. Members are destroyed in reverse order, so the
// stream goes before the file it was made from. Tests check ok before touching stream, which stays
// null when the file does not open or gives no stream.
struct Opened {
  MDF4File file;
  std::unique_ptr<m4DataStream> stream;
  bool ok = false;
  Opened(const Builder& b, const std::string& name) : Opened(b.Save(name)) {}
  explicit Opened(const std::filesystem::path& path) {
    if (file.Open(path)) stream = mdf4test::FirstGroupStream(file);
    ok = stream != nullptr;
  }
};

// Returns an empty vector when the list cannot be opened; the minimum count asserted in the
// fixture test turns that into a failure.
std::vector<std::string> FixtureNames() {
  std::ifstream list(kFixtures / "fixtures.txt");
  std::vector<std::string> names;
  for (std::string name; std::getline(list, name);)
    if (!name.empty()) names.push_back(name);
  return names;
}

// Each fixture's stream equals the stream that an independent reassembly of the same file
// gives (written next to it by make_fixtures.py), read whole, in pieces and from random places.
TEST(Mdf4Stream, FixturesEqualTheirIndependentReassembly) {
  auto names = FixtureNames();
  ASSERT_GE(names.size(), 10u);
  // The fixed seed makes a failure repeatable. One generator serves all fixtures, so adding or
  // reordering names changes the ranges tried on the later ones.
  std::mt19937 random(7);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    Bytes expected = Slurp(kFixtures / (name + ".stream"));
    MDF4File file;
    ASSERT_TRUE(file.Open(kFixtures / (name + ".mf4")));
    auto stream = mdf4test::FirstGroupStream(file);
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->GetTotalLength(), expected.size());
    for (uint32_t piece : {1u, 7u, 100u, 4096u}) {
      stream->Seek(0);
      Bytes got;
      // Read may deliver fewer bytes than asked, so only the first n are appended; a return of 0
      // marks the end and stops the loop.
      Bytes buffer(piece);
      while (uint32_t n = stream->Read(piece, buffer.data())) got.insert(got.end(), buffer.begin(), buffer.begin() + n);
      ASSERT_EQ(got, expected) << "pieces of " << piece;
    }
    // An empty stream skips this loop, as the modulo below would divide by zero.
    for (int i = 0; i < 50 && !expected.empty(); ++i) {
      uint64_t at = random() % expected.size();
      uint32_t count = random() % 700;
      // The expected slice is clipped at the end: with 1000 bytes, a start of 900 and a count of
      // 300, it holds the last 100.
      Bytes slice(expected.begin() + at, expected.begin() + std::min<uint64_t>(expected.size(), at + count));
      ASSERT_EQ(ReadFrom(*stream, at, count), slice) << at << " + " << count;
    }
  }
}

TEST(Mdf4Stream, AGroupWithoutDataIsAnEmptyOkStream) {
  Builder b;
  b.Dg(0);
  Opened o(b, "no_data");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.stream->GetTotalLength(), 0u);
  EXPECT_EQ(o.stream->Seek(0), 0u);
  uint8_t byte = 0;
  EXPECT_EQ(o.stream->Read(1, &byte), 0u);
  Builder other;
  other.Dg(other.Block("CN", std::vector<uint64_t>(8, 0), Bytes(72, 0)));
  Opened not_data(other, "link_to_cn");
  ASSERT_TRUE(not_data.ok) << "a block of another kind lists nothing";
  EXPECT_EQ(not_data.stream->GetTotalLength(), 0u);
}

// Only the last header of an equal-length list is read while listing; the other blocks are
// checked when a read reaches them, and one shorter than the equal length stops the read.
TEST(Mdf4Stream, EqualLengthLists) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;
    // total is what listing reports from the equal length and the last header; readable_blocks
    // counts the leading blocks a read can deliver.
    uint64_t equal_length, total;
    size_t readable_blocks;
  };
  // In the second case listing counts 100 for each of the first two blocks plus 100 from the last
  // header, so 300, although the blocks hold 260. The read finds 60 bytes where 100 are due and
  // stops after the first block.
  for (const Case& c : {Case{"equal_length", {1000, 1000, 400}, 1000, 2400, 3},
                        Case{"short_equal_block", {100, 60, 100}, 100, 300, 1}}) {
    Builder b;
    std::vector<uint64_t> blocks;
    Bytes readable;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      Bytes part = mdf4test::Pattern(c.sizes[i], static_cast<uint32_t>(i));
      blocks.push_back(b.Dt(part));
      if (i < c.readable_blocks) readable.insert(readable.end(), part.begin(), part.end());
    }
    b.Dg(b.Dl(blocks, c.equal_length));
    Opened o(b, c.name);
    ASSERT_TRUE(o.ok) << c.name;
    EXPECT_EQ(o.stream->GetTotalLength(), c.total) << c.name;
    const auto& entries = o.stream->GetEntries();
    // Three blocks and the closing entry. The entries are examined before the read below, which is
    // what makes the reader look at the other headers.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].block_id, 0u) << "listed without a header read";
    EXPECT_EQ(entries[1].block_id, 0u);
    EXPECT_EQ(entries[2].block_id, m4id::DT);
    EXPECT_EQ(entries[3].data_length, 0u) << "closing entry";
    EXPECT_EQ(ReadFrom(*o.stream, 0, 3000), readable) << c.name;
  }
}

TEST(Mdf4Stream, ReadCrossesFromADataBlockIntoADZBlock) {
  Bytes dt = mdf4test::Pattern(100, 1), dz = mdf4test::Pattern(300, 2);
  Builder b;
  b.Dg(b.Dl({b.Dt(dt), b.Dz(dz, 1, 6)}));
  Opened o(b, "dt_dz");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.stream->GetTotalLength(), 400u);
  // Starting at 50, the range takes the last 50 bytes of the DT and the first 100 unpacked bytes
  // of the DZ, which leaves the position at 200.
  Bytes expected(dt.begin() + 50, dt.end());
  expected.insert(expected.end(), dz.begin(), dz.begin() + 100);
  EXPECT_EQ(ReadFrom(*o.stream, 50, 150), expected);
  EXPECT_EQ(o.stream->GetPosition(), 200u);
}

TEST(Mdf4Stream, SeekAtOrBeyondTheEndRewinds) {
  Bytes data = mdf4test::Pattern(500);
  Builder b;
  b.Dg(b.Dl({b.Dt(Bytes(data.begin(), data.begin() + 200)), b.Dt(Bytes(data.begin() + 200, data.end()))}));
  Opened o(b, "seek");
  ASSERT_TRUE(o.ok);
  struct Case {
    uint64_t asked, reached;
  };
  // The values sit on the edges: 199 and 200 are the two sides of the block boundary, 499 is the
  // last byte and 500 the first position that rewinds.
  for (Case c : {Case{0, 0}, Case{199, 199}, Case{200, 200}, Case{499, 499}, Case{500, 0}, Case{10000, 0}}) {
    EXPECT_EQ(o.stream->Seek(c.asked), c.reached) << c.asked;
    // Reading one byte shows that the stream really stands where Seek said it does.
    Bytes one(1);
    ASSERT_EQ(o.stream->Read(1, one.data()), 1u);
    EXPECT_EQ(one[0], data[c.reached]) << c.asked;
  }
  EXPECT_EQ(ReadFrom(*o.stream, 490, 100), Bytes(data.end() - 10, data.end())) << "10 bytes before the end";
}

TEST(Mdf4Stream, HLInFrontOfTheListGivesTheSameStream) {
  Bytes first = mdf4test::Pattern(333, 1), second = mdf4test::Pattern(444, 2);
  Builder plain, with_hl;
  plain.Dg(plain.Dl({plain.Dz(first, 0), plain.Dz(second, 1, 4)}));
  with_hl.Dg(with_hl.Hl(with_hl.Dl({with_hl.Dz(first, 0), with_hl.Dz(second, 1, 4)})));
  Opened a(plain, "plain_dl"), b(with_hl, "hl_dl");
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(ReadFrom(*b.stream, 0, 1000), ReadFrom(*a.stream, 0, 1000));
  // Comparing with the source bytes as well keeps two equally wrong streams from passing. The 1000
  // asked for exceed the 333 + 444 = 777 there are.
  EXPECT_EQ(ReadFrom(*b.stream, 0, 1000), Concat({first, second}));
}

TEST(Mdf4Stream, LDListsDataBlocksAndDeliversOnlyTheirBytes) {
  Bytes v0 = mdf4test::Pattern(80, 1), v1 = mdf4test::Pattern(120, 2);
  Builder b;
  uint64_t dv0 = b.Dt(v0, "DV"), dv1 = b.Dt(v1, "DV");
  uint64_t di0 = b.Dt(Bytes(10, 0xFF), "DI");
  // The second invalidation link is 0: that data block has no DI, yet it still gets an entry, with
  // length 0, so both entry lists keep the same index for the same block.
  b.Dg(b.Ld({dv0, dv1}, {di0, 0}));
  Opened o(b, "ld");
  ASSERT_TRUE(o.ok);
  // 80 + 120; the 10 bytes of the DI block are not part of the stream.
  EXPECT_EQ(o.stream->GetTotalLength(), 200u);
  EXPECT_EQ(ReadFrom(*o.stream, 0, 1000), Concat({v0, v1}));
  const auto& invalidation = o.stream->GetInvalidationEntries();
  ASSERT_EQ(invalidation.size(), 3u);
  EXPECT_EQ(invalidation[0].block_id, m4id::DI);
  EXPECT_EQ(invalidation[0].data_length, 10u);
  EXPECT_EQ(invalidation[1].data_length, 0u) << "no invalidation block";

  Builder wrong;
  const uint64_t dt = wrong.Dt(v0, "DT");
  const uint64_t ld = wrong.Ld({dt}, {});
  wrong.Dg(ld);
  Opened refused(wrong, "ld_with_dt");
  ASSERT_TRUE(refused.ok);
  EXPECT_EQ(refused.stream->GetTotalLength(), 0u) << "an LD lists DV, RV or DZ blocks";
  // from is the block that holds the bad link, target the offset that link names.
  EXPECT_EQ(refused.stream->Damage().from, ld);
  EXPECT_EQ(refused.stream->Damage().target, dt);
}

// A damaged chain ends the stream where the damage is: the blocks before it are read, the
// damage is named, nothing more than the file holds is allocated and loops end.
TEST(Mdf4Stream, DamagedChainsKeepTheBlocksBeforeTheDamage) {
  Bytes data = mdf4test::Pattern(64);
  constexpr size_t kToTheEnd = SIZE_MAX;  // a block cut by the end of the file: its bytes there
  // Each build function adds its blocks to the given Builder and returns the offset the group is
  // to link to. The number of blocks says how many copies of data must still be readable.
  struct Case {
    const char* name;
    std::function<uint64_t(Builder&)> build;  // returns the data link
    size_t blocks;                            // of data before the damage
  };
  std::vector<Case> cases = {
      {"dl_next_is_tx",
       [&](Builder& b) {
         return b.Dl({b.Dt(data)}, 0, b.Block("TX", {}, Bytes{'x', 0}));
       },
       1},
      {"dl_loop_to_itself",
       [&](Builder& b) {
         // A block's offset is known only once it has been added, so the loop is closed afterwards
         // by setting link 0, the link to the next list.
         uint64_t dl = b.Dl({b.Dt(data)});
         b.SetLink(dl, 0, dl);
         return dl;
       },
       1},
      {"dl_loop_of_two",
       [&](Builder& b) {
         uint64_t first = b.Dl({b.Dt(data)});
         // Both lists are read once before the chain comes back to the first, hence two blocks of
         // data.
         uint64_t second = b.Dl({b.Dt(data)}, 0, first);
         b.SetLink(first, 0, second);
         return first;
       },
       2},
      {"hl_dl_back_to_hl",
       [&](Builder& b) {
         uint64_t dl = b.Dl({b.Dt(data)});
         uint64_t hl = b.Hl(dl);
         b.SetLink(dl, 0, hl);
         return hl;
       },
       1},
      {"ld_loop",
       [&](Builder& b) {
         uint64_t ld = b.Ld({b.Dt(data, "DV")}, {});
         b.SetLink(ld, 0, ld);
         return ld;
       },
       1},
      {"dl_count_beyond_links",
       [&](Builder& b) {
         // The list states 5 blocks but has links for 2. It is refused as a whole, so not even the
         // two valid blocks count.
         return b.Dl({b.Dt(data), b.Dt(data)}, 0, 0, 5);
       },
       0},
      {"ld_count_beyond_links",
       [&](Builder& b) {
         uint64_t ld = b.Ld({b.Dt(data, "DV")}, {});
         // Skips the 24-byte header, two links (next list and the one data block) and 4 more bytes
         // to reach the count, which then claims 1000 blocks.
         b.Patch<uint32_t>(ld + 24 + 8 * 2 + 4, 1000);
         return ld;
       },
       0},
      {"dl_link_count_beyond_file", [&](Builder& b) { return b.Block("DL", {0}, Bytes(16, 0), -1, 1LL << 40); }, 0},
      {"dl_next_link_count_beyond_file",
       [&](Builder& b) { return b.Dl({b.Dt(data)}, 0, b.Block("DL", {0}, Bytes(16, 0), -1, 1LL << 40)); }, 1},
      {"dl_next_beyond_file", [&](Builder& b) { return b.Dl({b.Dt(data)}, 0, 1 << 30); }, 1},
      {"dl_length_below_header",
       [&](Builder& b) { return b.Dl({b.Dt(data)}, 0, b.Block("DL", {0}, Bytes(16, 0), 16)); }, 1},
      {"dt_length_beyond_file", [&](Builder& b) { return b.Block("DT", {}, data, 1LL << 40); }, kToTheEnd},
      {"listed_dt_beyond_file", [&](Builder& b) { return b.Dl({b.Block("DT", {}, data, 1LL << 40)}); }, kToTheEnd},
      {"listed_dt_link_beyond_file",
       [&](Builder& b) {
         return b.Dl({b.Dt(data), 1 << 30});
       },
       1},
      {"dt_below_header", [&](Builder& b) { return b.Dl({b.Block("DT", {}, data, 8)}); }, 0},
      {"data_block_with_links",
       [&](Builder& b) {
         return b.Dl({b.Block("DT", {0, 0}, data)});
       },
       0},
      {"dl_lists_a_dl", [&](Builder& b) { return b.Dl({b.Dl({b.Dt(data)})}); }, 0},
      {"dz_states_a_huge_length", [&](Builder& b) { return b.Dl({b.Dz(data, 0, 0, 4000000000LL)}); }, 0},
      {"huge_equal_length",
       [&](Builder& b) {
         return b.Dl({b.Dt(data), b.Dt(data)}, 1ULL << 62);
       },
       0},
      {"stream_link_to_a_cn", [&](Builder& b) { return b.Block("CN", std::vector<uint64_t>(8, 0), Bytes(72, 0)); }, 0},
  };
  for (const auto& c : cases) {
    Builder b;
    const uint64_t link = c.build(b);
    b.Dg(link);
    auto path = b.Save(c.name);
    // Created after the file is saved and before it is opened, so the builder's own buffers stay
    // out of the measurement.
    mdf4test::LargestAllocation largest;
    Opened o(path);
    ASSERT_TRUE(o.ok) << c.name;
    EXPECT_TRUE(o.stream->Damage()) << c.name;
    // A nonzero sum means that at least one of the two offsets is given.
    EXPECT_NE(o.stream->Damage().from + o.stream->Damage().target, 0u) << c.name;
    Bytes expected;
    // The test against kToTheEnd must come first; counting up to SIZE_MAX would append data
    // without end.
    for (size_t k = 0; c.blocks != kToTheEnd && k < c.blocks; ++k)
      expected.insert(expected.end(), data.begin(), data.end());
    // A cut block runs on over whatever follows it in the file, such as the DG added after it. Its
    // length is therefore only bounded from below, and just the first 64 bytes are compared.
    if (c.blocks == kToTheEnd) {
      EXPECT_GE(o.stream->GetTotalLength(), data.size()) << c.name;
      EXPECT_EQ(ReadFrom(*o.stream, 0, 64), data) << c.name;
    } else {
      EXPECT_EQ(o.stream->GetTotalLength(), expected.size()) << c.name;
      EXPECT_EQ(ReadFrom(*o.stream, 0, 1000), expected) << c.name;
    }
    // Allows the size of the file plus 4096 bytes, so a buffer sized from a stated length such as
    // 4000000000 would fail here.
    EXPECT_LE(largest.Bytes(), b.bytes.size() + 4096) << c.name;
  }
}

// Blocks of an equal-length list are read only when reached; CheckedLength reads each header
// and ends the data at the first that is missing or short.
TEST(Mdf4Stream, CheckedLengthEndsAtTheFirstMissingBlock) {
  Bytes data = mdf4test::Pattern(100);
  Builder b;
  const uint64_t first = b.Dt(data), short_block = b.Dt(Bytes(60, 1)), last = b.Dt(data);
  // The last block has the full 100 bytes, so listing finds nothing wrong and the short block in
  // the middle stays unnoticed until its header is read.
  const uint64_t dl = b.Dl({first, short_block, last}, 100);
  b.Dg(dl);
  Opened o(b, "checked_length");
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(o.stream->Damage()) << "listing reads the last header only";
  EXPECT_EQ(o.stream->GetTotalLength(), 300u);
  // The second block holds 60 of its 100 bytes, so the data ends after the first. This call also
  // records the damage, which is why Damage is empty before it and set after it.
  EXPECT_EQ(o.stream->CheckedLength(), 100u);
  EXPECT_EQ(o.stream->Damage().from, dl);
  EXPECT_EQ(o.stream->Damage().target, short_block);
}

// Random damage to every fixture: opening and streaming end, never crash, and allocate
// no more than the file holds beyond the reader's fixed buffers.
TEST(Mdf4Stream, RandomlyDamagedFixturesNeverCrashOrHang) {
  // The seed is fixed, but the sequence runs on through all fixtures: a change to the list or the
  // number of rounds gives later fixtures other damage.
  std::mt19937_64 random(2024);
  for (const auto& name : FixtureNames()) {
    Bytes original = Slurp(kFixtures / (name + ".mf4"));
    for (int i = 0; i < 150; ++i) {
      Builder damaged;
      damaged.bytes = original;
      for (int hits = 1 + random() % 4; hits > 0; --hits) {
        uint64_t at = random() % original.size();
        // About one hit in three replaces a whole 8-byte word, rounded down to a multiple of 8: 77
        // becomes 72. Checking at + 8 beforehand keeps the word inside the file.
        if (random() % 3 == 0 && at + 8 <= original.size()) {
          const uint64_t extremes[] = {0, 1, 0xFFFFFFFFULL, 1ULL << 40, ~0ULL, original.size(), 64};
          damaged.Patch(at & ~7ULL, extremes[random() % 7]);
        } else {
          // The mask is 1 to 255, never 0, so each such hit changes its byte.
          damaged.bytes[at] ^= static_cast<uint8_t>(1 + random() % 255);
        }
      }
      auto path = damaged.Save("damaged");
      mdf4test::LargestAllocation largest;
      mdf4test::ExerciseFile(path, 1 << 20);
      // The floor of 131072 bytes applies to files below about 120 bytes; above that the limit
      // grows with the size of the fixture.
      ASSERT_LE(largest.Bytes(), std::max<size_t>(original.size() * 1100, 1 << 17)) << name << " " << i;
    }
  }
}

}  // namespace
