#pragma once
// What the running program gives its housekeeping thread (comms/housekeeping_thread.h): the
// dump folder's crash reports, the update check over the program's web access, the main
// window's crash-upload request, the pop-ups, and the crash handler installed again when the
// update service changed its settings. The settings are read and written on the GUI thread,
// which owns them; a worker's access waits for it there.
#include <functional>

#include "comms/housekeeping_thread.h"
#include "comms/update_check.h"

class MainFrame;

namespace kordal::app {

// Runs `work` with the program's settings on the GUI thread (at once when called there);
// false when no GUI thread could run it (the program is ending).
bool RunWithProgramRegistry(const std::function<void(wxConfigBase& registry)>& work);

// The update check's context in this program; built on the GUI thread.
kordal::comms::UpdateCheckContext ProgramUpdateCheckContext(DAQStructure* daq);

// The services of the program's housekeeping thread; built on the GUI thread before it runs.
kordal::comms::HouseKeepingServices ProgramHouseKeepingServices(MainFrame* frame, DAQStructure* daq,
                                                                kordal::comms::HouseKeepingThread* thread);

}  // namespace kordal::app
