/*
 * Computes pacing decisions from the values passed in: display interval, display cycle, switch
 * actions and LED states. AdvanceDisplayMark builds on ChooseDisplayCycle, and LedBlinker takes
 * the codes RequestedAcquisitionLed returns. Only the debounce and the blinker keep state between
 * calls.
 */
#include "acquisition/pacing_rules.h"

#include "daq/daq_structure.h"

namespace kordal::acquisition {

namespace {
constexpr double kDebounceSeconds = 0.25;
constexpr double kBlinkSeconds = 0.5;
}  // namespace

uint32_t DisplayIntervalMs(uint32_t strokes, float engine_speed, uint32_t minimum_ms) {
  uint32_t interval = 0;
  if (engine_speed > 0.0f) {
    const float ms = static_cast<float>(strokes) * 30000.0f / engine_speed;
    // Compared as a float first, since a very low speed could exceed what the integer cast can
    // hold. Four strokes at 1200 rpm give 100 ms.
    interval = ms >= static_cast<float>(kDisplayIntervalMax) ? kDisplayIntervalMax + 1 : static_cast<uint32_t>(ms);
  }
  if (interval < minimum_ms) interval = minimum_ms;
  if (interval < kDisplayIntervalMin) interval = kDisplayIntervalMin;
  if (interval > kDisplayIntervalMax) interval = kDisplayIntervalMax;
  return interval;
}

uint32_t ChooseDisplayCycle(uint32_t last, const uint32_t* counts, uint32_t slots, uint32_t ring_size) {
  if (!counts || slots == 0) return last;
  bool found = false;
  uint32_t next = 0;
  uint32_t smallest = counts[0];
  for (uint32_t i = 0; i < slots; ++i) {
    const uint32_t n = counts[i];
    if (n < smallest) smallest = n;
    // With counts 5, 8 and 3 and a ring of 10, a `last` of 4 gives 5; a `last` of 9 finds no match
    // and falls back to 3.
    if (n >= last && n <= ring_size && (!found || n < next)) {
      next = n;
      found = true;
    }
  }
  if (!found) next = smallest;
  if ((next == 0 && last != 0) || next >= ring_size) next = ring_size;
  return next;
}

DisplayMark AdvanceDisplayMark(DisplayMark shown, const uint32_t* counts, uint32_t slots, uint32_t ring_size,
                               uint32_t cycles) {
  const uint32_t next = ChooseDisplayCycle(shown.cycle, counts, slots, ring_size);
  return {next, shown.ring_full || next < shown.cycle || next >= cycles};
}

SwitchDebounce::Action SwitchDebounce::Update(bool pressed, double now, bool recording) {
  // previous_ is left alone during the dead time, so a change that persists is still acted on at
  // the first call after it.
  if (now <= deadline_) return Action::kNone;
  Action action = Action::kNone;
  if (!previous_ && pressed) {
    action = recording ? Action::kStopRecording : Action::kStartRecording;
    deadline_ = now + kDebounceSeconds;
  } else if (previous_ && !pressed) {
    deadline_ = now + kDebounceSeconds;
  }
  previous_ = pressed;
  return action;
}

uint32_t RequestedAcquisitionLed(uint32_t daq_status, uint32_t daq_sub_state, bool recording) {
  if (daq_status != DAQ_RUNNING) return 0;
  if (daq_sub_state == ACQUIRING) return recording ? 4 : 1;
  return recording ? 8 : 2;
}

uint32_t LedBlinker::Next(uint32_t requested, double now) {
  if (requested != 4 && requested != 8) {
    shown_ = requested;
    return shown_;
  }
  if (now > next_toggle_) {
    shown_ = shown_ != 0 ? 0 : (requested == 4 ? 1 : 2);
    next_toggle_ = now + kBlinkSeconds;
  }
  return shown_;
}

}  // namespace kordal::acquisition
