// A large measurement file read as a viewer reads it, through tarvex.h alone, on the files that
// the benchmark's writer (mdf4_big_writer.py beside it) makes: its default file (183 groups, 36,424
// channels, 175 MB, a sixth of the groups in DZ blocks) and a smaller one of another shape
// (--seed 3 --groups 40 --channels 8000 --data-mb 40). The writer runs when the benchmark first
// needs a file, into the build folder (TARVEX_BIG_FILE_FOLDER), and again only when the writer
// is newer than what it wrote. Before anything is timed, every value of every channel is
// checked against the writer's FILE.sums. Measured for each file, each pass on a new handle:
// - the whole read: open, the index (every group's and signal's name), then every value of
//   the time signal and of every signal of every group (TvxLoadGroup, TvxLoadTimeSignal,
//   TvxLoadSignal, TvxGetDataEx), against a plain read of the file into fresh memory: goal at
//   least a quarter of its speed; its counter passes is the bytes the process read (rchar of
//   /proc/self/io) over the file's size: goal at most 1.5, every byte about once;
// - the index alone (open and every name), shown beside the plain read, with the share of
//   the file it reads (passes);
// - every value of the DZ groups (open, then those groups only) against zlib inflating their
//   payloads (FILE.dzpayloads) alone: goal within 1.5x.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../bench_ratios.h"
#include "limits.h"
#include "tarvex.h"
#include "tests/support/build_paths.h"
#include "writer_check.h"

namespace {

using namespace tarvex_big_file;

struct Shape {
  const char* label;
  const char* writer_options;
};

const Shape kDefault = {"default", ""};
const Shape kSeed3 = {"seed3", "--seed 3 --groups 40 --channels 8000 --data-mb 40"};

// What a viewer keeps of the index: the names of the groups and of their signals.
struct Index {
  std::vector<std::u16string> groups;
  std::vector<std::u16string> signals;
};

bool AddName(const char16_t* name, std::vector<std::u16string>& names) {
  if (!name) return false;
  names.emplace_back(name);
  return true;
}

bool ReadIndex(TvxHandle h, Index& index) {
  for (int g = 0; g < TvxGetNGroups(h); ++g) {
    const char16_t* group_name = TvxGetGroupName(h, g);
    if (!group_name || TvxLoadGroup(h, g) != 1) return false;
    index.groups.emplace_back(group_name);
    if (!AddName(TvxLoadTimeSignal(h), index.signals)) return false;
    for (int s = 0; s < TvxGetNSignals(h); ++s)
      if (!AddName(TvxLoadSignal(h, s), index.signals)) return false;
  }
  return true;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

double ModifiedTime(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<double>(status.st_mtim.tv_sec) : -1;
}

// The writer's files of one shape in a folder of their own, written to a temporary folder
// first so that an interrupted run never leaves a half-written file to be measured.
std::string WriteFiles(const Shape& shape, std::string& error) {
  const std::filesystem::path folder = std::filesystem::path(TARVEX_BIG_FILE_FOLDER) / shape.label;
  const std::string file = (folder / "big.mf4").string();
  if (ModifiedTime(file) >= ModifiedTime(TARVEX_BIG_FILE_WRITER) && ModifiedTime(file + ".sums") > 0) return file;
  const std::filesystem::path partial = folder.string() + ".partial";
  std::error_code ignored;
  std::filesystem::remove_all(partial, ignored);
  std::filesystem::create_directories(partial, ignored);
  const std::string command = Quoted(KORDAL_PYTHON) + " " + Quoted(TARVEX_BIG_FILE_WRITER) + " " +
                              Quoted((partial / "big.mf4").string()) + " " + shape.writer_options;
  std::printf("writing the %s file: %s\n", shape.label, command.c_str());
  std::fflush(stdout);
  if (std::system(command.c_str()) != 0) {
    error = "the writer failed: " + command;
    return {};
  }
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::rename(partial, folder, ignored);
  if (ignored) error = "cannot move the written files to " + folder.string();
  return ignored ? std::string() : file;
}

std::vector<int> ReadDzGroups(const std::string& path) {
  std::ifstream in(path);
  std::vector<int> groups;
  for (int g = 0; in >> g;) groups.push_back(g);
  return groups;
}

std::vector<tarvex_bench::Payload> ReadPayloads(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<tarvex_bench::Payload> payloads;
  uint32_t lengths[2];
  while (in.read(reinterpret_cast<char*>(lengths), sizeof lengths)) {
    tarvex_bench::Payload p{std::vector<uint8_t>(lengths[0]), lengths[1]};
    if (!in.read(reinterpret_cast<char*>(p.compressed.data()), lengths[0])) break;
    payloads.push_back(std::move(p));
  }
  return payloads;
}

struct BigFile {
  explicit BigFile(const Shape& shape) {
    path = WriteFiles(shape, error);
    if (path.empty()) return;
    size = std::filesystem::file_size(path);
    dz_groups = ReadDzGroups(path + ".dz");
    payloads = ReadPayloads(path + ".dzpayloads");
    error = CheckValues(path);
    if (dz_groups.empty() || payloads.empty()) error = "the writer listed no DZ groups";
    if (!error.empty()) std::printf("%s file: %s\n", shape.label, error.c_str());
  }
  std::string path;
  uint64_t size = 0;
  std::vector<int> dz_groups;
  std::vector<tarvex_bench::Payload> payloads;
  std::string error;
};

const BigFile& TheFile(const Shape& shape) {
  static std::map<std::string, BigFile> files;
  return files.try_emplace(shape.label, shape).first->second;
}

// Bytes read and read calls of the process so far.
struct ReadCount {
  uint64_t bytes = 0, calls = 0;
};
ReadCount Reads() {
  ReadCount count;
  std::ifstream io("/proc/self/io");
  std::string key;
  for (uint64_t value = 0; io >> key >> value;) {
    if (key == "rchar:") count.bytes = value;
    if (key == "syscr:") count.calls = value;
  }
  return count;
}

const BigFile* Usable(benchmark::State& state, const Shape& shape) {
  const BigFile& file = TheFile(shape);
  if (!file.error.empty()) {
    state.SkipWithError(file.error.c_str());
    return nullptr;
  }
  return &file;
}

void BM_FreshRead(benchmark::State& state, const Shape& shape) {
  if (const BigFile* file = Usable(state, shape)) tarvex_bench::FreshRead(state, file->path);
}

void BM_InflateAlone(benchmark::State& state, const Shape& shape) {
  if (const BigFile* file = Usable(state, shape)) tarvex_bench::InflateAlone(state, file->payloads);
}

void BM_Index(benchmark::State& state, const Shape& shape) {
  const BigFile* file = Usable(state, shape);
  if (!file) return;
  uint64_t bytes = 0;
  for (auto _ : state) {
    const ReadCount before = Reads();
    Reader reader;
    Index index;
    if (!reader.Open(file->path) || !ReadIndex(reader.get(), index)) state.SkipWithError("the index could not be read");
    benchmark::DoNotOptimize(index.signals.data());
    bytes += Reads().bytes - before.bytes;
  }
  state.counters["passes"] = static_cast<double>(bytes) /
                             static_cast<double>(std::max<int64_t>(state.iterations(), 1)) /
                             static_cast<double>(file->size);
}

void BM_WholeRead(benchmark::State& state, const Shape& shape) {
  const BigFile* file = Usable(state, shape);
  if (!file) return;
  std::vector<double> values;
  ReadCount read;
  for (auto _ : state) {
    const ReadCount before = Reads();
    Reader reader;
    Index index;
    if (!reader.Open(file->path) || !ReadIndex(reader.get(), index) ||
        !ReadValues(reader.get(), AllGroups(reader.get()), values))
      state.SkipWithError("the file could not be read");
    const ReadCount after = Reads();
    read.bytes += after.bytes - before.bytes;
    read.calls += after.calls - before.calls;
  }
  const double passes = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["passes"] = static_cast<double>(read.bytes) / passes / static_cast<double>(file->size);
  state.counters["reads"] = static_cast<double>(read.calls) / passes;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file->size));
}

void BM_DzGroups(benchmark::State& state, const Shape& shape) {
  const BigFile* file = Usable(state, shape);
  if (!file) return;
  std::vector<double> values;
  for (auto _ : state) {
    Reader reader;
    if (!reader.Open(file->path) || !ReadValues(reader.get(), file->dz_groups, values))
      state.SkipWithError("a DZ group could not be read");
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_FreshRead, default, kDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRead, default, kDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Index, default, kDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InflateAlone, default, kDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DzGroups, default, kDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FreshRead, seed3, kSeed3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeRead, seed3, kSeed3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Index, seed3, kSeed3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_InflateAlone, seed3, kSeed3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DzGroups, seed3, kSeed3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  return kordal_bench::RunWithRatios(
      argc, argv,
      {{"default: whole read vs a plain read into fresh memory", "BM_FreshRead/default/real_time",
        "BM_WholeRead/default/real_time", 0.25},
       {"default: DZ groups vs inflating their payloads alone", "BM_InflateAlone/default/real_time",
        "BM_DzGroups/default/real_time", 1 / 1.5},
       {"default: index alone vs a plain read", "BM_FreshRead/default/real_time", "BM_Index/default/real_time", 0},
       {"seed3: whole read vs a plain read into fresh memory", "BM_FreshRead/seed3/real_time",
        "BM_WholeRead/seed3/real_time", 0.25},
       {"seed3: DZ groups vs inflating their payloads alone", "BM_InflateAlone/seed3/real_time",
        "BM_DzGroups/seed3/real_time", 1 / 1.5},
       {"seed3: index alone vs a plain read", "BM_FreshRead/seed3/real_time", "BM_Index/seed3/real_time", 0}},
      {{"default: bytes read over the file's size, whole read", "BM_WholeRead/default/real_time", "passes", 1.5},
       {"seed3: bytes read over the file's size, whole read", "BM_WholeRead/seed3/real_time", "passes", 1.5}});
}
