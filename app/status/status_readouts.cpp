#include "app/status/status_readouts.h"

#include <algorithm>
#include <cstdio>

#include "daq/channel_records.h"
#include "daq/daq_structure.h"

namespace kordal::app {

namespace {

std::string Tr(const Translate& translate, const char* text) { return translate ? translate(text) : std::string(text); }

// `text` with its one "%0.0f" replaced by `value` rounded to a whole number.
std::string FillWhole(const std::string& text, float value) {
  const std::size_t at = text.find("%0.0f");
  if (at == std::string::npos) return text;
  char number[32];
  std::snprintf(number, sizeof number, "%0.0f", static_cast<double>(value));
  return text.substr(0, at) + number + text.substr(at + 5);
}

}  // namespace

WheelInput ReadWheelInput(const DAQStructure& daq, uint32_t status) {
  WheelInput in;
  in.status = status;
  in.sub_state = daq.daq_sub_state.load();
  in.speed_readout = static_cast<uint32_t>(daq.speed_calculation);
  in.resolution = daq.encoder_resolution;
  in.engine_speed = daq.engine_speed.load();
  in.tooth_speed = daq.tooth_speed.load();
  in.counted_cycles = daq.run_cycle_count.load();
  in.measured_teeth = daq.search_teeth.load();
  in.measured_gaps = daq.search_gaps.load();
  in.wheel_teeth = daq.sync_teeth.load();
  in.wheel_gaps = daq.sync_gaps.load();
  in.missing_tooth_type = daq.trigger_type;
  in.cdm_count = daq.cdm_counter_enabled == 1;
  in.gap_a = daq.double_gap_sync == 1;
  in.gap_a_seen = daq.double_gap_seen.load() == 1;
  in.gap_b = daq.triple_gap_sync == 1;
  in.gap_b_seen = daq.single_gap_seen.load() == 1;
  return in;
}

uint32_t ExpectedMissingTeeth(uint32_t missing_tooth_type) {
  switch (missing_tooth_type) {
    case TRIGGER_3_MISSING_TEETH: return 3;
    case TRIGGER_2_MISSING_TEETH:
    case TRIGGER_BOSCH_QUICK_START: return 2;
    case TRIGGER_1_MISSING_TOOTH: return 1;
    default: return 0;
  }
}

WheelTexts WheelReadout::Next(const WheelInput& in, const Translate& translate) {
  WheelTexts out;
  if (in.status != DAQ_RUNNING) return out;
  const bool searching = in.sub_state == SEARCHING_FOR_MISSING_TOOTH || in.counted_cycles < 3;

  if (in.speed_readout == 0)
    out.speed = "-";
  else if (searching || in.resolution != in.wheel_teeth)
    out.speed = FillWhole(Tr(translate, "~ %0.0f"), in.tooth_speed);
  else
    out.speed = FillWhole(Tr(translate, "%0.0f"), in.engine_speed);
  out.speed += " RPM";

  const uint32_t n = in.measured_teeth, m = in.measured_gaps;
  if (searching) {
    if (m == 100) {
      ++fault_;
    } else if (m != 0) {
      out.wheel = FillNumbers("~ %u-%u CDM", {n, m});
      if ((in.resolution != n || ExpectedMissingTeeth(in.missing_tooth_type) != m) && mismatch_ != 0xFFFFFFFFu)
        ++mismatch_;
      fault_ = 0;
    } else if (n != 0) {
      out.wheel = FillNumbers("~ %u CDM", {n});
    } else {
      mismatch_ = 0;
      fault_ = 0;
    }
    out.mismatch_message = mismatch_ == kMessageCount;
    out.fault_message = fault_ == kMessageCount;
    return out;
  }

  const uint32_t w = in.wheel_teeth, g = in.wheel_gaps;
  if (g != 0) {
    if (in.gap_a && in.gap_a_seen)
      out.wheel = FillNumbers("%u-%u-%u-%u CDM", {w, g, 2, 2});
    else if (in.gap_b && in.gap_b_seen)
      out.wheel = FillNumbers("%u-%u-%u CDM", {w, g, 1});
    else
      out.wheel = FillNumbers("%u-%u CDM", {w, g});
  } else if (in.cdm_count) {
    out.wheel = in.resolution != w && n != 0 ? FillNumbers("~ %u CDM", {n}) : FillNumbers("%u CDM", {w});
  } else {
    out.wheel = "- CDM";
  }
  mismatch_ = 0;
  fault_ = 0;
  return out;
}

std::array<int, 5> StatusFieldWidths(int m, int padding, const std::function<int(const char*)>& text_width) {
  const auto widest = [&](const auto& texts) {
    int width = 0;
    for (const char* text : texts) width = std::max(width, text_width(text));
    return width + padding;
  };
  return {23 * m, std::max(8 * m, widest(kWidestSpeedTexts)), std::max(6 * m, widest(kWidestWheelTexts)), 18 * m, -1};
}

}  // namespace kordal::app
