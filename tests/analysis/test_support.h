#pragma once
// Helpers of the analysis library's tests.
#include <memory>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "level_log.h"

// A FileData that is released and freed with its owner.
struct FileDataDeleter {
  void operator()(FileData* file) const {
    Release_FileData(file);
    Free_Buffer(&file);
  }
};
using FilePtr = std::unique_ptr<FileData, FileDataDeleter>;

// The reports of a test, for tests that look only for a text.
class LogCapture : public LevelLog {
 public:
  using LevelLog::LevelLog;
  bool Contains(const std::string& part) const { return LevelOf(part) != 0; }
};
