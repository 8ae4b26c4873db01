#pragma once
// What the program hands the acquisition set-up dialogs (dialogs/shared/daq_setup_environment.h):
// the virtual engine's recording and the data folder of the running application, the user's
// settings through the shared registry object (a stored value is written back at once) and
// the widget library's translation. GUI thread.
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::app {

// Without the application object (tests) the paths are empty; the settings are still the
// registry's.
kordal::dialogs::DAQSetupEnvironment ProgramSetupEnvironment();

}  // namespace kordal::app
