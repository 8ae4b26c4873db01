#include "dialogs/daq_channel/edit_daq_channel_model.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/filedata.h"
#include "analysis/utils.h"
#include "diagram/data_source.h"
#include "util/shown_text.h"

namespace kordal::dialogs {

namespace {

using Op = EditorOperation;

// One row of the event table: the operation in modes 1 to 10.
struct DispatchRow {
  EditorControl control;
  std::array<Op, 10> by_mode;
};

constexpr Op N = Op::kNone;

// clang-format off
constexpr DispatchRow kDispatch[] = {
  //                                   1                          2                          3                          4                          5                               6                               7                        8                        9                         10
  {EditorControl::kOK,         {Op::kValidateDAQChannel,   Op::kValidateDAQChannel,   Op::kValidateVisionChannel, Op::kValidateVisionChannel, Op::kValidateClock,            Op::kValidateTrigger,           Op::kValidateLSChannel, Op::kValidateLSChannel, Op::kValidateCANSignal, Op::kValidateCANSignal}},
  {EditorControl::kBrowse,     {N,                         N,                         Op::kSelectVisionChannel,  Op::kSelectVisionChannel,  N,                              N,                              N,                      N,                      Op::kSelectCANdbFile,   Op::kSelectCANdbFile}},
  {EditorControl::kProperties, {Op::kEditChannelProperties, Op::kEditChannelProperties, N,                      N,                         N,                              N,                              N,                      N,                      N,                      N}},
  {EditorControl::kChoice1041, {Op::kChangeDevice,         Op::kChangeDevice,         Op::kChangeVisionDevice,   Op::kChangeVisionDevice,   Op::kChangeClockTriggerDevice, Op::kChangeClockTriggerDevice, Op::kChangeLSDevice,   Op::kChangeLSDevice,   Op::kChangeCANMessage,  Op::kChangeCANMessage}},
  {EditorControl::kChoice1040, {N,                         N,                         N,                         N,                         Op::kClockTypeChanged,         Op::kTriggerTypeChanged,       N,                      N,                      Op::kChangeCANSignal,   Op::kChangeCANSignal}},
  {EditorControl::kChoice1039, {Op::kChannelTypeChanged,   Op::kChannelTypeChanged,   N,                         N,                         Op::kActiveEdgeChanged,        Op::kActiveEdgeChanged,        Op::kChangeLSType,     Op::kChangeLSType,     Op::kChangeCANIdType,   Op::kChangeCANIdType}},
  {EditorControl::kChoice1038, {Op::kPressureUnitsChanged, Op::kPressureUnitsChanged, N,                         N,                         N,                              Op::kAdditionalMissingTeethChanged, N,                  N,                      N,                      N}},
  {EditorControl::kChoice1037, {Op::kChangeDevice,         Op::kChangeDevice,         N,                         N,                         N,                              N,                              N,                      N,                      Op::kCANScalingChanged, Op::kCANScalingChanged}},
  {EditorControl::kChoice1036, {Op::kCylinderChanged,      Op::kCylinderChanged,      N,                         N,                         N,                              N,                              N,                      N,                      N,                      N}},
  {EditorControl::kText1009,   {N,                         N,                         N,                         N,                         N,                              Op::kTDCOffsetChanged,         N,                      N,                      Op::kCANScalingChanged, Op::kCANScalingChanged}},
  {EditorControl::kText1008,   {N,                         N,                         N,                         N,                         N,                              N,                              N,                      N,                      Op::kCANScalingChanged, Op::kCANScalingChanged}},
  {EditorControl::kText1004,   {Op::kUnitsTextChanged,     Op::kUnitsTextChanged,     N,                         N,                         N,                              N,                              Op::kUnitsTextChanged, Op::kUnitsTextChanged, Op::kUnitsTextChanged,  Op::kUnitsTextChanged}},
  {EditorControl::kText1003,   {N,                         N,                         N,                         N,                         N,                              N,                              N,                      N,                      Op::kCANScalingChanged, Op::kCANScalingChanged}},
  {EditorControl::kResolutionSelected, {N,                 N,                         N,                         N,                         Op::kResolutionChosen,         N,                              N,                      N,                      N,                      N}},
  {EditorControl::kResolutionEnter,    {N,                 N,                         N,                         N,                         Op::kResolutionEntered,        N,                              N,                      N,                      N,                      N}},
  {EditorControl::kSize,       {Op::kAlignUnitsText,       Op::kAlignUnitsText,       N,                         N,                         N,                              N,                              Op::kAlignUnitsText,   Op::kAlignUnitsText,   N,                      N}},
};
// clang-format on

constexpr const char* kOperationNames[] = {
    "None",
    "ValidateDAQChannel",
    "ValidateVisionChannel",
    "ValidateClock",
    "ValidateTrigger",
    "ValidateLSChannel",
    "ValidateCANSignal",
    "SelectVisionChannel",
    "SelectCANdbFile",
    "EditChannelProperties",
    "OnChangeDevice",
    "OnChangeVisionDevice",
    "OnChangeClockTriggerDevice",
    "OnChangeLSDevice",
    "OnChangeCANMessage",
    "OnClockTypeChanged",
    "OnTriggerTypeChanged",
    "OnChangeCANSignal",
    "OnChannelTypeChanged",
    "OnActiveEdgeChanged",
    "OnChangeLSType",
    "OnChangeCANIdType",
    "OnPressureUnitsChanged",
    "OnAdditionalMissingTeethChanged",
    "OnCylinderChanged",
    "OnCANScalingChanged",
    "OnTDCOffsetChanged",
    "OnUnitsTextChanged",
    "OnResolutionSelected",
    "OnResolutionEnter",
    "AlignUnitsText",
};
static_assert(std::size(kOperationNames) == static_cast<std::size_t>(EditorOperation::kAlignUnitsText) + 1);

// Every channel record begins with its 64-byte name.
constexpr std::size_t kNameFieldSize = kChannelNameLength + 1;
static_assert(offsetof(DAQChannel, name) == 0 && sizeof(DAQChannel::name) == kNameFieldSize);
static_assert(offsetof(VisionChannel, name) == 0 && sizeof(VisionChannel::name) == kNameFieldSize);
static_assert(offsetof(LSChannel, name) == 0 && sizeof(LSChannel::name) == kNameFieldSize);
static_assert(offsetof(CANInputChannel, name) == 0 && sizeof(CANInputChannel::name) == kNameFieldSize);

template <class Record>
void AddNames(const Record* list, std::vector<const char*>* names) {
  for (const Record* record = list; record != nullptr; record = record->next) names->push_back(record->name);
}

std::vector<const char*> TakenNames(const DAQStructure& daq) {
  std::vector<const char*> names;
  AddNames(daq.daq_channels, &names);
  AddNames(daq.vision_channels, &names);
  AddNames(daq.ls_input_channels, &names);
  AddNames(daq.ls_output_channels, &names);
  AddNames(daq.can_input_channels, &names);
  const FileData* live = daq.daq_source != nullptr ? daq.daq_source->file : nullptr;
  if (live != nullptr && live->channels != nullptr)
    for (uint32_t i = 0; i < live->number_of_channels; ++i) names.push_back(live->channels[i].name);
  return names;
}

bool SameName(const char* a, const std::string& b) {
  return Case_Insensitive_Match(a, b.c_str(), static_cast<int>(kNameFieldSize)) == 1;
}

}  // namespace

bool IsChannelMode(int mode) { return (mode >= 1 && mode <= 4) || (mode >= 7 && mode <= 10); }
bool IsAddMode(int mode) { return mode == 1 || mode == 3 || mode == 7 || mode == 9; }
bool HasPage(int mode) { return mode >= 1 && mode <= 10; }

std::string EditorTitle(int mode, const std::string& channel_name, const Translate& translate) {
  if (mode == kEditClockMode) return Translated(translate, "Edit Clock");
  if (mode == kEditTriggerMode) return Translated(translate, "Edit Trigger");
  if (!IsChannelMode(mode)) return Translated(translate, "Edit DAQ Channel");
  return kordal::util::Filled(Translated(translate, IsAddMode(mode) ? "Add Channel: \"%s\"" : "Edit Channel: \"%s\""),
                              {channel_name});
}

EditorMinimumSize MinimumSizeOf(int mode) {
  const bool tall = mode == kEditClockMode || mode == kEditTriggerMode;
  return {385, tall ? 550 : 400};
}

std::string RecordName(int mode, const void* record) {
  if (!IsChannelMode(mode) || record == nullptr) return "UNKNOWN";
  const char* name = static_cast<const char*>(record);
  return std::string(name, strnlen(name, kNameFieldSize));
}

void WriteRecordName(int mode, void* record, const std::string& name) {
  if (!IsChannelMode(mode) || record == nullptr) return;
  char* field = static_cast<char*>(record);
  std::memset(field, 0, kNameFieldSize);
  Copy_Bounded_Text(field, kNameFieldSize, name.c_str());
}

bool ChannelNameAvailable(const DAQStructure& daq, const std::string& own_name, const std::string& name) {
  if (name.empty()) return false;
  if (SameName(own_name.c_str(), name)) return true;
  for (const char* taken : TakenNames(daq))
    if (!SameName(taken, own_name) && SameName(taken, name)) return false;
  return true;
}

EditorOperation OperationFor(EditorControl control, int mode) {
  if (!HasPage(mode)) return Op::kNone;
  for (const DispatchRow& row : kDispatch)
    if (row.control == control) return row.by_mode[static_cast<std::size_t>(mode - 1)];
  return Op::kNone;
}

const char* OperationName(EditorOperation operation) { return kOperationNames[static_cast<std::size_t>(operation)]; }

}  // namespace kordal::dialogs
