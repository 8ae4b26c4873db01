// The debugger-output channel: silent unless TARVEX_DEBUG_OUTPUT is set in the environment,
// then lines go to standard error. The library otherwise writes nothing.
#pragma once

namespace tarvex::platform {

void DebugOutput(const char* text);

}  // namespace tarvex::platform
