/*
 * Runs one TimeCrankRun to its end and returns 0 whatever the outcome.
 */
#include "acquisition/daq_thread.h"
#include "acquisition/time_crank_run.h"

namespace kordal::acquisition {

int32_t DAQThread::DoTimeToCADAQ() {
  TimeCrankRun run(*this);
  run.Run();
  return 0;
}

}  // namespace kordal::acquisition
