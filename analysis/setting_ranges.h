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
// Plain functions of their arguments: no state, callable from any thread.
#include <cstdint>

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
