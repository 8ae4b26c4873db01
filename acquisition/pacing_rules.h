#pragma once
// The rules of the display pacing, apart from its thread so that they are tested without
// one: the display interval of an engine speed, the newest cycle every channel slot has
// analysed, the debounce of the chassis's user switch and the state of the chassis's
// acquisition LED with its blinking. Plain functions and two small state records; no
// locks, no clock of their own (times are passed in, in seconds), nothing reported.
#include <cstdint>

namespace kordal::acquisition {

inline constexpr uint32_t kDisplayIntervalStart = 125;  // ms, at thread start and run start
inline constexpr uint32_t kDisplayIntervalMin = 10;     // ms
inline constexpr uint32_t kDisplayIntervalMax = 10000;  // ms

// One engine cycle in ms (strokes x 30000 / rpm, single precision, truncated), raised to
// `minimum_ms`, then to 10, and lowered to 10000. A speed of 0 or below gives the lowest
// interval the bounds allow.
uint32_t DisplayIntervalMs(uint32_t strokes, float engine_speed, uint32_t minimum_ms);

// The new display cycle from the last one and the slots' analysed counts (1-based ring
// positions): the smallest count at least `last` and at most the ring size, else the
// smallest count of all (every slot has wrapped); 0 while `last` is not, or at least the
// ring size, gives the ring size. Unsigned comparisons throughout. `last` for no slots.
uint32_t ChooseDisplayCycle(uint32_t last, const uint32_t* counts, uint32_t slots, uint32_t ring_size);

// Where the display stands in a run's ring: its cycle (as ChooseDisplayCycle gives it) and
// whether the ring has been filled once.
struct DisplayMark {
  uint32_t cycle = 0;
  bool ring_full = false;
};

// The mark after the slots' analysed counts `counts`, from `shown`: the ring counts as filled
// once the display cycle goes back or reaches the record's `cycles`. The display thread
// moves the mark with it on its interval; the end of a run with it once more, so that the
// cycles analysed since the last display pass (which the run's events already reported) are
// among those the run keeps.
DisplayMark AdvanceDisplayMark(DisplayMark shown, const uint32_t* counts, uint32_t slots, uint32_t ring_size,
                               uint32_t cycles);

// The chassis switch: a press (0 to 1) asks for the recording to start or stop; after any
// change the switch is ignored for 0.25 s.
class SwitchDebounce {
 public:
  enum class Action { kNone, kStartRecording, kStopRecording };
  // `pressed` the switch now, `now` seconds, `recording` whether the recording runs.
  Action Update(bool pressed, double now, bool recording);

 private:
  bool previous_ = false;
  double deadline_ = 0.0;
};

// LED state codes of the chassis: 0 off, 1 and 2 solid, 4 and 8 their blinking forms.
// The acquisition LED's wanted state: with the acquisition running, 1 while acquiring
// cycles and 2 before, in their blinking forms while recording; 0 otherwise.
uint32_t RequestedAcquisitionLed(uint32_t daq_status, uint32_t daq_sub_state, bool recording);

// Turns a wanted state into the state to show: a blinking form alternates between its
// solid form and 0 every 0.5 s, starting with a toggle at the first call.
class LedBlinker {
 public:
  uint32_t Next(uint32_t requested, double now);

 private:
  uint32_t shown_ = 0;
  double next_toggle_ = 0.0;
};

}  // namespace kordal::acquisition
