#pragma once
// The run states the run buttons show; the menus, the project and the views read them too.
#include <cstdint>

enum GuiRunState : int32_t { kRunStarting = 1, kRunOnline = 2, kRunStopping = 3, kRunOffline = 4 };
