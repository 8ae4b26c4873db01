// Every value of every channel read through the exported functions, as a viewer reads a file,
// from files whose metadata lies where different writers put it: each group's texts and
// conversions first and its channels after them, more than a window apart (as the large
// benchmark file has them); all metadata after all data; each channel's blocks strewn between
// the data blocks of a measurement written as it ran. Every value must be right and the
// file's bytes read about once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mdf4/blocks.h"
#include "mdf4/mdf4_file.h"
#include "mdf4_group_builder.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Put;

enum class Layout { kTextsThenChannelsThenData, kMetadataAfterAllData, kMetadataBetweenDataBlocks };

constexpr int kGroups = 4;
constexpr int kChannels = 400;  // int16 beside the float64 master: texts and channels lie over 64 KiB apart
constexpr uint32_t kRecordBytes = 8 + 2 * kChannels;
constexpr uint64_t kRecords = 1300;
constexpr uint64_t kBlockRecords = 50;  // data blocks of 40 KB, larger than a small read
constexpr uint64_t kBlocks = (kRecords + kBlockRecords - 1) / kBlockRecords;

int16_t Raw(int group, int channel, uint64_t record) {
  return static_cast<int16_t>(static_cast<int64_t>((record * (channel + 3) + group * 101) % 30000) - 15000);
}
double Physical(int group, int channel, uint64_t record) { return channel + 0.5 * Raw(group, channel, record); }
double Time(uint64_t record) { return static_cast<double>(record) * 0.001; }

Bytes Records(int group, uint64_t first, uint64_t count) {
  Bytes out;
  for (uint64_t r = first; r < first + count; ++r) {
    Put<double>(out, Time(r));
    for (int c = 0; c < kChannels; ++c) Put<int16_t>(out, Raw(group, c, r));
  }
  return out;
}

// Writes the blocks of each group in the order the layout gives and links them once all
// are placed.
class LayoutWriter {
 public:
  Bytes Write(Layout layout) {
    groups_.assign(kGroups, {});
    if (layout == Layout::kTextsThenChannelsThenData) {
      for (int g = 0; g < kGroups; ++g) {
        for (int c = 0; c <= kChannels; ++c) Texts(g, c);
        for (int c = 0; c <= kChannels; ++c) Channel(g, c);
        Head(g);
        for (uint64_t k = 0; k < kBlocks; ++k) Data(g, k);
        Tail(g);
      }
    } else if (layout == Layout::kMetadataAfterAllData) {
      for (int g = 0; g < kGroups; ++g)
        for (uint64_t k = 0; k < kBlocks; ++k) Data(g, k);
      for (int g = 0; g < kGroups; ++g) {
        Head(g);
        for (int c = 0; c <= kChannels; ++c) Metadata(g, c);
        Tail(g);
      }
    } else {
      for (int g = 0; g < kGroups; ++g) {
        Head(g);
        for (uint64_t k = 0; k < kBlocks; ++k) {
          Data(g, k);
          for (int c = 0; c <= kChannels; ++c)
            if (static_cast<uint64_t>(c) % kBlocks == k) Metadata(g, c);
        }
        Tail(g);
      }
    }
    Link();
    return b_.bytes;
  }

 private:
  struct GroupBlocks {
    std::vector<uint64_t> tx = std::vector<uint64_t>(kChannels + 1), cc = std::vector<uint64_t>(kChannels + 1),
                          cn = std::vector<uint64_t>(kChannels + 1), data;
    uint64_t cg = 0, dl = 0, dg = 0;
  };

  // Channel 0 is the master; channel c is signal c - 1.
  void Texts(int g, int c) {
    char name[32];
    std::snprintf(name, sizeof name, c == 0 ? "time_%d" : "g%d_signal_%03d", g, c - 1);
    Bytes text(name, name + std::strlen(name) + 1);
    text.resize((text.size() + 7) / 8 * 8, 0);
    groups_[g].tx[c] = b_.Block("TX", {}, text);
    if (c > 0) groups_[g].cc[c] = mdf4test::Cc(b_, 1, {static_cast<double>(c - 1), 0.5});
  }
  void Channel(int g, int c) {
    tarvex::m4CNRecord r{};
    r.channel_type = c == 0 ? 2 : 0;
    r.data_type = c == 0 ? 4 : 2;
    r.byte_offset = c == 0 ? 0 : 8 + 2 * (c - 1);
    r.bit_count = c == 0 ? 64 : 16;
    groups_[g].cn[c] = b_.Block("CN", {0, 0, groups_[g].tx[c], 0, groups_[g].cc[c], 0, 0, 0}, mdf4test::RecordBytes(r));
  }
  void Metadata(int g, int c) {
    Texts(g, c);
    Channel(g, c);
  }
  void Head(int g) {
    tarvex::m4CGRecord cg{};
    cg.cycle_count = kRecords;
    cg.data_bytes = kRecordBytes;
    groups_[g].cg = b_.Block("CG", {0, 0, 0, 0, 0, 0}, mdf4test::RecordBytes(cg));
  }
  void Data(int g, uint64_t k) {
    const uint64_t first = k * kBlockRecords;
    groups_[g].data.push_back(b_.Dt(Records(g, first, std::min(kBlockRecords, kRecords - first))));
  }
  void Tail(int g) {
    groups_[g].dl = b_.Dl(groups_[g].data);
    groups_[g].dg = b_.Block("DG", {0, groups_[g].cg, groups_[g].dl, 0}, Bytes(8, 0));
  }
  void Link() {
    for (int g = 0; g < kGroups; ++g) {
      const GroupBlocks& blocks = groups_[g];
      for (int c = 0; c < kChannels; ++c) b_.SetLink(blocks.cn[c], 0, blocks.cn[c + 1]);
      b_.SetLink(blocks.cg, 1, blocks.cn[0]);
      if (g + 1 < kGroups) b_.SetLink(blocks.dg, 0, groups_[g + 1].dg);
    }
    b_.SetLink(b_.hd, 0, groups_[0].dg);
  }

  Builder b_;
  std::vector<GroupBlocks> groups_;
};

// The values of every signal that differ from what was written, after the first few.
int WrongValues(TvxHandle h, std::string& first) {
  int wrong = 0;
  std::vector<double> values(kRecords);
  auto check = [&](double got, double want, int g, int s, uint64_t r) {
    if (got == want) return;
    if (wrong++ == 0)
      first = "group " + std::to_string(g) + " signal " + std::to_string(s) + " record " + std::to_string(r) + ": " +
              std::to_string(got) + " for " + std::to_string(want);
  };
  for (int g = 0; g < TvxGetNGroups(h); ++g) {
    if (TvxLoadGroup(h, g) != 1) return -1;
    for (int s = -1; s < TvxGetNSignals(h); ++s) {
      const char16_t* name = s < 0 ? TvxLoadTimeSignal(h) : TvxLoadSignal(h, s);
      if (!name || TvxGetDataEx(h, s < 0 ? 1 : 0, 0, kRecords - 1, values.data()) != static_cast<int64_t>(kRecords))
        return -1;
      for (uint64_t r = 0; r < kRecords; ++r) check(values[r], s < 0 ? Time(r) : Physical(g, s, r), g, s, r);
    }
  }
  return wrong;
}

class LayoutReads : public testing::TestWithParam<Layout> {};

TEST_P(LayoutReads, EveryValueIsRightAndTheFileIsReadAboutOnce) {
  Builder file;
  file.bytes = LayoutWriter().Write(GetParam());
  const auto path = file.Save("layout_" + std::to_string(static_cast<int>(GetParam())));
  mdf4test::Handle t;
  ASSERT_EQ(t.Open(path.string()), 1);
  ASSERT_EQ(TvxGetNGroups(t.h), kGroups);
  std::string first_wrong;
  EXPECT_EQ(WrongValues(t.h, first_wrong), 0) << first_wrong;
  const auto* mdf = static_cast<const tarvex::MDF4File*>(TvxGetMDF4File(t.h));
  const double passes = static_cast<double>(mdf->GetBytesRead()) / static_cast<double>(file.bytes.size());
  EXPECT_LE(passes, 1.1) << "bytes read over the file's size";
  EXPECT_LE(mdf->GetWindowBytes(), tarvex::FileWindows::kMostHeldBytes);
}

INSTANTIATE_TEST_SUITE_P(Tarvex, LayoutReads,
                         testing::Values(Layout::kTextsThenChannelsThenData, Layout::kMetadataAfterAllData,
                                         Layout::kMetadataBetweenDataBlocks),
                         [](const testing::TestParamInfo<Layout>& info) {
                           switch (info.param) {
                             case Layout::kTextsThenChannelsThenData: return std::string("TextsThenChannelsThenData");
                             case Layout::kMetadataAfterAllData: return std::string("MetadataAfterAllData");
                             default: return std::string("MetadataBetweenDataBlocks");
                           }
                         });

}  // namespace
