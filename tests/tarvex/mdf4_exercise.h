// Opens an MDF 4 file and streams the records of every data group, as a reader would;
// shared by the damaged-file tests and the fuzz target.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"

namespace mdf4test {

struct Exercised {
  bool opened = false;
  int groups = 0;
  int streams = 0;  // groups whose stream was ok
  uint64_t bytes = 0;
};

// The record stream of the file's first data group, or null.
inline std::unique_ptr<tarvex::m4DataStream> FirstGroupStream(tarvex::MDF4File& file) {
  auto block = file.LoadLinkedBlock(file.GetHDBlock(), 0, tarvex::m4id::DG);
  return block ? static_cast<tarvex::M4DGBlock&>(*block).CreateDataStream() : nullptr;
}

// Reads at most read_limit bytes per stream: a valid file may decode to far more than it stores.
inline Exercised ExerciseFile(const std::filesystem::path& path, uint64_t read_limit = 64 << 20) {
  Exercised result;
  tarvex::MDF4File file;
  if (!file.Open(path)) return result;
  result.opened = true;
  std::set<uint64_t> seen;
  std::vector<uint8_t> buffer(1 << 16);
  uint64_t link = file.GetHDBlock().GetLink(0);
  while (link != 0 && seen.insert(link).second) {
    auto block = file.LoadBlock(link);
    auto* dg = dynamic_cast<tarvex::M4DGBlock*>(block.get());
    if (!dg) break;
    ++result.groups;
    link = dg->GetLink(0);
    auto stream = dg->CreateDataStream();
    if (!stream) continue;
    ++result.streams;
    uint64_t total = stream->GetTotalLength();
    stream->Seek(total / 2);
    stream->Read(static_cast<uint32_t>(buffer.size()), buffer.data());
    stream->Seek(0);
    for (uint64_t done = 0; done < read_limit;) {
      uint32_t got = stream->Read(static_cast<uint32_t>(buffer.size()), buffer.data());
      if (got == 0) break;
      done += got;
      result.bytes += got;
    }
  }
  return result;
}

}  // namespace mdf4test
