#include "app/projects/data_source_commands.h"

#include "diagram/data_source.h"
#include "project/data_file_loader.h"
#include "project/open_archive.h"

namespace kordal::app {

namespace {

constexpr int32_t kFormatByExtension = 0;
constexpr int32_t kFormatIFile = kSourceFormatIFile;
constexpr int32_t kFormatTdms = kSourceFormatTDMS;
constexpr int32_t kFormatOpenArchive = kOpenArchiveKind;
constexpr int32_t kFormatMf4 = kOpenMf4Kind;

}  // namespace

int32_t FormatForDataFileFilter(int filter) {
  switch (filter) {
    case 1: return kFormatIFile;
    case 2: return kFormatOpenArchive;
    case 3: return kFormatTdms;
    default: return kFormatByExtension;
  }
}

int DataFileFilterForFormat(int32_t format) {
  switch (format) {
    case kFormatIFile: return 1;
    case kFormatTdms: return 3;
    case kFormatOpenArchive: return 2;
    default: return 0;
  }
}

bool SavesOverOwnFile(int32_t format) {
  return format != kFormatTdms && format != kFormatOpenArchive && format != kFormatMf4 && format != kSourceFormatCSV &&
         format != kSourceFormatMAT;
}

}  // namespace kordal::app
