// The VISION thread (see comms/vision_thread.h).
#include "comms/vision_thread.h"

#include <chrono>

#include "acquisition/hand_over.h"
#include "acquisition/ls_input_thread.h"
#include "analysis/filedata.h"
#include "daq/log_entry.h"
#include "platform/threads/thread_name.h"
#include "util/utilities.h"

namespace kordal::comms {

using kordal::daq::LogEntry;

namespace {
constexpr uint32_t kThreadIdSlot = 10;
}  // namespace

VisionThread::VisionThread(DAQStructure* daq, std::condition_variable* condition)
    : RunConsumerThread("Vision Thread", daq, daq ? daq->vision_mutex : nullptr, condition,
                        daq ? &daq->state_vision : nullptr),
      recorder_(daq) {}

VisionThread::~VisionThread() {
  if (IsRunning()) Delete();
  Wait();
}

void VisionThread::Starting() {
  const int id = kordal::threads::CurrentThreadId();
  LogEntry("wxVisionThread: Started with id %d", id);
  SetThreadName(kCurrentThread, "VISION Thread");
  daq()->thread_ids[kThreadIdSlot].store(static_cast<uint32_t>(id));
  recorder_.Configure();
}

void VisionThread::StorePass() {
  DAQStructure& d = *daq();
  const uint32_t ring = d.cycles + d.buffer_cycles;
  if (d.daq_status.load() != DAQ_RUNNING || ring == 0 || !d.acquired_counts) return;
  const auto t0 = std::chrono::steady_clock::now();
  const uint32_t reference = d.reference_slot.load() < d.slot_count ? d.acquired_counts[d.reference_slot].load() : 0;
  const uint32_t due = reference % ring + 1;  // the count of a signal that holds the cycle being acquired
  const uint32_t segment = d.segment.load();
  for (const VisionSignal& signal : recorder_.signals()) {
    if (signal.slot >= d.slot_count) continue;
    const uint32_t acquired = d.acquired_counts[signal.slot].load();
    if (acquired == due || signal.channel->segment != segment) continue;
    const ChannelData* live = static_cast<const ChannelData*>(signal.channel->links[0]);
    if (!live) continue;
    const float value = recorder_.Value(signal);
    const uint32_t count = kordal::acquisition::StoreCycleValue(live->data, ring, acquired, reference, value,
                                                                d.missing_vision_data == 1);
    kordal::acquisition::SetChannelSegment(&d, signal.slot, count, true);
  }
  const std::chrono::duration<float, std::milli> spent = std::chrono::steady_clock::now() - t0;
  d.time_vision.store(spent.count());
}

void VisionThread::WaitTimedOut() {
  LogEntry("Vision thread timed out waiting for segment signal (DAQ Status %u)", daq()->daq_status.load());
}

void VisionThread::Ending() {
  daq()->state_vision.store(THREAD_FINISHING);
  recorder_.Finish();
  recorder_.Release();
}

}  // namespace kordal::comms
