#pragma once
// The CAN output message editor of the Configure CANbus dialog, without its window: the
// operations of the "CANbus Output" page over the dialog's working list of messages (a list
// it owns, not the DAQStructure's), and the rows the page's list shows.
//
// Rows are one per signal, messages in list order and each message's signals in order; the
// running row number is the only link between a row and its signal. GUI thread; nothing here
// reports except the log entry of an unknown signal source.
#include <cstdint>
#include <string>
#include <vector>

#include "daq/can_records.h"

struct CANInputChannel;
struct DAQStructure;
struct PlotData;

namespace kordal::dialogs {

inline constexpr uint32_t kLargestStandardIdentifier = 0x7FF;

// "Msg%08X" with the low 29 bits of a 29-bit identifier, otherwise "Msg%03X".
std::string CANMessageName(uint32_t identifier);
// "0x%08X" with the low 29 bits of a 29-bit identifier, otherwise "0x%03X".
std::string CANIdentifierText(uint32_t identifier);
// Names every message that has at least one signal after its identifier.
void NameCANMessages(CANOutputMessage* list);
// The messages with identifiers up to 0x1FFFFFFF in ascending order at the front; larger ones
// (29-bit, bit 31 set) keep their relative order after them.
void SortCANMessages(CANOutputMessage** head);

// One source the Select Channels dialog gave (one plot of its list).
struct CANSignalSource {
  uint32_t kind = 0;        // 1 raw channel, 2 analysis result, 4 engine parameter
  uint32_t channel = 0;     // the y axis's channel index in the live file
  int32_t statistic = -1;   // the plot's statistic selector
  uint32_t type = 0;        // analysis type, or engine-parameter number
  std::string name;         // the y axis's texts
  std::string units;
  std::string description;
};

// The sources of a plot list the Select Channels dialog gave: one per plot with a y axis, its
// kind, channel, analysis type or parameter number and texts, and the plot's statistic.
std::vector<CANSignalSource> CANSignalSourcesOf(const PlotData* plots);

// "Signed": 16-bit signals of data type UInt32 scaled over the source's range; "Float":
// 32-bit Float signals with factor 1 and offset 0.
enum class CANSignalForm { kSixteenBit, kFloat };

// Appends one signal per source to `*list` (new messages as they fill: four 16-bit or two
// Float signals each, from 0x100 or one above the largest identifier, the largest free one
// below 2048 once that is taken or too large), then sorts the list. `daq` gives the live file,
// its blocks and the CoV/LNV unit setting (`analysis_config.stats_type`, 1: ratio). A source of
// another kind is logged ("Invalid CAN signal data source type") and its signal stays.
void AddCANSignals(CANOutputMessage** list, const std::vector<CANSignalSource>& sources, CANSignalForm form,
                   const DAQStructure& daq);

struct CANMessageRow {
  std::string columns[6];  // Message, Channel, Start, Length, Format, Source
  bool unknown_source = false;
  bool selected = false;  // the signal's one-shot marker was set (now cleared)
  CANOutputMessage* message = nullptr;
  CANSignal* signal = nullptr;
};
// The rows of the list; clears every signal's `selected` marker.
std::vector<CANMessageRow> CANMessageRows(CANOutputMessage* list);

// Removes the signals of the selected rows (`selected[row]`), then every message left without
// a signal. Identifiers and names of the rest stay.
void DeleteCANRows(CANOutputMessage** list, const std::vector<bool>& selected);

// "-" (direction -1) or "+" (+1): each message with a selected row takes the nearest free
// identifier below (down to 1) or above (up to 2047) its own, keeping it when none is free;
// the selected signals are marked to stay selected, the list is sorted and named again.
void MoveCANIdentifiers(CANOutputMessage** list, const std::vector<bool>& selected, int direction);

// The channel record the channel editor edits a signal on: the signal's texts, data type,
// scaling, layout and multiplex value, the message's identifier and name and, when it has one,
// its multiplexer signal.
void ToEditedChannel(const CANOutputMessage& message, const CANSignal& signal, CANInputChannel* record);
// The editor's OK: those fields back into the signal and the message (the message's name, the
// signal's source and the list's order stay as they are).
void FromEditedChannel(const CANInputChannel& record, CANOutputMessage* message, CANSignal* signal);

}  // namespace kordal::dialogs
