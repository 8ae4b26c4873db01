#pragma once
// Hardware templates: a freshly reset DAQStructure becomes the set-up of one kind of rig.
// Number 0, and any number without a template of its own, is the blank configuration.
#include <cstdint>
#include <string>

struct DAQStructure;

inline constexpr int32_t kBlankTemplate = 0;
inline constexpr int32_t kImportTemplate = 1;

// Releases the channel, alarm and trigger lists and builds template `number`; `path` is
// the file that template 1 imports. Runs inside ResetDAQConfig with `config_mutex` held.
// Without a DAQStructure it does nothing.
void ApplyHardwareTemplate(DAQStructure* daq, int32_t number, std::string path);
