#pragma once
// Reports of the code under test in a fuzz run: every report is formatted (its arguments
// are read) and shown nowhere, unless KORDAL_FUZZ_VERBOSE is set to follow a saved input;
// a fatal report aborts, as it is a finding.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/log.h"

inline void Fuzz_Reports() {
  debug_level = LOG_DEBUG;
  static const bool verbose = std::getenv("KORDAL_FUZZ_VERBOSE") != nullptr;
  kordal::log::SetEntryHook([](int level, const std::string& text) {
    if (verbose) std::fprintf(stderr, "[%d] %s", level, text.c_str());
  });
  kordal::log::SetBoxHook([](const std::string& text, const std::string&) {
    if (verbose) std::fprintf(stderr, "[box] %s", text.c_str());
  });
  kordal::log::SetExitHook([](int) { std::abort(); });
}
