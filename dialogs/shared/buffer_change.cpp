#include "dialogs/shared/buffer_change.h"

#include <utility>

#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "daq/config_copy.h"
#include "daq/live_file.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "diagram/data_source.h"
#include "realtime/source_data.h"

namespace kordal::dialogs {

std::string BufferLossNotice(uint32_t cycles, const Translate& translate) {
  if (cycles == 0) return {};
  // A catalogue's text is never a format: a wrong translation cannot read arguments that are not there.
  std::string shown = Translated(
      translate, "A change of the set-up needs a new acquisition buffer, which clears the %u acquired cycles.");
  if (const std::size_t at = shown.find("%u"); at != std::string::npos) shown.replace(at, 2, std::to_string(cycles));
  return shown;
}

std::string BufferChangeQuestion(uint32_t cycles, const Translate& translate) {
  const std::string loss = BufferLossNotice(cycles, translate);
  if (loss.empty()) return {};
  return loss + "\n\n" + Translated(translate, "Change the set-up?");
}

bool RebuildLiveFile(DAQStructure* daq) {
  if (daq == nullptr || daq->daq_source == nullptr) return false;
  const bool built = kordal::daq::BuildEmptyLiveFile(daq);
  ResolveCANOutputSignals(daq);
  if (!built) return false;
  daq->display_cycle.store(0);
  daq->refreshed_display_cycle.store(0);
  daq->display_ring_wrapped.store(0);
  return true;
}

void RebuildConfiguration(DAQStructure* daq) {
  if (daq == nullptr) return;
  daq->time_sample_rate = CalculateMaxSampleRate(*daq);
  if (daq->daq_source != nullptr)
    RebuildLiveFile(daq);
  else
    ResolveCANOutputSignals(daq);
}

BufferGate::BufferGate(DAQStructure* daq, BufferQuestion ask, Translate translate)
    : daq_(daq), ask_(std::move(ask)), translate_(std::move(translate)), held_(daq ? AcquiredCycles(*daq) : 0) {}

std::string BufferGate::Loss() const {
  if (agreed_ || replaced_) return {};
  return BufferLossNotice(held_, translate_);
}

bool BufferGate::MayReplace() {
  if (agreed_ || replaced_ || held_ == 0) return true;
  agreed_ = ask_ && ask_(BufferChangeQuestion(held_, translate_));
  refused_ = !agreed_;
  return agreed_;
}

void BufferGate::Agree() { agreed_ = true; }

bool BufferGate::Replace(const std::function<void()>& rebuild) {
  if (!MayReplace()) return false;
  const kordal::daq::NewBufferAgreement agreement;
  rebuild();
  replaced_ = true;
  return true;
}

bool BufferGate::Replace() {
  return Replace([this] { RebuildConfiguration(daq_); });
}

SetupSnapshot::SetupSnapshot(DAQStructure* daq) : daq_(daq) {
  if (daq_ == nullptr) return;
  copy_ = std::make_unique<DAQStructure>();
  kordal::daq::CopyDAQConfig(daq_, copy_.get());
}

SetupSnapshot::~SetupSnapshot() {
  if (copy_) FreeDAQConfig(copy_.get());
}

void SetupSnapshot::Restore(bool rebuild) {
  if (daq_ == nullptr || !copy_) return;
  kordal::daq::SwapDAQConfig(daq_, copy_.get());
  FreeDAQConfig(copy_.get());
  copy_.reset();
  if (rebuild) {
    RebuildConfiguration(daq_);
    return;
  }
  if (FileData* live = daq_->daq_source != nullptr ? daq_->daq_source->file : nullptr) {
    Copy_EngineData(&daq_->engine, &live->engine);
    Calculate_Engine_Geometry(&live->engine);
  }
}

}  // namespace kordal::dialogs
