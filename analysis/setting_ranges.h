#pragma once
// The values the numeric analysis, engine and channel settings may take, in one table for
// everything that sets them (the configuration script, dialogs, readers of settings), so
// that no calculation meets a value it cannot use: an angle or window becomes a theta
// index, a range sizes a kernel, a step drives a loop.
//
// Settings are named by keys: an analysis setting by its field name (which is its script
// keyword, "d2p_window"), an engine value as "engine.<field>" ("engine.evo_ca") and a
// channel value as "channel.<field>" ("channel.tdc_offset", "channel.soc_config.start_window").
// Crank angles lie within one engine cycle either side of firing TDC (-90 x strokes to
// +90 x strokes degrees) and spans in degrees (windows, ranges) within one cycle
// (180 x strokes); other ranges are those the settings dialogs show.
//
// Readers of stored settings (the .daq configuration) correct what they load with the
// Correct_* functions: a value the table refuses is reported and replaced, so that a damaged
// file cannot hand a calculation what the script and the dialogs would refuse.
//
// Plain functions of their arguments: no state, callable from any thread.
#include <cstdint>
#include <span>

#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"

struct SettingRange {
  double minimum;
  double maximum;
};

// The range of the setting `key` on an engine of `strokes` strokes (2, else 4). False, with
// *range untouched, for a key without a range of its own: that setting takes any finite value.
bool Setting_Range(const char* key, uint32_t strokes, SettingRange* range);

// True when `value` is a finite number and, for a key with a range, lies within it (both
// ends included).
bool Setting_Value_Valid(const char* key, double value, uint32_t strokes);

// The numeric analysis-wide settings by keyword (their script keywords, which are also their
// keys in the table above): every float and every count of AnalysisSettings that a user sets.
struct AnalysisFloatSetting {
  const char* keyword;
  float AnalysisSettings::*field;
};
struct AnalysisCountSetting {
  const char* keyword;
  uint32_t AnalysisSettings::*field;
};
std::span<const AnalysisFloatSetting> Analysis_Float_Settings();
std::span<const AnalysisCountSetting> Analysis_Count_Settings();

// Keeps `*value` when Setting_Value_Valid accepts it for `key`; otherwise reports at
// LOG_WARNING, naming `origin` (the reader) and `key`, and stores `fallback`. True when the
// value was kept; false (nothing stored) for a null value.
bool Correct_Setting(const char* origin, const char* key, float* value, float fallback, uint32_t strokes);
bool Correct_Setting(const char* origin, const char* key, uint32_t* value, uint32_t fallback, uint32_t strokes);

// Correct_Setting over every numeric analysis-wide setting, each refused value replaced by
// the same field of `fallback` (the settings held before the load). The count replaced;
// 0 for a null record.
uint32_t Correct_Analysis_Settings(const char* origin, AnalysisSettings* settings, const AnalysisSettings& fallback,
                                   uint32_t strokes);

// Keeps an engine's stroke count of 2 or 4; any other ("engine.number_of_strokes") is reported
// as Correct_Setting does and replaced by `fallback`, or by 4 when that is no stroke count
// either. True when the count was kept; false (nothing stored) for a null count.
bool Correct_Strokes(const char* origin, uint32_t* strokes, uint32_t fallback);

// The same over the engine's stroke count, geometry (bore, stroke, conrod length, pin offsets,
// compression ratio, piston factor) and valve events, the latter on its corrected strokes.
uint32_t Correct_Engine_Settings(const char* origin, EngineData* engine, const EngineData& fallback);

// The same over one channel's numeric settings: its TDC offset (fallback 0), the
// offset-correction, start-of-combustion, filter and digitising numbers (fallback: the
// values a fresh channel has). Null records are skipped.
uint32_t Correct_Channel_Settings(const char* origin, float* tdc_offset, OffsetConfig* offset, SOCConfig* soc,
                                  FilterConfig* filter, DigitalConfig* digital, uint32_t strokes);
