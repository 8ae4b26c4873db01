#pragma once
// The dyno panel's computed test-bed values: engine power, torque in pound-feet, fuel flow
// through the injectors, air flow, brake and indicated mean effective pressure, brake specific
// fuel consumption, brake thermal efficiency and volumetric efficiency, worked out in single
// precision from twelve named test-bed channels of one cycle and the engine record.
//
// The computation is a plain function so that it can be checked without the panel, an
// acquisition or a display. Nothing here fails: a channel that is missing (no channel bears the
// name, or its buffer does not reach the slot read) takes its default, and a value that comes
// out not finite (a rail below the injector's back pressure, a swept volume of 0) is shown as
// "-" rather than as whatever printf makes of a NaN.
#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct AnalysisCollection;
struct EngineData;
struct FileData;

namespace kordal::app {

// The DAQ status word while an acquisition runs; any other status blanks the texts.
inline constexpr uint32_t kDynoStatusRunning = 3;

// The channels read, in the order they are looked up.
enum DynoChannel : std::size_t {
  kDynoSpeed,
  kDynoTorque,
  kDynoImep,  // the cylinder-pressure channel's net IMEP result, not its samples
  kDynoPedal,
  kDynoTiming,
  kDynoPulse1,
  kDynoPulse2,
  kDynoFuelPressure,
  kDynoFuelTemperature,
  kDynoMassAirFlow,
  kDynoAirTemperature,
  kDynoManifoldPressure,
  kDynoChannelCount
};
inline constexpr std::array<const char*, kDynoChannelCount> kDynoChannelNames = {
    "DYNO_SPEED", "DYNO_TORQUE", "CYLPR1", "TPS1", "MainA", "AttInj1",
    "AttInj2",    "FuelP",       "TFuel",  "MAF",  "TAir",  "MAP"};

inline constexpr std::size_t kDynoValueCount = 15;
// printf formats of the fifteen value texts, in the panel's order.
inline constexpr std::array<const char*, kDynoValueCount> kDynoValueFormats = {
    "%0.0f", "%0.0f", "%0.0f", "%0.0f", "%0.0f", "%0.1f", "%0.1f", "%0.0f",
    "%0.2f", "%0.1f", "%0.2f", "%0.0f", "%0.1f", "%0.1f", "%0.0f"};

// One cycle's channel readings; an empty entry is a channel that is missing.
using DynoReadings = std::array<std::optional<float>, kDynoChannelCount>;
using DynoValues = std::array<float, kDynoValueCount>;
using DynoTexts = std::array<wxString, kDynoValueCount>;

// The ring slot shown: the newest cycle every analysis has finished (display cycle - 1, 0 for
// a display cycle of 0), and slot 0 whenever the acquisition is not running.
uint32_t DynoCycleSlot(uint32_t daq_status, uint32_t display_cycle);

// Element `slot` of a channel buffer holding `length` values; empty when there is no buffer or
// it does not reach the slot, so that the channel counts as missing instead of being read
// past its end.
std::optional<float> DynoBufferValue(const float* buffer, std::size_t length, uint32_t slot);

// The twelve channels' readings for ring slot `slot`, each found by name (any kind, without
// regard to case) in `file`; "CYLPR1" gives the net IMEP result that `collection` keeps for that
// channel. A name no channel bears, a channel without analysis results, or a buffer short of
// the slot leaves the reading empty. Null arguments give all readings empty.
DynoReadings ReadDynoChannels(const FileData* file, AnalysisCollection* collection, uint32_t slot);

// The fifteen values in the panel's order, computed in single precision; missing channels take
// their defaults (0, the air temperature 25 C) and an air temperature below -40 C counts as
// -40 C. The engine gives the cylinder count, the strokes and one cylinder's swept volume (mm3).
DynoValues ComputeDynoValues(const DynoReadings& readings, const EngineData& engine);

// Each value formatted with its row's format and tidied with FormatNumberString; "-" for a
// value that is not finite.
DynoTexts FormatDynoValues(const DynoValues& values);

// What the panel's fifteen value texts show: all empty unless `daq_status` is running.
DynoTexts ComputeDynoTexts(uint32_t daq_status, const DynoReadings& readings, const EngineData& engine);

}  // namespace kordal::app
