/*
 * Copies the analogue part of the acquisition configuration into a self-contained view that the
 * data-file writers can read without holding a lock. The installed provider refills a snapshot on
 * each call and returns a pointer into it. The channel views live in a vector and are also chained
 * through `next`, so the view holds pointers into the snapshot's own storage. A plain copy of a
 * snapshot would therefore still point into the original.
 */
#include "daq/acquisition_view.h"

#include <cstring>
#include <mutex>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"

namespace kordal::daq {

void TakeAcquisitionSetupSnapshot(DAQStructure* daq, AcquisitionSetupSnapshot* snapshot) {
  if (snapshot == nullptr) return;
  // Cleared before the null check, so a reused snapshot doesn't show the channels of an earlier
  // call.
  snapshot->view = {};
  snapshot->channels.clear();
  if (daq == nullptr) return;

  // Held to the end of the function, so that channels, clock input and encoder resolution are read
  // under one lock.
  std::lock_guard lock(daq->device_mutex);
  for (const DAQChannel* channel = daq->daq_channels; channel != nullptr; channel = channel->next) {
    if (!IsAnalogueChannel(*channel)) continue;
    kordal::ifile::AcquisitionChannelView& v = snapshot->channels.emplace_back();
    Copy_Bounded_Text(v.name, sizeof v.name, channel->name);
    Copy_Bounded_Text(v.physical_channel, sizeof v.physical_channel, channel->physical_channel);
    v.tdc_value = channel->tdc_offset;
    // A voltage sensor's sensitivity in bar/V is the channel's slope; a charge sensor's
    // is the transducer gain in pC/bar behind its amplifier.
    v.voltage_sensitivity = channel->slope;
    v.charge_sensitivity = channel->transducer_gain;
    v.amplifier_gain = channel->charge_amp_gain;
    v.sensitivity_kind = channel->gain_type;
    v.input_range = channel->range;
  }
  // Linked after the last channel is added, because growing the vector moves its elements and
  // would leave earlier links dangling. Writing `i + 1 < size` also avoids the unsigned underflow
  // of `size - 1` with no channels.
  for (std::size_t i = 0; i + 1 < snapshot->channels.size(); ++i)
    snapshot->channels[i].next = &snapshot->channels[i + 1];
  kordal::ifile::AcquisitionSetupView& view = snapshot->view;
  view.analog_channels = snapshot->channels.empty() ? nullptr : snapshot->channels.data();
  Copy_Bounded_Text(view.clock_physical_channel, sizeof view.clock_physical_channel, daq->clock_channel);
  view.encoder_resolution = daq->encoder_resolution;
  view.tdc_correction = daq->trigger_tdc_offset;
  if (daq->standard_channels != nullptr)
    std::memcpy(view.standard_channel_state, daq->standard_channels, kStandardChannelCount);
}

void InstallAcquisitionSetupProvider(DAQStructure* daq) {
  if (daq == nullptr) {
    kordal::ifile::Set_Acquisition_Setup_Provider(nullptr);
    return;
  }
  kordal::ifile::Set_Acquisition_Setup_Provider([daq]() -> const kordal::ifile::AcquisitionSetupView* {
    // One snapshot per thread: writers on different threads never share one.
    thread_local AcquisitionSetupSnapshot snapshot;
    TakeAcquisitionSetupSnapshot(daq, &snapshot);
    return &snapshot.view;
  });
}

}  // namespace kordal::daq
