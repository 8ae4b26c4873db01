// Opens any input as an I-File and loads every channel: a corrupt or truncated file must
// fail with a message, never crash, read out of bounds or allocate without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/filedata.h"
#include "formats/ifile_reader.h"
#include "util/log.h"

namespace {

// The reader opens files by name: each input goes through one file of this process.
const std::string& input_path() {
  static const std::string path = "/tmp/kordal_ifile_fuzz_" + std::to_string(getpid()) + ".ifl";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  debug_level = LOG_SILENT;  // no reports: a fatal one would end the run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen(input_path().c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  FileData* file = Create_FileData();
  if (!file) return 0;
  file->file_type = FILE_TYPE_IFILE;
  kordal::ifile::Open_IFile(input_path().c_str());
  if (kordal::ifile::Load_IFile_Header(file, input_path().c_str(), kordal::ifile::kInputAll))
    for (uint32_t i = 0; i < file->number_of_channels; ++i) kordal::ifile::Load_IFile_Channel(file, i);
  Release_FileData(file);
  Free_Buffer(&file);
  return 0;
}
