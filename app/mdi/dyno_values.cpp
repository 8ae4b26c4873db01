#include "app/mdi/dyno_values.h"

#include <cmath>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/filedata.h"
#include "util/gui/window_helpers.h"

namespace kordal::app {

namespace {

// Fuel, injector and air constants of the test bed, all single precision as the panel has
// always computed them.
constexpr float kFuelDensity = 835.0f;              // kg/m3 at the reference temperature
constexpr float kFuelReferenceTemperature = 15.0f;  // C
constexpr float kFuelExpansion = 0.000824f;         // per K
constexpr float kFuelBulkModulus = 1.545e9f;        // Pa
constexpr float kInjectorBackPressure = 10.0f;      // bar
constexpr float kNozzleDischarge = 0.81f;
constexpr float kNozzleHoleArea = 1.1309734e-8f;  // m2, a hole of 0.12 mm
constexpr float kNozzleHoles = 8.0f;
constexpr float kLowerHeatingValue = 42612.0f;  // kJ/kg
constexpr float kAirGasConstant = 287.0f;       // J/(kg K)
constexpr float kZeroCelsius = 273.15f;
// Kept at the test bed's figure rather than 60000 / 2 pi so that readings match its own.
constexpr float kPowerConstant = 9548.8f;
constexpr float kKilowattToHorsepower = 1.3410221f;
constexpr float kNewtonMetreToPoundFoot = 0.7375621f;
constexpr float kPi = 3.14159265358979f;
constexpr float kLowestAirTemperature = -40.0f;
constexpr float kDefaultAirTemperature = 25.0f;

// How many values a channel's buffer holds: a cycle's samples for every cycle over crank angle
// or frequency, one value a cycle (samples_per_cycle of them) over cycles, and one run of
// samples_per_cycle values for any other kind.
std::size_t BufferLength(const ChannelData& channel, uint32_t cycles) {
  const std::size_t per_cycle = channel.samples_per_cycle;
  switch (channel.abscissa.type) {
    case ABSCISSA_CRANKANGLE:
    case ABSCISSA_FREQUENCY: return per_cycle * cycles;
    case ABSCISSA_HISTOGRAM: return std::size_t{800} * cycles;
    default: return per_cycle;
  }
}

float Reading(const DynoReadings& readings, DynoChannel channel, float fallback) {
  return readings[channel].value_or(fallback);
}

}  // namespace

uint32_t DynoCycleSlot(uint32_t daq_status, uint32_t display_cycle) {
  if (daq_status != kDynoStatusRunning || display_cycle == 0) return 0;
  return display_cycle - 1;
}

std::optional<float> DynoBufferValue(const float* buffer, std::size_t length, uint32_t slot) {
  if (buffer == nullptr || slot >= length) return std::nullopt;
  return buffer[slot];
}

DynoReadings ReadDynoChannels(const FileData* file, AnalysisCollection* collection, uint32_t slot) {
  DynoReadings readings;
  if (file == nullptr || file->channels == nullptr) return readings;
  for (std::size_t i = 0; i < kDynoChannelCount; ++i) {
    uint32_t index = 0;
    if (Find_Channel_By_Name(file, kDynoChannelNames[i], 0, &index) == 0) continue;
    if (i != kDynoImep) {
      const ChannelData& channel = file->channels[index];
      readings[i] = DynoBufferValue(channel.data, BufferLength(channel, file->number_of_cycles), slot);
      continue;
    }
    // The cylinder pressure is shown by its net IMEP, which only an analysed channel has.
    const AnalysisConfig* config = collection != nullptr ? Find_AnalysisConfig(collection, index) : nullptr;
    if (config == nullptr || config->results == nullptr || AnalysisType::NET_IMEP >= config->number_of_types) continue;
    const ChannelData& result = config->results[AnalysisType::NET_IMEP];
    readings[i] = DynoBufferValue(result.data, std::size_t{result.samples_per_cycle} * config->cycles, slot);
  }
  return readings;
}

DynoValues ComputeDynoValues(const DynoReadings& readings, const EngineData& engine) {
  const float n = Reading(readings, kDynoSpeed, 0.0f);
  const float torque = Reading(readings, kDynoTorque, 0.0f);
  const float imep = Reading(readings, kDynoImep, 0.0f);
  const float pedal = Reading(readings, kDynoPedal, 0.0f);
  const float timing = Reading(readings, kDynoTiming, 0.0f);
  const float t1 = Reading(readings, kDynoPulse1, 0.0f);
  const float t2 = Reading(readings, kDynoPulse2, 0.0f);
  const float p_fuel = Reading(readings, kDynoFuelPressure, 0.0f);
  const float t_fuel = Reading(readings, kDynoFuelTemperature, 0.0f);
  const float m_air = Reading(readings, kDynoMassAirFlow, 0.0f) / 60.0f / 60.0f;
  float t_air = Reading(readings, kDynoAirTemperature, kDefaultAirTemperature);
  if (t_air < kLowestAirTemperature) t_air = kLowestAirTemperature;
  const float p_man = Reading(readings, kDynoManifoldPressure, 0.0f) * 0.1f;

  const float z = static_cast<float>(engine.number_of_cylinders);
  const float strokes = static_cast<float>(engine.number_of_strokes);
  // Only a four-stroke engine fires every second revolution; anything else counts as two.
  const float f_c = engine.number_of_strokes == 4 ? n / 2.0f / 60.0f : n / 60.0f;
  const float v_d = z * engine.swept_volume * 1e-9f;
  const float power = torque * n / kPowerConstant;
  const float bmep = torque * strokes * kPi / v_d * 1e-5f;
  const float dp = (p_fuel - kInjectorBackPressure) * 1e5f;
  const float rho_fuel =
      kFuelDensity / (1.0f + kFuelExpansion * (t_fuel - kFuelReferenceTemperature)) / (1.0f - dp / kFuelBulkModulus);
  const float m_inj = (kNozzleDischarge * kNozzleHoleArea) * std::sqrt(2.0f * rho_fuel * dp) * kNozzleHoles;
  const float m_fuel = static_cast<float>(static_cast<double>(f_c * z * m_inj * (t1 + t2)) * 1e-6);
  const float rho_air = p_man * 1000.0f / kAirGasConstant / (t_air + kZeroCelsius);
  const float m_th = rho_air * v_d * f_c;
  const float ve = m_th > 0.0f ? m_air / m_th * 100.0f : m_th;
  const float bsfc = power > 0.0f ? m_fuel / power * 3.6e6f : 0.0f;
  const float p_fuel_power = m_fuel * kLowerHeatingValue;
  const float bte = p_fuel_power > 0.0f ? power / p_fuel_power * 100.0f : p_fuel_power;

  return {n,
          torque,
          power,
          power * kKilowattToHorsepower,
          torque * kNewtonMetreToPoundFoot,
          pedal,
          timing,
          t1,
          m_fuel * 60.0f * 60.0f,
          bmep,
          m_air * 60.0f * 60.0f,
          bte,
          bsfc,
          imep,
          ve};
}

DynoTexts FormatDynoValues(const DynoValues& values) {
  DynoTexts texts;
  for (std::size_t i = 0; i < kDynoValueCount; ++i) {
    if (!std::isfinite(values[i])) {
      texts[i] = "-";
      continue;
    }
    texts[i] = wxString::Format(kDynoValueFormats[i], static_cast<double>(values[i]));
    FormatNumberString(texts[i]);
  }
  return texts;
}

DynoTexts ComputeDynoTexts(uint32_t daq_status, const DynoReadings& readings, const EngineData& engine) {
  if (daq_status != kDynoStatusRunning) return {};
  return FormatDynoValues(ComputeDynoValues(readings, engine));
}

}  // namespace kordal::app
