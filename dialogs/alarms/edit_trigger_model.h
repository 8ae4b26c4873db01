#pragma once
// What the Edit Trigger dialog shows of an alarm trigger and how its OK writes the trigger,
// without the window (dialogs/alarms/edit_trigger_dlg.h is the dialog): the channel's displayed name
// and units, the test texts, the fixed or multiplied threshold, the per-cycle analysis results
// of the channel that may serve as the reference, the channel a channel selection gives, and
// the checks and write-back of OK.
//
// Test codes and texts: 1 "<", 2 ">", 3 (outside the band) "!=", 4 (inside the band) "==".
// The alarm thread gives codes 3 and 4 that meaning; stored files keep the codes.
//
// Reads the live data file and the analysis-type registry; keeps no state and reports
// nothing. GUI thread (the registry must not change meanwhile).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/alarm_records.h"
#include "util/number_fields.h"

struct FileData;
struct PlotData;

namespace kordal::dialogs {

// The test choice's texts in their order, and a code's text ("-", in no list, for another).
inline constexpr const char* kTriggerTestTexts[] = {">", "<", "!=", "=="};
std::string TriggerTestText(uint32_t code);
// The code of a selected text: ">" or anything else (no selection) gives 2.
uint32_t TriggerTestCode(const std::string& text);

// A per-cycle analysis result of the channel: its name and analysis type id.
struct ReferenceEntry {
  std::string name;
  uint32_t type = 0;
};
std::vector<ReferenceEntry> ReferenceEntries(const FileData* file, const char* channel_name);

struct TriggerShown {
  std::string channel;  // displayed name
  std::string units;
  std::optional<uint32_t> reference;  // the reference type found; none loads a fixed threshold
};
TriggerShown ShowTrigger(const FileData* file, const AlarmTrigger& trigger);

// The channel a channel selection gives: exactly one plot with a y axis over cycles. Copies
// its names, source kind and indices into the trigger and sets the displayed name and units;
// false, changing nothing, for any other selection.
bool TakeChannelChoice(const PlotData* plots, AlarmTrigger& trigger, TriggerShown& shown);

// The dialog's controls when OK is pressed.
struct TriggerReadBack {
  std::string channel;
  bool absolute = false;
  std::string test;  // the selected test text, empty for none
  bool multiplied = false;
  std::string value;
  std::string multiplier;
  std::optional<uint32_t> reference;  // the selected reference type
  std::string alarm_entry;            // the selected alarm entry, empty for none
  std::string band;
};

enum class TriggerRefusal { kNone, kNoChannel, kNoReference };
// Writes the read-back into the trigger in OK's order and enables it; a refusal stops where it
// arises, the fields already taken staying in the trigger. A number that does not read (which
// UnreadableTriggerNumber refuses first) leaves its field as it was.
TriggerRefusal AcceptTrigger(const TriggerReadBack& read_back, AlarmTrigger& trigger);

// A whole text as a decimal number written as the user's locale writes numbers (its decimal
// separator), read by the shared reading of typed numbers; none when it does not read as one or
// lies beyond a float.
std::optional<float> ReadDecimal(const std::string& text);

// The refusal of the first number OK cannot read, naming its field and the text as the shared
// reading of typed numbers does: the fixed "Value" or the "Multiplier", whichever the threshold
// uses, then "Hysteresis"; none when both read. OK keeps the dialog open on it, so that no
// typed threshold is taken as another number.
std::optional<std::string> UnreadableTriggerNumber(const TriggerReadBack& read_back,
                                                   const kordal::util::TranslateText& translate);

}  // namespace kordal::dialogs
