/*
 * Passes text to standard error, on a setting read once, at the first call.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace tarvex::platform {

void DebugOutput(const char* text) {
  static const bool enabled = std::getenv("TARVEX_DEBUG_OUTPUT") != nullptr;
  if (enabled) std::fputs(text, stderr);
}

}  // namespace tarvex::platform
