// The time-to-crank-angle mode is not part of this build yet: a run on an interpolated crank
// clock with the NI-DAQmx back-end ends at once with an error end so that the main window
// finishes the run as after any failed start.
#include "acquisition/daq_thread.h"
#include "daq/log_entry.h"

namespace kordal::acquisition {

namespace {

int32_t EndUnavailableMode(DAQStructure& daq, EventSink& events, const char* mode) {
  kordal::daq::LogEntry("wxDAQThread: %s acquisition is not available", mode);
  daq.daq_status.exchange(DAQ_FINISHING);
  daq.daq_sub_state = ERROR_DURING_DAQ;
  events.PostEvent(RunEvent::kFinished);
  return 0;
}

}  // namespace

int32_t DAQThread::DoTimeToCADAQ() { return EndUnavailableMode(*daq_, *events_, "Time-to-crank-angle"); }

}  // namespace kordal::acquisition
