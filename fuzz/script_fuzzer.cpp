// Runs any input as a configuration script on a small synthetic engine: a malformed or
// hostile script must only be reported, never crash, hang, read out of bounds or allocate
// without bound.
//
// The run is confined to a fresh temporary folder, which is the working folder: an input
// naming a path ('/' or "..") is skipped, so input, output and volume files can only be
// plain names inside the folder, and so is any input with "plugin", which would load code,
// or with a number of five digits or more (see large_number).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "script/script.h"
#include "tests/support/script_engine.h"
#include "fuzz_reports.h"

namespace {

namespace fs = std::filesystem;

// Every run starts from the same folder: what an earlier input wrote is gone.
void reset_folder() {
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
  script_engine::Write_IFile("engine.ifl");
  script_engine::Write_CSV("engine.csv");
}

bool contains_word(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }) != text.end();
}

// Sizes a script asks for (cycles, resolution, lengths) are allocated as asked, up to
// what the memory holds: numbers of five digits or with an exponent are kept out, so
// that a run looks for faults rather than for the memory a valid script may ask for.
bool large_number(std::string_view script) {
  size_t digits = 0;
  for (size_t i = 0; i < script.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(script[i])) != 0;
    digits = digit ? digits + 1 : 0;
    if (digits >= 5) return true;
    const char next = i + 1 < script.size() ? static_cast<char>(std::tolower(script[i + 1])) : '\0';
    if (digit && (next == 'e' || next == 'p')) return true;  // decimal and hexadecimal exponents
  }
  return false;
}

// Inputs that could reach outside the folder or load code, or ask for huge sizes.
bool refused(std::string_view script) {
  return script.find('/') != std::string_view::npos || script.find("..") != std::string_view::npos ||
         contains_word(script, "plugin") || large_number(script);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  static char folder[] = "/tmp/kordal_script_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) std::abort();
  std::atexit([] {  // the folder goes, unless it holds the logs of -jobs
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
      if (entry.path().filename().string().starts_with("fuzz-")) return;
    fs::current_path("/tmp", ignored);
    fs::remove_all(folder, ignored);
  });
  Initialise_Analysis_Types();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  if (refused(script)) return -1;  // not added to the corpus
  reset_folder();
  {
    std::ofstream out("run.kcf", std::ios::binary);
    out << script_engine::kPrelude;  // opens the engine, so that channel, analysis and output commands have data
    out.write(script.data(), static_cast<std::streamsize>(script.size()));
  }
  FileData* file = Create_FileData();
  if (file == nullptr) return 0;
  std::vector<ScriptReport> reports;
  Process_Configuration_File(file, "run.kcf", true, &reports);  // true: "debug-level" is refused
  Release_FileData(file);
  Free_Buffer(&file);
  return 0;
}
