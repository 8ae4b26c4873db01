#pragma once
// Hardware templates: a freshly reset DAQStructure becomes the set-up of one kind of rig.
// Number 0, and any number without a template of its own, is the blank configuration.
#include <cstdint>
#include <string>

struct AlarmTrigger;
struct DAQStructure;

inline constexpr int32_t kBlankTemplate = 0;
inline constexpr int32_t kImportTemplate = 1;

// Releases the channel, alarm and trigger lists and builds template `number`; `path` is
// the file that template 1 imports. Runs inside ResetDAQConfig with `config_mutex` held.
// Without a DAQStructure it does nothing.
void ApplyHardwareTemplate(DAQStructure* daq, int32_t number, std::string path);

// Appends a trigger at the end of the configuration's `triggers`: enabled, test ">", value,
// band and reference cleared, on `channel_name` and the result or parameter `type_name` of
// `source` (1 cycle-based channel, 2 analysis result), naming alarm `alarm_number`. Null,
// adding nothing, without a DAQStructure or, for source 2, when the analysis-type registry
// does not know `type_name`. The caller sets the value, band and reference.
AlarmTrigger* AddAlarmTrigger(DAQStructure* daq, uint32_t alarm_number, uint32_t source, const char* channel_name,
                              const char* type_name);
