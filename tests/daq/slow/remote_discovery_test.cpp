// Waiting for a remote unit that never answers takes the full ten seconds.
#include <gtest/gtest.h>

#include "daq/nidaqmx/ni_discovery.h"
#include "tests/support/log_capture.h"

namespace {

TEST(RemoteDiscovery, ARemoteUnitThatNeverAnswersTimesOut) {
  LogCapture log;
  DAQStructure daq;
  kordal::daq::SetRemoteOperation(true);
  NIDAQmx_GetInfo(&daq, &daq.devices, true);
  kordal::daq::SetRemoteOperation(false);
  EXPECT_EQ(daq.remote_config_request.load(), 1);
  EXPECT_TRUE(log.Has(LOG_WARNING, "Timed out waiting to download remote hardware information"));
  EXPECT_EQ(daq.devices, nullptr);
}

}  // namespace
