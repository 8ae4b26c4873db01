// I-File reader: opening reads only the header, the directories and the extensions, so its
// time does not grow with the data (a 200-channel 2 GB file opens in under 50 ms); loading a
// channel (arguments: big-endian, bytes per value) runs at 0.8 of the speed of a plain read
// of its output bytes (a float per value) into memory allocated for the read: into fresh
// pages, as a first load gets them, and into memory a repeated allocation gets back; the
// ratios are printed at the end. BM_ReadSameBytes reads the stored bytes into one buffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "formats/ifile_reader.h"
#include "tests/support/ifile_generator.h"
#include "bench/bench_ratios.h"
#include "util/log.h"

namespace {

using namespace kordal::ifile;

std::string bench_path(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("kordal_ifile_bench_") + name)).string();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A crank-angle group at 0.1 degree (7200 samples a four-stroke cycle).
ifile_test::Group crank_angle_group(uint32_t channels, uint32_t cycles, int16_t fortyp, int16_t datfor,
                                    bool with_values) {
  ifile_test::Group g;
  g.dltphi = 0.1;
  g.dltzei = 0.001;
  g.fortyp = fortyp;
  g.datfor = datfor;
  g.cycles = cycles;
  g.rzt.assign(cycles, 20000);
  for (uint32_t i = 0; i < channels; ++i) {
    ifile_test::Channel c;
    c.name = "PCYL" + std::to_string(i % 16 + 1) + "_" + std::to_string(i);
    c.name = c.name.substr(0, 9);
    c.kind_code = 1;
    c.slope = datfor == 2 ? 0.01 : 1.0;  // as this system writes: floats unscaled, 16-bit scaled
    c.offset = datfor == 2 ? 50.0 : 0.0;
    c.tables = {{-3600, 7200, 1, 1}};
    if (with_values)
      for (uint32_t k = 0; k < cycles * 7200u; ++k) c.values.push_back(static_cast<double>(k % 20000));
    g.channels.push_back(c);
  }
  return g;
}

// 200 channels of 700 cycles of 16-bit values: 2 GB of data, left as a hole in a sparse
// file. The directories point into the hole; the extension block lies after it.
// With `crank_angle` false the same bytes are one run per channel of a time group, which
// needs no theta lookups or cylinder volumes: that open is the reading alone.
std::string large_sparse_file(bool crank_angle) {
  const std::string path = bench_path(crank_angle ? "sparse_ca.ifl" : "sparse_time.ifl");
  constexpr uint32_t kChannels = 200, kCycles = 700;
  ifile_test::File f;
  f.groups = {crank_angle_group(kChannels, kCycles, 0, 2, false)};
  if (!crank_angle) {
    ifile_test::Group& g = f.groups[0];
    g.datart = 2;
    g.absein = "ms";
    g.dltphi = g.dltzei = 0.01;
    g.tables = 1;
    g.rzt.clear();
    for (ifile_test::Channel& c : g.channels) c.tables = {{0, 7200 * static_cast<int32_t>(kCycles), 1, 1}};
  }
  for (uint32_t i = 0; i < kChannels; ++i) {
    ifile_test::Bytes name(false);
    name.counted("Cylinder pressure channel number " + std::to_string(i));
    f.objects.push_back({5, f.groups[0].channels[i].name + ".LongName", name.data});
  }
  uint32_t block = 0;
  std::string bytes = ifile_test::Build(f, &block);
  const uint64_t channel_bytes = uint64_t{kCycles} * 7200 * 2;
  const uint64_t data_start = block;
  const uint64_t extensions = data_start + channel_bytes * kChannels;
  // Spread the channels over the hole and move the extension block behind it.
  uint32_t mpladr = 0;
  std::memcpy(&mpladr, &bytes[1024 + 86], 4);
  for (uint32_t i = 0; i < kChannels; ++i) {
    const uint32_t start = static_cast<uint32_t>(data_start + channel_bytes * i);
    const int tables = crank_angle ? 5 : 1;
    for (int t = 0; t < tables; ++t) std::memcpy(&bytes[mpladr + (i * tables + t) * 20 + 12], &start, 4);
  }
  const std::string extension_block = bytes.substr(block);
  bytes.resize(block);
  const uint32_t pextensions = static_cast<uint32_t>(extensions);
  std::memcpy(&bytes[236], &pextensions, 4);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
      ::pwrite(fd, extension_block.data(), extension_block.size(), static_cast<off_t>(extensions)) !=
          static_cast<ssize_t>(extension_block.size())) {
    std::perror("sparse file");
  }
  if (fd >= 0) ::close(fd);
  return path;
}

void BM_OpenLargeFile(benchmark::State& state) {
  debug_level = LOG_SILENT;
  static const std::string paths[2] = {large_sparse_file(false), large_sparse_file(true)};
  const std::string& path = paths[state.range(0)];
  for (auto _ : state) {
    FileData* file = Create_FileData();
    file->file_type = FILE_TYPE_IFILE;
    if (!Load_IFile_Header(file, path.c_str(), kInputAll) || file->number_of_channels != 200)
      state.SkipWithError("header not loaded");
    benchmark::DoNotOptimize(file->channels);
    Release_FileData(file);
    Free_Buffer(&file);
  }
  state.counters["file_GB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e9;
}
BENCHMARK(BM_OpenLargeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 8 channels of 150 cycles of 7200 values in the page cache.
struct LoadFixture {
  std::string path;
  FileData* file = nullptr;
  uint64_t channel_bytes = 0;
  uint64_t first_data = 0;
};

LoadFixture& load_fixture(bool big, int16_t fortyp, int16_t datfor) {
  static LoadFixture fixtures[2][2];
  LoadFixture& fx = fixtures[big][datfor == 2];
  if (fx.file) return fx;
  ifile_test::File f;
  f.big_endian = big;
  f.groups = {crank_angle_group(8, 150, fortyp, datfor, true)};
  fx.path = bench_path((std::string(big ? "load_big_" : "load_little_") + std::to_string(datfor) + ".ifl").c_str());
  write_file(fx.path, ifile_test::Build(f));
  fx.file = Create_FileData();
  fx.file->file_type = FILE_TYPE_IFILE;
  Load_IFile_Header(fx.file, fx.path.c_str(), kInputAll);
  const IFileGroup& g = (*IFile_Groups(fx.file))[0];
  fx.first_data = g.mt[0].data_start;
  fx.channel_bytes = uint64_t{150} * 7200 * static_cast<uint64_t>(datfor);
  return fx;
}

// Freed memory goes back to the system: the next allocation is fresh pages, which a load
// that is not the repetition of another gets.
void return_free_memory(benchmark::State& state) {
  state.PauseTiming();
  malloc_trim(0);
  state.ResumeTiming();
}

// Loads the fixture's channels in turn, each into fresh pages or into the memory the load
// before freed.
void load_channels(benchmark::State& state, bool big, int16_t datfor, bool fresh) {
  debug_level = LOG_SILENT;
  LoadFixture& fx = load_fixture(big, datfor == 2 ? 0 : 1, datfor);
  uint32_t channel = 0;
  for (auto _ : state) {
    ChannelData& c = fx.file->channels[channel];
    Free_Buffer(&c.data);
    Free_Buffer(&c.double_data);
    Free_Buffer(&c.cycle_duration);
    c.loaded = 0;
    if (fresh) return_free_memory(state);
    if (!Load_IFile_Channel(fx.file, channel)) state.SkipWithError("channel not loaded");
    benchmark::DoNotOptimize(c.data);
    channel = (channel + 1) % 8;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.channel_bytes));
}

void BM_LoadChannel(benchmark::State& state) {
  load_channels(state, state.range(0) != 0, static_cast<int16_t>(state.range(1)), false);
}
BENCHMARK(BM_LoadChannel)->Args({0, 4})->Args({1, 4})->Args({0, 2})->Args({1, 2})->Unit(benchmark::kMillisecond);

// The same loads into fresh pages (argument: bytes per value).
void BM_LoadChannelFreshPages(benchmark::State& state) {
  load_channels(state, false, static_cast<int16_t>(state.range(0)), true);
}
BENCHMARK(BM_LoadChannelFreshPages)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The first load of a channel also builds its theta lookups and cylinder-volume table.
void BM_FirstLoadChannel(benchmark::State& state) {
  debug_level = LOG_SILENT;
  LoadFixture& fx = load_fixture(false, 1, 4);
  for (auto _ : state) {
    state.PauseTiming();
    FileData* file = Create_FileData();
    file->file_type = FILE_TYPE_IFILE;
    Load_IFile_Header(file, fx.path.c_str(), kInputAll);
    state.ResumeTiming();
    if (!Load_IFile_Channel(file, 0)) state.SkipWithError("channel not loaded");
    state.PauseTiming();
    Release_FileData(file);
    Free_Buffer(&file);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.channel_bytes));
}
BENCHMARK(BM_FirstLoadChannel)->Unit(benchmark::kMillisecond);

// The same bytes read with stdio from the page cache, into a buffer of the same size.
void BM_ReadSameBytes(benchmark::State& state) {
  const int16_t datfor = static_cast<int16_t>(state.range(0));
  LoadFixture& fx = load_fixture(false, datfor == 2 ? 0 : 1, datfor);
  std::vector<char> buffer;
  uint32_t channel = 0;
  for (auto _ : state) {
    std::FILE* in = std::fopen(fx.path.c_str(), "rb");
    buffer.assign(fx.channel_bytes, 0);
    std::fseek(in, static_cast<long>(fx.first_data + fx.channel_bytes * channel), SEEK_SET);
    if (std::fread(buffer.data(), 1, buffer.size(), in) != buffer.size()) state.SkipWithError("short read");
    std::fclose(in);
    benchmark::DoNotOptimize(buffer.data());
    channel = (channel + 1) % 8;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fx.channel_bytes));
}
BENCHMARK(BM_ReadSameBytes)->Arg(4)->Arg(2)->Unit(benchmark::kMillisecond);

// The limit of a load: its output bytes (a float per value) read from the page cache into
// memory allocated for the read and freed after it, as a loader's result array is; with
// fresh pages (argument 1) or with the memory a repeated allocation gets back (0).
void BM_ReadOutputBytes(benchmark::State& state) {
  const bool fresh = state.range(0) != 0;
  LoadFixture& fx = load_fixture(false, 1, 2);
  const uint64_t values = fx.channel_bytes / 2, bytes = values * sizeof(float);
  const uint64_t file_bytes = std::filesystem::file_size(fx.path);
  uint64_t at = fx.first_data;
  for (auto _ : state) {
    if (fresh) return_free_memory(state);
    std::FILE* in = std::fopen(fx.path.c_str(), "rb");
    auto* buffer = static_cast<char*>(std::malloc(bytes));
    if (at + bytes > file_bytes) at = fx.first_data;
    std::fseek(in, static_cast<long>(at), SEEK_SET);
    if (std::fread(buffer, 1, bytes, in) != bytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    std::fclose(in);
    at += bytes;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadOutputBytes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS(
    {"16-bit channel into fresh pages vs a read of its output bytes", "BM_ReadOutputBytes/1",
     "BM_LoadChannelFreshPages/2", 0.8},
    {"float channel into fresh pages vs a read of its output bytes", "BM_ReadOutputBytes/1",
     "BM_LoadChannelFreshPages/4", 0.8},
    {"16-bit little-endian channel, memory reused (repeated loads)", "BM_ReadOutputBytes/0", "BM_LoadChannel/0/2", 0.8},
    {"16-bit big-endian channel, memory reused (repeated loads)", "BM_ReadOutputBytes/0", "BM_LoadChannel/1/2", 0.8},
    {"float channel, memory reused (repeated loads)", "BM_ReadOutputBytes/0", "BM_LoadChannel/0/4", 0.8})
