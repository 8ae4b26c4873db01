// Loads any input as a CSV file: a malformed file must fail with a message, never crash,
// read out of bounds or allocate without bound. The first byte chooses how the file is
// read (abscissa, layout, header lines, skipped column); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/csv_reader.h"
#include "analysis/filedata.h"
#include "fuzz_reports.h"

namespace {

const std::string& input_path() {
  static const std::string path = "/tmp/kordal_csv_fuzz_" + std::to_string(getpid()) + ".csv";
  return path;
}

struct Reading {
  uint32_t abscissa_type;
  uint32_t layout;
  uint32_t header_lines;
  uint32_t resolution;  // time data: 0 reads the rate from the file's first number
  uint32_t channels;    // crank-angle data: 0 counts the first line's columns
  bool skip_second_column;
  int discard_tdc;
};

Reading reading_of(uint8_t mode) {
  Reading r;
  const bool time = (mode & 1) != 0;
  r.abscissa_type = time ? ABSCISSA_TIME : ABSCISSA_CRANKANGLE;
  r.layout = 1 + (mode >> 1) % 3;
  r.header_lines = (mode >> 3) & 3;
  r.resolution = time ? ((mode & 0x20) ? 0 : 1000) : 1;
  r.channels = time || (mode & 0x20) ? 2 : 0;
  r.skip_second_column = (mode & 0x40) != 0;
  r.discard_tdc = (mode & 0x80) != 0;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  std::atexit([] { std::remove(input_path().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  const Reading r = reading_of(data[0]);
  std::FILE* out = std::fopen(input_path().c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);

  std::vector<uint8_t> skip(kMaxCsvColumns, 0);
  skip[1] = r.skip_second_column ? 1 : 0;
  FileData* file = Create_FileData();
  if (file == nullptr) return 0;
  file->file_type = FILE_TYPE_CSV;
  file->number_of_cycles = 2;
  file->number_of_channels = r.channels;
  uint32_t resolution = r.resolution, header_lines = r.header_lines;
  float length = 0;
  if (load_csv_file_header(file, input_path().c_str(), nullptr, &resolution, r.abscissa_type, &length, &header_lines,
                           skip.data()) == 1) {
    file->header_loaded = 1;
    for (uint32_t k = 0; k < file->number_of_channels; ++k) file->channels[k].selected = 1;
    const uint32_t names_line = header_lines >= 1 ? 1 : 0, units_line = header_lines >= 2 ? 2 : names_line;
    Load_CSV_File(file, resolution, header_lines, names_line, units_line, skip.data(), 0, r.layout, r.discard_tdc);
  }
  Release_FileData(file);
  Free_Buffer(&file);
  return 0;
}
