// Imports any input as a Vobix ".open" archive: a damaged archive, description or track must
// be refused or read within its bytes, never crash, read out of bounds or allocate without
// bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/filedata.h"
#include "fuzz_reports.h"
#include "project/open_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz_Reports();
  static const std::string path = "/tmp/kordal_open_fuzz_" + std::to_string(getpid()) + ".open";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  FileData* file = Create_FileData();
  LoadTamsenFile(file, path.c_str(), nullptr, kOpenArchiveKind);
  for (uint32_t i = 0; i < file->number_of_channels; ++i) IsResultChannelAvailable(file, i);
  Release_FileData(file);
  Free_Buffer(&file);
  return 0;
}
