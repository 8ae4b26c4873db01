// Vobix ".open" import: an archive with one AngleData track of 100 MB (1736 cycles of 7200
// doubles) loaded into a data file, against a plain read of the archive's bytes into fresh
// memory; the import must keep at least half that speed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "bench/bench_ratios.h"
#include "bench/fresh_read.h"
#include "project/open_archive.h"
#include "util/log.h"

namespace {

constexpr uint32_t kSamples = 7200;
constexpr uint32_t kCycles = 1736;
constexpr double kPi = 3.14159265358979323846;

template <typename T>
void Put(std::string* out, T value) {
  out->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// One ustar member: a 512-byte header and the data padded to 512 bytes.
void TarMember(std::FILE* out, const std::string& name, const std::string& data) {
  char header[512] = {};
  std::snprintf(header, 100, "%s", name.c_str());
  std::snprintf(header + 100, 8, "0000644");
  std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(data.size()));
  std::snprintf(header + 136, 12, "%011o", 0);
  header[156] = '0';
  std::memcpy(header + 257,
              "ustar\0"
              "00",
              8);
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::snprintf(header + 148, 8, "%06o", sum);
  std::fwrite(header, 1, sizeof header, out);
  std::fwrite(data.data(), 1, data.size(), out);
  const std::string padding((512 - data.size() % 512) % 512, '\0');
  std::fwrite(padding.data(), 1, padding.size(), out);
}

std::string Track() {
  std::string track;
  Put<uint32_t>(&track, 25);
  Put<uint32_t>(&track, 1);
  track += "ANGLE SAMPLE DATA";
  std::string values;
  for (uint32_t i = 0; i < kSamples; ++i) Put(&values, 1e5 + i);
  for (uint32_t cycle = 0; cycle < kCycles; ++cycle) {
    Put<uint32_t>(&track, 0x55AA55AA);
    Put<uint32_t>(&track, 21 + 4 + 1 + static_cast<uint32_t>(values.size()));
    Put<uint32_t>(&track, cycle);
    Put<uint32_t>(&track, 0);
    Put<uint32_t>(&track, 0);
    Put<uint8_t>(&track, 8);
    Put(&track, -2 * kPi);
    Put<uint32_t>(&track, 1 + static_cast<uint32_t>(values.size()));
    Put<uint8_t>(&track, 0);
    track += values;
  }
  return track;
}

const std::string& BenchArchive() {
  static kordal_bench::BenchFolder folder("kordal_open_bench");
  static const std::string path = [] {
    const std::string file = folder.File("engine.open");
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OpenArchive><MiPV>3</MiPV><Engine><EngineStroke>Stroke4"
        "</EngineStroke></Engine><MeasureData><AngleData><DataTrackFileName>p.bin</DataTrackFileName>"
        "<SignalDataType>ContinousVector</SignalDataType><SampleDataType>Double</SampleDataType>"
        "<SignalType>CylinderPressureSignal</SignalType><SignalName>PCYL</SignalName><CylinderNumber>1"
        "</CylinderNumber><UnitDataType>Pa</UnitDataType><NumberOfCycles>" +
        std::to_string(kCycles) + "</NumberOfCycles><ValueDescription><NumberOfValues>" +
        std::to_string(uint64_t{kCycles} * kSamples) +
        "</NumberOfValues></ValueDescription><StartAngle><Value>-6.283185307179586</Value></StartAngle>"
        "<SampleInterval><Value>0.0017453292519943296</Value></SampleInterval></AngleData></MeasureData>"
        "</OpenArchive>";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    TarMember(out, "ArchiveContent1.xml", xml);
    TarMember(out, "p.bin", Track());
    const std::string end(1024, '\0');
    std::fwrite(end.data(), 1, end.size(), out);
    std::fclose(out);
    return file;
  }();
  return path;
}

void BM_ReadArchiveBytes(benchmark::State& state) { kordal_bench::ReadIntoFreshMemory(state, BenchArchive()); }
BENCHMARK(BM_ReadArchiveBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadOpenArchive(benchmark::State& state) {
  debug_level = LOG_SILENT;
  const std::string& path = BenchArchive();
  for (auto _ : state) {
    kordal_bench::ReturnFreeMemory(state);
    FileData* file = Create_FileData();
    if (!LoadTamsenFile(file, path.c_str(), nullptr, kOpenArchiveKind) || !file->channels[0].loaded)
      state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(file->channels);
    state.PauseTiming();
    Release_FileData(file);
    Free_Buffer(&file);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadOpenArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

KORDAL_BENCHMARK_MAIN_WITH_RATIOS({"open import vs a read of the archive's bytes into fresh memory",
                                   "BM_ReadArchiveBytes/real_time", "BM_LoadOpenArchive/real_time", 0.5})
