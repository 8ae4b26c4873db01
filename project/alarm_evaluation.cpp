#include "project/alarm_evaluation.h"

#include <wx/defs.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

#include "analysis/abscissa.h"
#include "analysis/analysis_type_ids.h"
#include "acquisition/hand_over.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "realtime/source_data.h"
#include "realtime/source_records.h"
#include "util/gui/messages.h"
#include "util/utilities.h"

namespace kordal::project {

namespace {

using kordal::daq::LogEntry;

class ProgramMessages : public AlarmMessages {
 public:
  void Show(const std::string& text, int icon) override { wxUserMessageBox(wxString::FromUTF8(text), icon); }
  void Remove(const std::string& text, int count) override { wxUserClearMessageBox(wxString::FromUTF8(text), count); }
};

uint32_t RingSize(const DAQStructure& daq) { return daq.cycles + daq.buffer_cycles; }

const FileData* LiveFile(const DAQStructure& daq) { return daq.daq_source ? daq.daq_source->file : nullptr; }

// The analysis state of `type` on `channel` of the live file; ANALYSIS_OFF without one.
uint8_t ResultState(const DAQStructure& daq, uint32_t channel, uint32_t type) {
  const AnalysisConfig* config = kordal::realtime::SourceConfig(daq.daq_source, channel);
  if (!kordal::realtime::HasResults(config, type) || !config->requested) return ANALYSIS_OFF;
  return config->requested[type];
}

// The per-cycle result of `type` on `channel` at ring slot `slot`; 0 where none is kept.
float ResultAt(const DAQStructure& daq, uint32_t channel, uint32_t type, uint32_t slot) {
  const AnalysisConfig* config = kordal::realtime::SourceConfig(daq.daq_source, channel);
  if (!kordal::realtime::HasResults(config, type)) return 0.0f;
  const ChannelData& results = config->results[type];
  // The live file's results hold the whole ring, the buffered cycles beyond those shown too.
  const FileData* file = LiveFile(daq);
  if (!file || !results.data || results.abscissa.type != ABSCISSA_CYCLE || slot >= Held_Cycles(file)) return 0.0f;
  return results.data[slot];
}

// A channel's own value at a ring slot: only a channel of one value per cycle has one.
float ChannelValueAt(const DAQStructure& daq, uint32_t channel, uint32_t slot) {
  const FileData* file = LiveFile(daq);
  if (!file || !file->channels || channel >= file->number_of_channels) return 0.0f;
  const ChannelData& record = file->channels[channel];
  if (record.abscissa.type != ABSCISSA_CYCLE || !record.data || slot >= Held_Cycles(file)) return 0.0f;
  return record.data[slot];
}

// Live parameters are words that other threads keep writing: each is read in one load.
template <typename T>
float LoadWord(const void* value) {
  T word;
  __atomic_load(static_cast<const T*>(value), &word, __ATOMIC_RELAXED);
  return static_cast<float>(word);
}

float ParameterValue(const DAQStructure& daq, uint32_t number) {
  uint32_t type = kElementF32;
  const void* value = GetLiveEngineParameter(number, &daq, &type);
  if (!value) return 0.0f;
  switch (type) {
    case kElementF32: return LoadWord<float>(value);
    case kElementI32: return LoadWord<int32_t>(value);
    default: return LoadWord<uint32_t>(value);
  }
}

float SourceValue(const DAQStructure& daq, const AlarmTrigger& trigger, uint32_t slot) {
  switch (trigger.source) {
    case 1: return ChannelValueAt(daq, trigger.channel_index, slot);
    case 2: return ResultAt(daq, trigger.channel_index, trigger.result_index, slot);
    case 4: return ParameterValue(daq, trigger.result_index);
    default: return 0.0f;
  }
}

// The analysis type a trigger names; false when the registry has none of that name.
bool FindAnalysisType(char* name, uint32_t* type) { return DetermineAnalysisType(name, nullptr, nullptr, type, false); }

void ResolveTrigger(const DAQStructure& daq, AlarmTrigger& trigger) {
  if (trigger.source != 1 && trigger.source != 2) return;
  const FileData* file = LiveFile(daq);
  uint32_t channel = 0;
  if (!file || Find_Channel_By_Name(file, trigger.channel_name, 0, &channel) != 1) {
    LogEntry("Trigger config channel %s not found", trigger.channel_name);
    trigger.enabled = 0;
    return;
  }
  trigger.channel_index = channel;
  if (trigger.source != 2) return;
  uint32_t type = 0;
  if (!FindAnalysisType(trigger.result_name, &type)) {
    LogEntry("Trigger config analysis type %s not found", trigger.result_name);
    trigger.enabled = 0;
  } else {
    trigger.result_index = type;
    // Only a result kept for every cycle has a value at each ring slot.
    if (ResultState(daq, channel, type) < ANALYSIS_REQUESTED) {
      LogEntry("Trigger config channel %s not set for analysis of type %s", trigger.channel_name, trigger.result_name);
      trigger.enabled = 0;
    }
  }
  if (trigger.use_reference != 1) return;
  uint32_t reference = 0;
  if (!FindAnalysisType(trigger.reference_name, &reference)) {
    LogEntry("Trigger config analysis type %s not found for warning multiplier", trigger.reference_name);
    trigger.use_reference = 0;
    return;
  }
  trigger.reference_index = reference;
  if (ResultState(daq, channel, reference) < ANALYSIS_REQUESTED) {
    LogEntry("Trigger config channel %s not set for analysis of type %s for warning multiplier", trigger.channel_name,
             trigger.reference_name);
    trigger.use_reference = 0;
  }
}

void SetCANValue(AlarmDefinition& alarm, float value) {
  if ((alarm.flags & ALARM_CAN_SIGNAL) && alarm.can_message.signals) alarm.can_message.signals->last_value = value;
}

void ApplyFailed(const DAQStructure& daq, AlarmDefinition& alarm, AlarmMessages& messages) {
  LogEntry("Setting LS output failure flag (Timestamp %llu)", static_cast<unsigned long long>(get_microseconds64()));
  if (alarm.flags & ALARM_SHOW_MESSAGE) {
    messages.Show(alarm.message, wxICON_ERROR);
    LogEntry("Alarm send wxUserMessageBox");
  }
  if (alarm.flags & ALARM_CLEAR_OTHER) {
    // Without an alarm of that number there is no message to remove; the call is logged all
    // the same.
    if (const std::string* other = FindAlarmMessage(daq.alarms, static_cast<uint32_t>(alarm.clear_alarm)))
      messages.Remove(*other, -1);
    LogEntry("Alarm send wxUserClearMessageBox");
  }
  SetCANValue(alarm, alarm.can_alarm_value);
  LogEntry((alarm.flags & ALARM_LATCH) ? "Alarm %u latched to failed state" : "Alarm %u set to failed state",
           static_cast<uint32_t>(alarm.number));
}

void ApplyCleared(AlarmDefinition& alarm, AlarmMessages& messages) {
  if (alarm.flags & ALARM_REMOVE_MESSAGE) {
    messages.Remove(alarm.message, -1);
    LogEntry("Alarm send wxUserClearMessageBox");
  }
  SetCANValue(alarm, alarm.can_normal_value);
  LogEntry("Alarm %u cleared", static_cast<uint32_t>(alarm.number));
}

// Bits of the DAQ monitoring word that one pass writes; the polytropic error is kept.
constexpr uint32_t kMonitorPassBits = MONITOR_KEEPING_UP | MONITOR_ANALYSIS_SLOW | MONITOR_ANALYSIS_FAILING |
                                      MONITOR_NO_CHANNELS | MONITOR_POLYTROPIC_UNSEEN | MONITOR_POLYTROPIC_UNREAD |
                                      MONITOR_POLYTROPIC_OK;

uint32_t MonitorSlot(const DAQStructure& daq, uint32_t slot, uint32_t ring, uint32_t word) {
  uint32_t acquired = daq.acquired_counts[slot].load();
  const uint32_t analysed = daq.analysed_counts[slot].load();
  if (analysed > acquired) acquired += ring;
  const uint32_t lag = acquired - analysed;
  if (lag > ring / 10) {
    word |= MONITOR_ANALYSIS_FAILING;
    word &= ~(MONITOR_KEEPING_UP | MONITOR_ANALYSIS_SLOW | MONITOR_NO_CHANNELS);
  } else if (lag > ring / 20) {
    if (!(word & MONITOR_ANALYSIS_FAILING)) {
      word |= MONITOR_ANALYSIS_SLOW;
      word &= ~(MONITOR_KEEPING_UP | MONITOR_NO_CHANNELS);
    }
  } else {
    word &= ~MONITOR_NO_CHANNELS;
  }

  const FileData* file = LiveFile(daq);
  const uint32_t poly = AnalysisType::POLY_COMP;
  if (analysed == 0 || !file || !file->channels || slot >= file->number_of_channels ||
      file->channels[slot].type != CHANNEL_CYLPR || ResultState(daq, slot, poly) < ANALYSIS_REQUESTED)
    return word;
  const float index = ResultAt(daq, slot, poly, analysed - 1);
  if (index < 1.0f || index > 1.5f) {
    word |= MONITOR_POLYTROPIC_ERROR;
    word &= ~(MONITOR_POLYTROPIC_UNSEEN | MONITOR_POLYTROPIC_OK);
  } else if (!(word & MONITOR_POLYTROPIC_ERROR)) {
    word |= MONITOR_POLYTROPIC_OK;
    word &= ~MONITOR_POLYTROPIC_UNSEEN;
  }
  return word & ~MONITOR_POLYTROPIC_UNREAD;
}

}  // namespace

AlarmMessages& UserAlarmMessages() {
  static ProgramMessages messages;
  return messages;
}

uint32_t EvaluateTrigger(const DAQStructure* daq, const AlarmTrigger* trigger, uint32_t slot) {
  if (!daq || !trigger) return kTriggerMissing;
  // A channel's ring index is read under a read claim, so an analysis thread rewriting it (a
  // cycle a lap on) is never read half done. The claim words are atomics every thread shares.
  kordal::acquisition::RingReadClaims claims(const_cast<DAQStructure*>(daq));
  if ((trigger->source == 1 || trigger->source == 2) && !claims.Add(trigger->channel_index, slot))
    return kTriggerMissing;
  float x = SourceValue(*daq, *trigger, slot);
  if (trigger->absolute == 1) x = std::fabs(x);
  const float reference =
      trigger->use_reference == 1 ? ResultAt(*daq, trigger->channel_index, trigger->reference_index, slot) : 1.0f;
  float threshold = trigger->value * reference;
  const float band = trigger->band;
  if (trigger->band_mode == 2) {
    if (trigger->test == ALARM_TEST_LESS) threshold += band;
    if (trigger->test == ALARM_TEST_GREATER) threshold -= band;
  }
  bool tripped = false;
  switch (trigger->test) {
    case ALARM_TEST_LESS: tripped = x < threshold; break;
    case ALARM_TEST_GREATER: tripped = x > threshold; break;
    // Outside the band: a value on an edge, and a value that is not a number, trips.
    case ALARM_TEST_EQUAL: tripped = !(threshold - band < x && x < threshold + band); break;
    case ALARM_TEST_NOT_EQUAL: tripped = threshold - band < x && x < threshold + band; break;
    default: break;
  }
  return tripped ? kTriggerTripped : kTriggerNotTripped;
}

uint32_t IsAlarmTriggered(const DAQStructure* daq, uint32_t number, uint32_t slot) {
  if (!daq) return kTriggerMissing;
  bool tripped = false, missing = false;
  for (const AlarmTrigger* trigger = daq->triggers; trigger; trigger = trigger->next) {
    if (trigger->enabled != 1 || trigger->alarm_number != number) continue;
    const uint32_t result = EvaluateTrigger(daq, trigger, slot);
    tripped = tripped || result == kTriggerTripped;
    missing = missing || result == kTriggerMissing;
  }
  return tripped ? kTriggerTripped : missing ? kTriggerMissing : kTriggerNotTripped;
}

const std::string* FindAlarmMessage(const AlarmDefinition* alarms, uint32_t number) {
  const std::string* found = nullptr;
  for (const AlarmDefinition* alarm = alarms; alarm; alarm = alarm->next)
    if (static_cast<uint32_t>(alarm->number) == number) found = &alarm->message;
  return found;
}

void ResolveAlarmTriggers(DAQStructure* daq) {
  if (!daq) return;
  for (AlarmDefinition* alarm = daq->alarms; alarm; alarm = alarm->next) alarm->armed = 1;
  for (AlarmTrigger* trigger = daq->triggers; trigger; trigger = trigger->next) ResolveTrigger(*daq, *trigger);
}

void ResetAlarms(DAQStructure* daq, AlarmMessages& messages) {
  if (!daq) return;
  for (AlarmDefinition* alarm = daq->alarms; alarm; alarm = alarm->next) {
    alarm->state = ALARM_OK;
    if (alarm->flags & ALARM_SHOW_MESSAGE) messages.Remove(alarm->message, -1);
  }
  daq->monitor_flags.store(0);
  LogEntry("Alarms reset");
}

void AlarmEvaluator::Restart() {
  position_ = 0;
  wrapped_ = false;
  kept_for_.clear();
  results_.clear();
}

uint32_t AlarmEvaluator::Tripped(const DAQStructure* daq, size_t alarm, uint32_t number, uint32_t slot) {
  uint8_t& result = results_[alarm][slot];
  if (result == kTriggerMissing) result = static_cast<uint8_t>(IsAlarmTriggered(daq, number, slot));
  return result;
}

void AlarmEvaluator::Evaluate(DAQStructure* daq, uint32_t display_cycle, AlarmMessages& messages) {
  if (!daq) return;
  const uint32_t ring = RingSize(*daq);
  if (ring == 0) return;
  // What was kept belongs to the alarms and the ring it was kept for.
  size_t count = 0;
  bool same = ring == ring_;
  for (const AlarmDefinition* alarm = daq->alarms; alarm; alarm = alarm->next, ++count)
    same = same && count < kept_for_.size() && kept_for_[count] == alarm;
  if (!same || count != kept_for_.size()) {
    ring_ = ring;
    kept_for_.clear();
    for (const AlarmDefinition* alarm = daq->alarms; alarm; alarm = alarm->next) kept_for_.push_back(alarm);
    results_.assign(count, std::vector<uint8_t>(ring, kTriggerMissing));
  }

  display_cycle = std::min(display_cycle, ring);
  position_ = std::min(position_, ring);
  const uint32_t end = display_cycle < position_ ? display_cycle + ring : display_cycle;
  for (uint32_t i = position_; i < end; ++i) {
    uint32_t slot = i;
    if (i >= ring) {
      slot = i - ring;
      wrapped_ = true;
    }
    size_t index = 0;
    for (AlarmDefinition* alarm = daq->alarms; alarm; alarm = alarm->next, ++index) {
      const uint32_t number = static_cast<uint32_t>(alarm->number);
      // A new cycle in the slot: what the slot gave a lap ago is gone. A cycle that could not
      // be read (being rewritten a lap on) decides nothing: the alarm keeps its state.
      const uint32_t result = IsAlarmTriggered(daq, number, slot);
      if (result == kTriggerMissing) continue;
      results_[index][slot] = static_cast<uint8_t>(result);
      if ((alarm->state == ALARM_FAILED && (alarm->flags & ALARM_LATCH)) || alarm->armed != 1) continue;
      // A window longer than the ring would count slots twice.
      const int64_t window = std::min(alarm->window_cycles, ring);
      int64_t first = static_cast<int64_t>(slot) - window + 1;
      if (!wrapped_ && first < 0) first = 0;
      uint32_t tripped = 0;
      for (int64_t k = first; k <= static_cast<int64_t>(slot); ++k) {
        const uint32_t at = static_cast<uint32_t>(k < 0 ? k + ring : k);
        if (Tripped(daq, index, number, at) == kTriggerTripped) ++tripped;
      }
      const uint32_t state = tripped >= alarm->required_cycles ? ALARM_FAILED : ALARM_OK;
      if (state == alarm->state) continue;
      alarm->state = state;
      alarm->log_event = state;
      if (state == ALARM_FAILED)
        ApplyFailed(*daq, *alarm, messages);
      else
        ApplyCleared(*alarm, messages);
    }
  }
  position_ = display_cycle;
}

uint32_t MonitorDAQ(DAQStructure* daq, uint32_t previous, AlarmMessages& messages) {
  if (!daq) return previous;
  const uint32_t ring = RingSize(*daq);
  uint32_t word = MONITOR_KEEPING_UP | MONITOR_NO_CHANNELS | MONITOR_POLYTROPIC_UNSEEN | MONITOR_POLYTROPIC_UNREAD;
  {
    // The run start replaces the slot arrays under this lock.
    std::lock_guard<std::mutex> lock(daq->run_area_mutex);
    if (daq->acquired_counts && daq->analysed_counts)
      for (uint32_t slot = 0; slot < daq->slot_count; ++slot) word = MonitorSlot(*daq, slot, ring, word);
  }
  const uint32_t old = daq->monitor_flags.load();
  const uint32_t now = (old & ~(kMonitorPassBits | MONITOR_POLYTROPIC_ERROR)) | (word & kMonitorPassBits) |
                       ((old | word) & MONITOR_POLYTROPIC_ERROR);
  daq->monitor_flags.store(now);
  if ((now & MONITOR_POLYTROPIC_ERROR) && !(previous & MONITOR_POLYTROPIC_ERROR))
    messages.Show(wxGetTranslation("Combustion Monitor Failure: Polytropic index out of range").utf8_string(),
                  wxICON_WARNING);
  return now;
}

}  // namespace kordal::project
