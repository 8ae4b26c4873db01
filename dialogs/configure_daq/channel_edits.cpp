/*
 * Maps table rows to channel records, group by group in the table's order, and then either runs an
 * editor on the record or unlinks and frees it. Editing finds its row from the configuration's
 * counts, while deletion walks the lists with one running row number, so both have to keep the
 * same group order. A DAQ channel is edited on a private copy and compared with its record before
 * anything is written back; the other kinds are edited in place. Nothing here rebuilds the
 * configuration: the returned outcome or number of deletions tells the caller what has to follow.
 */
#include "dialogs/configure_daq/channel_edits.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "analysis/abscissa.h"
#include "daq/channel_records.h"
#include "daq/device_backup.h"
#include "daq/records.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

template <class Record>
Record* NthRecord(Record* list, long n) {
  // Null when the list holds `n` records or fewer: with three records, n = 2 gives the last and n
  // = 3 gives null. RecordOfGroup turns that null into the refusal.
  for (; list != nullptr && n > 0; --n) list = list->next;
  return list;
}

// The record `n` steps into `list`, or the group's refusal when the list ends first.
template <class Record>
EditTarget RecordOfGroup(Record* list, long n, int mode, const char* refusal) {
  Record* record = NthRecord(list, n);
  if (record == nullptr) return {0, nullptr, refusal, false};
  return {mode, record, nullptr, false};
}

long Count(uint32_t count) { return static_cast<long>(count); }

}  // namespace

EditTarget EditTargetOf(DAQStructure& daq, long row) {
  if (row < 0) return {};
  const long daq_rows = Count(daq.analogue_count) + Count(daq.digital_count);
  // Analogue and digital channels share one list, so the row is the position in it whatever the
  // kinds.
  if (row < daq_rows)
    return RecordOfGroup(daq.daq_channels, row, kEditDAQChannelMode, "DAQ channels mismatched to channel numbering");
  if (row == daq_rows) return {kEditClockMode, nullptr, nullptr, false};
  if (row == daq_rows + 1) return {kEditTriggerMode, nullptr, nullptr, false};
  // With 3 analogue, 1 digital and 2 VISION channels, the clock is row 4, the trigger row 5 and
  // `first` is 6. Row 7 is then VISION record 1, and the low-speed inputs start at row 8.
  long first = daq_rows + 2;  // the first row of the group in hand
  if (row < first + Count(daq.vision_count))
    return RecordOfGroup(daq.vision_channels, row - first, kEditVisionChannelMode,
                         "VISION channels mismatched to channel numbering");
  first += Count(daq.vision_count);
  if (row < first + Count(daq.ls_input_count))
    return RecordOfGroup(daq.ls_input_channels, row - first, kEditLSChannelMode,
                         "LS DAQ channels mismatched to channel numbering");
  first += Count(daq.ls_input_count);
  if (row < first + Count(daq.can_input_count))
    return RecordOfGroup(daq.can_input_channels, row - first, kEditCANSignalMode,
                         "CAN DAQ channels mismatched to channel numbering");
  first += Count(daq.can_input_count);
  if (row < first + Count(daq.ls_output_count)) return {};  // low-speed outputs are not edited here
  return {0, nullptr, nullptr, true};
}

void CopyDAQChannel(const DAQChannel& source, DAQChannel* destination) {
  if (destination == nullptr || &source == destination) return;
  // The assignment below overwrites the whole record, so what must stay the destination's is saved
  // first. `next` is not put back: it comes from the source, and the editor's write-back keeps the
  // list intact because its copy took `next` from the same record.
  const DAQChannel kept = *destination;
  *destination = source;
  // The destination needs its own array pointers back before Copy_Abscissa; otherwise both records
  // would share the source's arrays and the destination's would be lost.
  destination->abscissa = kept.abscissa;
  Copy_Abscissa(&source.abscissa, &destination->abscissa);
  destination->samples_per_cycle = kept.samples_per_cycle;
  destination->reference_template = kept.reference_template;
  destination->daq_position = kept.daq_position;
  destination->task_index = kept.task_index;
  destination->acquisition_filter = kept.acquisition_filter;
}

namespace {

// The editor works on a copy with an abscissa of its own, freed whatever the editor answers.
class EditedDAQChannel {
 public:
  explicit EditedDAQChannel(const DAQChannel& record) {
    // Has to come before CopyDAQChannel, whose abscissa copy first frees the arrays the
    // destination holds.
    Initialise_Abscissa(&copy_.abscissa);
    CopyDAQChannel(record, &copy_);
  }
  ~EditedDAQChannel() { Free_Abscissa(&copy_.abscissa); }
  // Not copyable, since two objects would free the same abscissa arrays.
  EditedDAQChannel(const EditedDAQChannel&) = delete;
  EditedDAQChannel& operator=(const EditedDAQChannel&) = delete;
  DAQChannel* get() { return &copy_; }

 private:
  DAQChannel copy_{};
};

// The stored half of a channel with the run-time fields and the abscissa's arrays blanked.
DAQChannel StoredFields(const DAQChannel& channel) {
  DAQChannel stored;
  // SameChannel compares raw bytes, padding included, which memcpy carries over and a member-wise
  // assignment need not.
  std::memcpy(&stored, &channel, sizeof stored);
  std::memset(&stored.abscissa, 0, sizeof stored.abscissa);
  std::memset(&stored.acquisition_filter, 0, sizeof stored.acquisition_filter);
  // The working copy has zeros in the run-time fields, which CopyDAQChannel leaves to the
  // destination. Unless they are blanked on both sides, an untouched channel could look changed.
  stored.samples_per_cycle = 0;
  stored.reference_template = nullptr;
  stored.daq_position = 0;
  stored.task_index = 0;
  stored.next = nullptr;
  return stored;
}

// Whether the editor's OK left the channel as it was: then nothing needs a new buffer.
bool SameChannel(const DAQChannel& a, const DAQChannel& b) {
  const DAQChannel x = StoredFields(a);
  const DAQChannel y = StoredFields(b);
  // The abscissas are compared by content, because the copy's arrays lie at other addresses than
  // the record's.
  return std::memcmp(&x, &y, sizeof x) == 0 && abscissa_equal(&a.abscissa, &b.abscissa);
}

EditOutcome EditDAQChannel(DAQStructure* daq, DAQChannel* record, ChannelEditUi& ui) {
  EditedDAQChannel copy(*record);
  RefreshChangedNIDevices(daq);
  if (!ui.RunEditor(daq, kEditDAQChannelMode, copy.get()) || SameChannel(*copy.get(), *record))
    return EditOutcome::kNothing;
  // Both names are taken before the write-back, which replaces the old name in the record.
  const std::string old_name = RecordName(kEditDAQChannelMode, record);
  const std::string new_name = RecordName(kEditDAQChannelMode, copy.get());
  if (new_name != old_name) RenameChannelReferences(daq->daq_channels, old_name.c_str(), new_name.c_str());
  CopyDAQChannel(*copy.get(), record);
  return EditOutcome::kRebuild;
}

}  // namespace

EditOutcome EditChannelRow(DAQStructure* daq, long row, ChannelEditUi& ui) {
  if (daq == nullptr) return EditOutcome::kNothing;
  const EditTarget target = EditTargetOf(*daq, row);
  if (target.refusal != nullptr) ui.Error(target.refusal);
  if (target.unknown) logmessage(LOG_NOTICE, "Unknown channel type\n");
  // A refused or unknown row has mode 0 and ends in the default case.
  switch (target.mode) {
    case kEditDAQChannelMode: return EditDAQChannel(daq, static_cast<DAQChannel*>(target.record), ui);
    // The clock's edit does its own rebuild and refill, so reporting either here would repeat it.
    case kEditClockMode: ui.EditClock(); return EditOutcome::kNothing;
    case kEditVisionChannelMode:
      return ui.RunEditor(daq, target.mode, target.record) ? EditOutcome::kRebuild : EditOutcome::kNothing;
    case kEditTriggerMode:
    case kEditLSChannelMode:
    case kEditCANSignalMode:
      // A renamed low-speed or CAN channel shows its new name at once.
      return ui.RunEditor(daq, target.mode, target.record) ? EditOutcome::kRefill : EditOutcome::kNothing;
    default: return EditOutcome::kNothing;
  }
}

namespace {

struct GroupDeletion {
  std::size_t kept = 0;
  std::size_t deleted = 0;
};

// Walks one list, advancing `row` by one for every record; a record whose row is selected is
// unlinked and freed by `free_list` (the list's own free routine, on the lone record).
template <class Record, class FreeList>
GroupDeletion DeleteSelectedOf(Record** head, long* row, const std::vector<long>& selected, FreeList free_list) {
  GroupDeletion result;
  // `link` is the pointer that leads to the current record. After an unlink it already leads to
  // the next one, so only a kept record moves it on. `row` counts deleted records too, so the
  // selected numbers keep their meaning throughout the pass.
  for (Record** link = head; *link != nullptr; ++*row) {
    Record* record = *link;
    if (std::find(selected.begin(), selected.end(), *row) == selected.end()) {
      ++result.kept;
      link = &record->next;
      continue;
    }
    // Unlinking comes first because the free routine takes a whole list and would otherwise go on
    // to the records behind this one.
    kordal::daq::UnlinkRecord(head, record);
    free_list(&record);
    ++result.deleted;
  }
  return result;
}

// A list that disagrees with its count is reported; a count whose group lost a record becomes
// what the group kept.
void SettleCount(const GroupDeletion& result, uint32_t* count, const char* mismatch, ChannelEditUi& ui) {
  // Kept plus deleted is the list's length before the pass. With a count of 5 and a list of 4, the
  // box appears either way; the count stays 5 if nothing was deleted and becomes 3 after one
  // deletion.
  if (result.kept + result.deleted != *count) ui.Error(mismatch);
  if (result.deleted > 0) *count = static_cast<uint32_t>(result.kept);
}

std::size_t DeleteDAQChannels(DAQStructure* daq, long* row, const std::vector<long>& selected) {
  const GroupDeletion result = DeleteSelectedOf(&daq->daq_channels, row, selected, kordal::daq::FreeDAQChannelList);
  if (result.kept + result.deleted != static_cast<std::size_t>(daq->analogue_count) + daq->digital_count)
    logmessage(LOG_WARNING, "Mismatch in number of DAQ channels\n");
  // GroupDeletion does not tell the kinds apart, so the remaining list is counted again. This
  // follows the comparison above, which needs the old counts.
  if (result.deleted > 0) kordal::daq::CountDAQChannels(daq->daq_channels, &daq->analogue_count, &daq->digital_count);
  return result.deleted;
}

}  // namespace

std::size_t DeleteChannelRows(DAQStructure* daq, const std::vector<long>& selected, ChannelEditUi& ui) {
  if (daq == nullptr) return 0;
  long row = 0;
  std::size_t deleted = DeleteDAQChannels(daq, &row, selected);
  // After four DAQ records `row` is 4; skipping two puts the first VISION record at row 6, as in
  // EditTargetOf.
  row += 2;  // the clock and the trigger
  const GroupDeletion vision =
      DeleteSelectedOf(&daq->vision_channels, &row, selected, kordal::daq::FreeVisionChannelList);
  SettleCount(vision, &daq->vision_count, "Mismatch in number of VISION signals", ui);
  const GroupDeletion inputs =
      DeleteSelectedOf(&daq->ls_input_channels, &row, selected, kordal::daq::FreeLSChannelList);
  SettleCount(inputs, &daq->ls_input_count, "Mismatch in number of LS DAQ channels", ui);
  const GroupDeletion can =
      DeleteSelectedOf(&daq->can_input_channels, &row, selected, kordal::daq::FreeCANInputChannelList);
  SettleCount(can, &daq->can_input_count, "Mismatch in number of CAN channels", ui);
  // The low-speed outputs are the table's last group, so leaving them out shifts no other row.
  return deleted + vision.deleted + inputs.deleted + can.deleted;
}

}  // namespace kordal::dialogs
