// CSV output and input of 4 crank-angle channels x 1000 cycles x 7200 samples (0.1 degree
// on a four-stroke engine), against a bare fprintf loop writing the same text and a plain
// read of the same bytes. The file is made in a temporary folder, or in KORDAL_BENCH_DIR
// and kept there for bench/peers/.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/csv_reader.h"
#include "formats/csv_writer.h"
#include "analysis/lookups.h"
#include "bench/bench_ratios.h"
#include "util/log.h"

namespace {

constexpr uint32_t kChannels = 4, kCycles = 1000, kSamples = 7200;

struct Fixture {
  Fixture() : folder("csv_bench") {
    debug_level = LOG_SILENT;
    path = folder.File("csv_bench.csv");
    file = Create_FileData();
    file->number_of_cycles = kCycles;
    for (uint32_t i = 0; i < kChannels; ++i) {
      const std::string name = "P" + std::to_string(i + 1);
      Add_Channel(file, nullptr, name.c_str(), false);
      const uint32_t start = 7200, resolution = 2, samples = kSamples;
      Set_Channel_Measurement_Tables(file, i, 1, &start, &resolution, &samples);
      file->channels[i].abscissa.type = ABSCISSA_CRANKANGLE;
      Calculate_Abscissa_Lookups(file, i);
      ChannelData& c = file->channels[i];
      c.loaded = 1;
      c.data = static_cast<float*>(malloc(sizeof(float) * kSamples * kCycles));
      for (size_t k = 0; k < size_t{kSamples} * kCycles; ++k)
        c.data[k] = 1.0f + 60.0f * std::exp(-std::pow((static_cast<float>(k % kSamples) - 3600.0f) / 400.0f, 2.0f)) +
                    0.001f * static_cast<float>(k % 977);
    }
  }
  ~Fixture() {
    Release_FileData(file);
    Free_Buffer(&file);
  }
  kordal_bench::BenchFolder folder;
  FileData* file;
  std::string path;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

uint64_t file_size(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return 0;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

void BM_OutputCSV(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    if (!Output_CSV(f.file, f.path.c_str(), nullptr, OUTPUT_CA_RAW, false)) state.SkipWithError("Output_CSV failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size(f.path)));
  state.counters["values"] = benchmark::Counter(
      static_cast<double>(kChannels) * kCycles * kSamples * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutputCSV)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same text with fprintf and nothing else: no quoting, no temporary file, no sync.
void BM_FprintfLoop(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string path = f.path + ".fprintf";
  for (auto _ : state) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    for (uint32_t i = 0; i < kChannels; ++i) {
      fprintf(out, "Channel %s\r\n\r\n", f.file->channels[i].name);
      for (uint32_t c = 1; c <= kCycles; ++c) fprintf(out, ",%u", c);
      fprintf(out, "\r\n");
      for (uint32_t s = 0; s < kSamples; ++s) {
        fprintf(out, "%f", Get_Channel_Theta(f.file, s, i));
        for (uint32_t c = 0; c < kCycles; ++c) fprintf(out, ",%f", Get_Channel_Sample(f.file, c, s, i));
        fprintf(out, "\r\n");
      }
      fprintf(out, "\r\n");
    }
    std::fclose(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size(path)));
  state.counters["values"] = benchmark::Counter(
      static_cast<double>(kChannels) * kCycles * kSamples * state.iterations(), benchmark::Counter::kIsRate);
  std::remove(path.c_str());
}
BENCHMARK(BM_FprintfLoop)->Unit(benchmark::kMillisecond)->Iterations(2);

// Reads every channel's block of the written file back (layout 2, one column per cycle).
void BM_InputCSV(benchmark::State& state) {
  Fixture& f = fixture();
  if (file_size(f.path) == 0) Output_CSV(f.file, f.path.c_str(), nullptr, OUTPUT_CA_RAW, false);
  std::vector<uint8_t> skip(kMaxCsvColumns, 0);
  skip[0] = 1;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kChannels; ++i) {
      FileData* in = Create_FileData();
      in->file_type = FILE_TYPE_CSV;
      in->number_of_cycles = kCycles;
      in->number_of_channels = 1;
      uint32_t resolution = 10, header_lines = 3 + i * (kSamples + 4);
      float length = 0;
      load_csv_file_header(in, f.path.c_str(), nullptr, &resolution, ABSCISSA_CRANKANGLE, &length, &header_lines,
                           skip.data());
      in->channels[0].selected = 1;
      if (Load_CSV_File(in, resolution, header_lines, 0, 0, skip.data(), 0, 2, 0) != kCycles)
        state.SkipWithError("Load_CSV_File failed");
      Release_FileData(in);
      Free_Buffer(&in);
    }
  }
  // Each channel's read passes over the lines before its block as well.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size(f.path)));
  state.counters["values"] = benchmark::Counter(
      static_cast<double>(kChannels) * kCycles * kSamples * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InputCSV)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same bytes read from the page cache without parsing.
void BM_RawRead(benchmark::State& state) {
  Fixture& f = fixture();
  if (file_size(f.path) == 0) Output_CSV(f.file, f.path.c_str(), nullptr, OUTPUT_CA_RAW, false);
  std::vector<char> buffer(4 << 20);
  for (auto _ : state) {
    std::FILE* in = std::fopen(f.path.c_str(), "rb");
    size_t total = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) total += got;
    std::fclose(in);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size(f.path)));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

// CSV input is held to pandas and numpy, which bench/peers/ times on this benchmark's file;
// here it is set beside a read of the same bytes without parsing, and the output beside
// fprintf writing the same text.
KORDAL_BENCHMARK_MAIN_WITH_RATIOS({"CSV input vs a plain read of the same bytes", "BM_RawRead/iterations:4",
                                   "BM_InputCSV/iterations:2", 0},
                                  {"CSV output vs an fprintf loop writing the same text", "BM_FprintfLoop/iterations:2",
                                   "BM_OutputCSV/iterations:2", 0})
