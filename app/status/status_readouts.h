#pragma once
// The engine-speed and trigger-wheel read-outs of the status bar's second and third fields,
// free of the widget library. While the acquisition still searches for the missing tooth
// both are marked approximate with "~", and the wheel measured is compared with the
// configuration: twenty disagreeing refreshes, or twenty with an abnormal gap, ask for one
// warning each (the caller shows it), until a refresh resets the count.
//
// GUI thread, inside the status-bar refresh; nothing here fails or reports.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/status/status_text.h"

struct DAQStructure;

namespace kordal::app {

struct WheelInput {
  uint32_t status = 0;  // the derived status
  uint32_t sub_state = 0;
  uint32_t speed_readout = 0;  // 0: no measured speed is shown
  uint32_t resolution = 0;     // clock pulses per revolution
  float engine_speed = 0.0f;
  float tooth_speed = 0.0f;
  uint32_t counted_cycles = 0;
  uint32_t measured_teeth = 0;
  uint32_t measured_gaps = 0;  // 100: an abnormal gap
  uint32_t wheel_teeth = 0;
  uint32_t wheel_gaps = 0;
  uint32_t missing_tooth_type = 0;
  bool cdm_count = false;
  bool gap_a = false, gap_a_seen = false;
  bool gap_b = false, gap_b_seen = false;
};
// `status` is the derived status, which the record does not hold.
WheelInput ReadWheelInput(const DAQStructure& daq, uint32_t status);

// The missing teeth a missing-tooth type code stands for.
uint32_t ExpectedMissingTeeth(uint32_t missing_tooth_type);

struct WheelTexts {
  std::string speed;
  std::string wheel;
  bool mismatch_message = false;  // "The measured trigger wheel profile does not match ..."
  bool fault_message = false;     // "The missing tooth profile is not normal. ..."
};

// Keeps the mismatch and fault counts for the whole run of the program.
class WheelReadout {
 public:
  WheelTexts Next(const WheelInput& in, const Translate& translate = {});
  uint32_t MismatchCount() const { return mismatch_; }
  uint32_t FaultCount() const { return fault_; }

  static constexpr uint32_t kMessageCount = 20;

 private:
  uint32_t mismatch_ = 0;
  uint32_t fault_ = 0;
};

// The widest texts of the speed field (to 20000 rpm, approximate or not) and of the wheel
// field (its longest patterns, a 3600-pulse encoder among them).
inline constexpr std::array<const char*, 2> kWidestSpeedTexts = {"~ 20000 RPM", "20000 RPM"};
inline constexpr std::array<const char*, 4> kWidestWheelTexts = {"~ 3600-3 CDM", "360-3-2-2 CDM", "3600 CDM",
                                                                 "~ 360-3 CDM"};

// Widths in pixels of the status bar's five fields: the state 23 and the information 18
// times `m` (the width of "M" in the bar's font), the speed and the wheel fields as wide as
// the widest of their texts that `text_width` measures in the bar's font, plus `padding`
// (the field's margins) and never narrower than 8 and 6 times `m`; the last field takes the
// rest (-1). Measured at the bar's font, the fields follow the font and the display's DPI.
std::array<int, 5> StatusFieldWidths(int m, int padding, const std::function<int(const char*)>& text_width);

}  // namespace kordal::app
