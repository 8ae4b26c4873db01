#pragma once
// Helpers of the analysis library's tests.
#include <memory>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "tests/support/log_capture.h"

// A FileData that is released and freed with its owner.
struct FileDataDeleter {
  void operator()(FileData* file) const {
    Release_FileData(file);
    Free_Buffer(&file);
  }
};
using FilePtr = std::unique_ptr<FileData, FileDataDeleter>;
