#pragma once
// The end of an acquisition set up by InitialiseAcquisition for a test or a benchmark, in the
// order the program's close takes: the run threads, then the resident ones, then the record
// and its live source.
#include <chrono>

#include "analysis/analysis_types.h"
#include "app/run/acquisition_start.h"
#include "app/run/run_start.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace kordal::testing {

inline void EndAcquisition(DAQStructure* daq, kordal::app::RunThreads* threads, kordal::app::ResidentThreads* resident,
                           DataSource* source) {
  kordal::app::StopRunThreads(daq, threads);
  kordal::app::DeleteRunThreads(threads);
  kordal::app::StopResidentThreads(resident, daq, std::chrono::seconds(5));
  daq->daq_source = nullptr;
  FreeDAQConfig(daq);
  kordal::app::FreeAcquisitionDataSource(source);
  Free_Analysis_Types();
}

}  // namespace kordal::testing
