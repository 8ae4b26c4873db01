#pragma once
// The Edit DAQ Channel dialog without its window: its ten modes, the title and the smallest
// size of each, the clock page's resolution and rate tables, the edited record's name, the
// rule a new channel name must pass, and which operation every control event runs in every
// mode. dialogs/daq_channel/edit_daq_channel_dlg.h is the window.
//
// Modes (fixed for a dialog's life): 1 add and 2 edit an analogue or digital DAQ channel,
// 3 add and 4 edit an ATI VISION channel, 5 the clock, 6 the trigger, 7 add and 8 edit a
// low-speed channel, 9 add and 10 edit a CAN signal; any other value builds an empty frame.
//
// GUI thread for what reads the configuration; the rest is plain data. Nothing here reports.
#include <array>
#include <cstdint>
#include <string>

#include "daq/daq_structure.h"
#include "dialogs/shared/daq_setup_environment.h"

namespace kordal::dialogs {

enum EditorMode : int {
  kAddDAQChannelMode = 1,
  kEditDAQChannelMode = 2,
  kAddVisionChannelMode = 3,
  kEditVisionChannelMode = 4,
  kEditClockMode = 5,
  kEditTriggerMode = 6,
  kAddLSChannelMode = 7,
  kEditLSChannelMode = 8,
  kAddCANSignalMode = 9,
  kEditCANSignalMode = 10,
};

// Modes 1-4 and 7-10, which edit one channel record.
bool IsChannelMode(int mode);
// Modes 1, 3, 7 and 9.
bool IsAddMode(int mode);
// Modes 1-10.
bool HasPage(int mode);

// "Add Channel: \"%s\"" (modes 1, 3, 7, 9) or "Edit Channel: \"%s\"" (2, 4, 8, 10) with the
// channel name, "Edit Clock", "Edit Trigger", and "Edit DAQ Channel" for any other mode; the
// formats pass through the translation.
std::string EditorTitle(int mode, const std::string& channel_name, const Translate& translate);

// The dialog's smallest size: 385 wide, 550 high for the clock and the trigger, else 400.
struct EditorMinimumSize {
  int width;
  int height;
};
EditorMinimumSize MinimumSizeOf(int mode);

// The encoder resolutions the clock page offers (pulses per revolution) and the rates of its
// time-based clock (Hz), in the order shown.
inline constexpr std::array<uint32_t, 76> kResolutionTable = {
    20000, 16384, 14400, 10000, 8192, 7200, 6000, 5000, 4800, 4096, 4000, 3600, 3000, 2880, 2540, 2500,
    2400,  2048,  2000,  1800,  1600, 1500, 1440, 1270, 1250, 1220, 1200, 1024, 1000, 960,  900,  840,
    800,   720,   635,   600,   576,  512,  500,  480,  450,  400,  360,  320,  300,  288,  256,  254,
    250,   240,   225,   200,   192,  180,  160,  153,  150,  144,  128,  120,  100,  96,   90,   80,
    75,    72,    64,    60,    50,   48,   45,   40,   36,   24,   18,   16};
inline constexpr std::array<uint32_t, 24> kRateTable = {
    1000,  2000,   5000,   10000,  20000,  25000,  30000,  40000,  50000,   60000,   70000,   80000,
    90000, 100000, 125000, 150000, 200000, 250000, 300000, 500000, 1000000, 1250000, 1500000, 2000000};

// The longest channel name a record's 64-byte name field holds with its terminating zero.
inline constexpr std::size_t kChannelNameLength = 63;

// The name of the record the mode edits (the first field of every channel record, up to its
// terminator); "UNKNOWN" for the clock, the trigger, another mode or a null record.
std::string RecordName(int mode, const void* record);
// Writes `name` into the record's name field, cut to 63 bytes (never inside a UTF-8
// character) and terminated. Nothing outside the channel modes or for a null record.
void WriteRecordName(int mode, void* record, const std::string& name);

// Whether a channel may be renamed from `own_name` to `name`: not when the name is empty, nor
// when another channel of the configuration's lists or of the live data file (which also holds
// the clock and the standard channels) has it, in any letter case. The channel's own name
// (any case) is never counted as another's.
bool ChannelNameAvailable(const DAQStructure& daq, const std::string& own_name, const std::string& name);

// The control events of the dialog's static event table.
enum class EditorControl {
  kOK,               // button 1032
  kBrowse,           // button 1029
  kProperties,       // button 1028
  kMultiplexButton,  // button 1027
  kChoice1041,       // device (CAN page: message)
  kChoice1040,
  kChoice1039,
  kChoice1038,
  kChoice1037,
  kChoice1036,
  kChoice1035,
  kChoice1034,
  kChoice1033,
  kText1009,
  kText1008,
  kText1007,
  kText1006,
  kText1005,
  kText1004,
  kText1003,
  kResolutionSelected,  // combo box 1000, an entry chosen
  kResolutionEnter,     // combo box 1000, Enter
  kSize,
};

// What a control event does, by mode. The validators are the OK button's.
enum class EditorOperation {
  kNone,
  kValidateDAQChannel,
  kValidateVisionChannel,
  kValidateClock,
  kValidateTrigger,
  kValidateLSChannel,
  kValidateCANSignal,
  kSelectVisionChannel,
  kSelectCANdbFile,
  kEditChannelProperties,
  kChangeDevice,
  kChangeVisionDevice,
  kChangeClockTriggerDevice,
  kChangeLSDevice,
  kChangeCANMessage,
  kClockTypeChanged,
  kTriggerTypeChanged,
  kChangeCANSignal,
  kChannelTypeChanged,
  kActiveEdgeChanged,
  kChangeLSType,
  kChangeCANIdType,
  kPressureUnitsChanged,
  kAdditionalMissingTeethChanged,
  kCylinderChanged,
  kCANScalingChanged,
  kTDCOffsetChanged,
  kUnitsTextChanged,
  kResolutionChosen,
  kResolutionEntered,
  kAlignUnitsText,
};

// The operation of a control event in a mode; kNone where the event does nothing. The OK
// button's is the mode's validator, kNone (valid) for a mode without a page.
EditorOperation OperationFor(EditorControl control, int mode);
// The operation's name as the dialog's member is named ("ValidateDAQChannel", ...).
const char* OperationName(EditorOperation operation);

}  // namespace kordal::dialogs
