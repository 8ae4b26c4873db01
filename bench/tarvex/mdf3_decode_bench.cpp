/*
 * Measures how fast ReadChannelValues turns 65536 records held in memory into doubles, with and
 * without a linear conversion. Both runs go through Decode, which builds its Fixture before the
 * timed loop, and a memcpy of the same 1 MiB gives the rate to compare with.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "mdf3/blocks.h"
#include "mdf3/conversion.h"

using namespace tarvex::mdf3;

namespace {

constexpr std::uint16_t kRecordSize = 16;
constexpr std::uint32_t kRecords = 1 << 16;

// A data group of one channel group with a 16-bit signed Intel channel at byte 8, bit 3.
struct Fixture {
  Fixture(bool linear) : data(&dg, nullptr), records(std::size_t{kRecordSize} * kRecords) {
    CCGBlock* cg = dg.AddChannelGroup();
    PutLe16(&cg->Bytes()[20], kRecordSize);
    PutLe32(&cg->Bytes()[22], kRecords);
    cn = cg->AddChannel();
    // The start is counted in bits: 8 * 8 + 3 = 67. The 16 bits end at bit 82, so each value spans
    // bytes 8, 9 and 10 and has to be shifted into place.
    PutLe16(&cn->Bytes()[186], 64 + 3);
    PutLe16(&cn->Bytes()[188], 16);
    PutLe16(&cn->Bytes()[190], 1);
    if (linear) {
      auto cc = std::make_unique<CCCBlock>();
      cc->SetType(kConvLinear);
      cc->SetParameter(1, 10);
      cc->SetParameter(2, 0.5);
      cn->SetConversion(std::move(cc));
    }
    // The cast keeps the low eight bits, so byte 37 is 259 - 256 = 3.
    for (std::size_t i = 0; i < records.size(); ++i) records[i] = static_cast<std::uint8_t>(i * 7);
  }
  // Declared before data, which is built from its address; members are initialised in this order.
  // The pointer cn also refers to a channel added under this group.
  CDGBlock dg;
  CDataBlock data;
  CCNBlock* cn = nullptr;
  std::vector<std::uint8_t> records;
};

void Decode(benchmark::State& state, bool linear) {
  Fixture f(linear);
  std::vector<double> values(kRecords);
  for (auto _ : state) {
    f.data.ReadChannelValues(*f.cn, f.records.data(), f.records.size(), values.data(), 0, kRecords, true);
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.records.size()));
}

}  // namespace

static void BM_Mdf3DecodeInt16(benchmark::State& state) { Decode(state, false); }
BENCHMARK(BM_Mdf3DecodeInt16);
static void BM_Mdf3DecodeInt16Linear(benchmark::State& state) { Decode(state, true); }
BENCHMARK(BM_Mdf3DecodeInt16Linear);

// The same bytes copied once, as a yardstick for the decoding rate.
static void BM_Mdf3RecordCopy(benchmark::State& state) {
  std::vector<std::uint8_t> src(std::size_t{kRecordSize} * kRecords, 1), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(src.size()));
}
BENCHMARK(BM_Mdf3RecordCopy);
