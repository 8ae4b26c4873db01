// Data-file loading: an I-File of 4 crank-angle channels x 1000 cycles x 7200 samples (floats,
// 115 MB) loaded as a new data source without analysis, against the I-File reader alone on the
// same file (its header and every channel); the loader must stay within 10 % of the reader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/filedata.h"
#include "bench/bench_ratios.h"
#include "bench/fresh_read.h"
#include "diagram/data_source.h"
#include "formats/ifile_reader.h"
#include "project/data_file_loader.h"
#include "project/data_sources.h"
#include "tests/support/ifile_generator.h"
#include "util/log.h"

namespace {

constexpr uint32_t kChannels = 4;
constexpr uint32_t kCycles = 1000;
constexpr int32_t kSamples = 7200;  // 0.1 degree over a four-stroke cycle

const std::string& BenchFile() {
  static kordal_bench::BenchFolder folder("kordal_data_file_bench");
  static const std::string path = [] {
    ifile_test::Group g;
    g.dltphi = 0.1;
    g.dltzei = 0.001;
    g.fortyp = 1;
    g.datfor = 4;
    g.cycles = kCycles;
    g.rzt.assign(kCycles, 20000);
    for (uint32_t n = 0; n < kChannels; ++n) {
      ifile_test::Channel c;
      c.name = "PCYL" + std::to_string(n + 1);
      c.kind_code = 1;
      c.tables = {{-kSamples / 2, kSamples, 1, 1}};
      c.values.resize(size_t{kCycles} * kSamples);
      for (size_t k = 0; k < c.values.size(); ++k) c.values[k] = 1.0 + static_cast<double>(k % kSamples) * 0.01;
      g.channels.push_back(std::move(c));
    }
    ifile_test::File f;
    f.groups = {std::move(g)};
    const std::string bytes = ifile_test::Build(f);
    const std::string file = folder.File("run.ifl");
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }();
  return path;
}

void BM_IFileReader(benchmark::State& state) {
  debug_level = LOG_SILENT;
  const std::string& path = BenchFile();
  for (auto _ : state) {
    kordal_bench::ReturnFreeMemory(state);
    FileData* file = Create_FileData();
    file->file_type = kSourceFormatIFile;
    bool ok = kordal::ifile::Load_IFile_Header(file, path.c_str(), kordal::ifile::kInputAll);
    for (uint32_t n = 0; ok && n < file->number_of_channels; ++n) ok = kordal::ifile::Load_IFile_Channel(file, n);
    if (!ok || file->number_of_channels != kChannels) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(file->channels);
    state.PauseTiming();
    Release_FileData(file);
    Free_Buffer(&file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_IFileReader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDataFile(benchmark::State& state) {
  debug_level = LOG_SILENT;
  kordal::project::DataFileLoadRequest request;
  request.path = BenchFile();
  request.displayName = "run.ifl";
  kordal::project::DataFileLoadContext context;
  context.analyseLoadedData = false;
  for (auto _ : state) {
    kordal_bench::ReturnFreeMemory(state);
    DataSource* source = kordal::project::LoadDataFile(request, context).source;
    if (!source || source->file->number_of_channels != kChannels || source->file->number_of_cycles != kCycles)
      state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(source);
    state.PauseTiming();
    kordal::project::FreeDataSource(source);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS({"Data-file loader vs the I-File reader alone on the same file",
                                   "BM_IFileReader/real_time", "BM_LoadDataFile/real_time", 1.0 / 1.1})
