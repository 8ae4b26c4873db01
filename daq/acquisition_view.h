#pragma once
// The data-file writers' view of the acquisition set-up, taken from the DAQStructure.
//
// The I-File and CSV writers see the set-up only through an AcquisitionSetupView that a
// provider hands them. The program installs the provider built here at start-up; each
// call takes a snapshot of the configuration's analogue channels (under `device_mutex`),
// the clock input, the encoder resolution, the trigger's TDC offset as the TDC
// correction, and the standard channel states. A snapshot stays valid on the calling
// thread until that thread's next call.
#include <vector>

#include "formats/ifile_extensions.h"

struct DAQStructure;

namespace kordal::daq {

// A view with its own storage; `view.analog_channels` points into `channels`.
struct AcquisitionSetupSnapshot {
  kordal::ifile::AcquisitionSetupView view;
  std::vector<kordal::ifile::AcquisitionChannelView> channels;
};

// Fills a snapshot from the configuration; an empty view for a null DAQStructure.
void TakeAcquisitionSetupSnapshot(DAQStructure* daq, AcquisitionSetupSnapshot* snapshot);

// Installs the writers' provider for `daq` (null: the writers see no set-up). The record
// must outlive the installation.
void InstallAcquisitionSetupProvider(DAQStructure* daq);

}  // namespace kordal::daq
