#pragma once
// Editing and deleting the channels of the Configure DAQ dialog's table, without its window:
// a table row mapped back to its record through the configuration's counts, the edit of that
// record in the channel editor (a DAQ channel on a copy that only OK writes back), and the
// deletion of every selected row's record in one pass.
//
// Rows follow the table of dialogs/configure_daq/configure_daq_model.h: D = `analogue_count` +
// `digital_count` DAQ channels, the clock, the trigger, then `vision_count` VISION channels,
// `ls_input_count` low-speed inputs, `can_input_count` CAN channels and `ls_output_count`
// low-speed outputs. The edit places a row by those counts, so a count that promises more
// rows than its list holds edits nothing and is reported; the deletion walks the lists and
// reports a list that disagrees with its count.
//
// The windows (the channel editor, the clock's edit, the boxes) come through ChannelEditUi;
// dialogs/configure_daq/configure_daq_dlg.h implements it. The caller rebuilds and refills the table as the
// results say. GUI thread, while the acquisition is offline: no worker walks the lists, so
// records are unlinked and freed without a lock.
#include <string>
#include <vector>

#include "daq/daq_structure.h"

namespace kordal::dialogs {

// What the channel editor edits for a table row: its mode (dialogs/daq_channel/edit_daq_channel_model.h:
// 2 a DAQ channel, 4 a VISION channel, 5 the clock, 6 the trigger, 8 a low-speed input, 10 a
// CAN channel) and the record (null for the clock and the trigger). Mode 0 edits nothing: a
// low-speed output, a negative row, a row beyond every group (`unknown`), or a row whose list
// is shorter than its count promises (`refusal` names the box: "DAQ channels mismatched to
// channel numbering" and its VISION, LS DAQ and CAN siblings).
struct EditTarget {
  int mode = 0;
  void* record = nullptr;
  const char* refusal = nullptr;
  bool unknown = false;
};
EditTarget EditTargetOf(DAQStructure& daq, long row);

// Copies a DAQ channel field by field into `destination`, its abscissa as a copy of its own
// (the destination's arrays are freed first); the run-time fields (sample count, reference
// template, scan and task places, acquisition filter) stay the destination's. Nothing when
// the two are one record.
void CopyDAQChannel(const DAQChannel& source, DAQChannel* destination);

class ChannelEditUi {
 public:
  virtual ~ChannelEditUi() = default;
  // The channel editor in `mode` on `record` (null for the trigger); true for OK.
  virtual bool RunEditor(DAQStructure* daq, int mode, void* record) = 0;
  // The clock's edit with what follows it (dialogs/configure_daq/setup_changes.h); it shows its own result.
  virtual void EditClock() = 0;
  // An error box captioned "KordalRT".
  virtual void Error(const std::string& text) = 0;
};

// What the table needs after an edit: nothing, a refill, or the configuration rebuilt
// (dialogs/configure_daq/configure_daq_model.h RebuildConfiguration) and then a refill.
enum class EditOutcome { kNothing, kRefill, kRebuild };

// Edits the record of `row` (the first selected row): a DAQ channel on a copy (the NI device
// list refreshed first when it is out of date), written back on OK, where a new name also
// renames every offset and start-of-combustion reference to the old one (rebuild; an OK that
// changed nothing is kNothing, so that no new buffer is built for it); the
// trigger (refill on OK); a VISION channel (rebuild on OK); a low-speed input or a CAN
// channel on its record, which the editor writes only on OK (refill on OK); the clock through
// the UI. A refused row shows its box, a row beyond every group logs "Unknown channel type";
// both edit nothing. kNothing without a DAQStructure.
EditOutcome EditChannelRow(DAQStructure* daq, long row, ChannelEditUi& ui);

// Deletes the records of the `selected` rows of the DAQ, VISION, low-speed input and CAN
// groups (the clock, the trigger and the low-speed outputs are never deleted), unlinking and
// freeing each as the lists free theirs. A DAQ list that disagrees with its two counts logs
// "Mismatch in number of DAQ channels"; a VISION, low-speed input or CAN list that disagrees
// with its count shows "Mismatch in number of VISION signals", "... LS DAQ channels" or
// "... CAN channels" (whether or not a row of it was selected). A group that lost a record
// gets its count set to what it kept (both DAQ counts by kind). The number of records
// deleted: the caller rebuilds once when it is not 0. 0 without a DAQStructure.
std::size_t DeleteChannelRows(DAQStructure* daq, const std::vector<long>& selected, ChannelEditUi& ui);

}  // namespace kordal::dialogs
