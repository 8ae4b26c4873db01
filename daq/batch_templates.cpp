/*
 * Reads and writes the block of batch templates as a linked list of named plot lists, followed by
 * a text and an option word. The reader empties the set first, then appends nodes in file order,
 * and a failed read empties it again, so a caller does not see half a block. The writer emits the
 * same fields in the same order, and both use the same version limits: nothing below 192, no text
 * and option below 193. A field added to one side must be added to the other at the same place.
 */
#include "daq/batch_templates.h"

#include "daq/daq_file_io.h"
#include "daq/records.h"
#include "diagram/plot_list.h"

void FreePlotListSet(BatchTemplateSet* set) {
  if (set == nullptr) return;
  kordal::daq::DeleteList(&set->templates, [](BatchTemplate* node) { FreePlotList(&node->plots); });
}

namespace kordal::daq {

namespace {

constexpr uint32_t kFirstBatchVersion = 192;
constexpr uint32_t kFirstChoiceVersion = 193;
constexpr uint32_t kResetOption = 2;
constexpr std::size_t kTextSize = 64;
// The smallest encodings of a template and of an item, which Expect uses to hold a count against
// the bytes left: 100 templates need at least 800 bytes, so a damaged count is refused before its
// nodes are allocated.
constexpr std::size_t kTemplateBytes = 8;  // an empty name and no items
constexpr std::size_t kItemBytes = 36;     // empty texts and strings
constexpr DAQCountRule kTemplateCount{"", nullptr, 0, 0};

void Reset(BatchTemplateSet* set) {
  FreePlotListSet(set);
  set->text.clear();
  set->option = kResetOption;
}

}  // namespace

bool ReadBatchTemplates(BatchTemplateSet* set, DAQFileReader& in) {
  if (set == nullptr) return false;
  Reset(set);
  const uint32_t v = in.version();
  if (v > kDAQFileVersion) return false;
  if (v < kFirstBatchVersion) return true;
  // A count that disagrees with its complement fails the reader where it stands: a .daq load
  // ends there, config.app goes on after the block.
  uint32_t count = 0, complement = 0;
  if (!in.U32(&count) || !in.U32(&complement)) return false;
  // For a count of 3 the complement must be 0xFFFFFFFC; two zero words, as in a blanked block, do
  // not match.
  if (complement != ~count) return in.Refuse("ReadBatchTemplates", "Number of batch templates inconsistent");
  if (!in.Expect(count, kTemplateBytes)) return false;
  // `tail` points at the link to fill next, first the set's head and then the last node's `next`,
  // so appending keeps file order without walking the list. Each node is linked before its fields
  // are read, which lets Reset free a partly read one.
  BatchTemplate** tail = &set->templates;
  for (uint32_t i = 0; i < count; ++i) {
    BatchTemplate* node = NewRecord<BatchTemplate>();
    if (node == nullptr) break;
    *tail = node;
    tail = &node->next;
    uint32_t items = 0;
    if (!in.String(&node->name) || !in.U32(&items) || !in.Expect(items, kItemBytes)) break;
    for (uint32_t j = 0; j < items && !in.failed(); ++j) {
      PlotData* plot = AppendPlot(&node->plots);
      if (plot == nullptr) break;
      plot->y_axis = NewPlotAxis();
      if (plot->y_axis == nullptr) break;
      PlotAxis& axis = *plot->y_axis;
      // The results of these reads are not tested one by one; the loop condition and the check
      // after the loop ask the reader whether any failed.
      in.I32(&plot->statistic);
      in.U32(&axis.abscissa_kind);
      in.CountedText(axis.analysis_name, sizeof axis.analysis_name);
      in.CountedText(axis.channel_name, sizeof axis.channel_name);
      in.U32(&axis.data_source_type);
      in.String(&axis.description);
      in.U32(&axis.icon);
      in.I32(&axis.magnitude);
      in.String(&axis.name);
      in.String(&axis.units);
      plot->status = STATUS_OK;
    }
    if (in.failed()) break;
  }
  // A version 192 block ends with the templates, so the empty text and option 2 set by Reset stay.
  if (!in.failed() && v >= kFirstChoiceVersion) {
    in.String(&set->text);
    in.U32(&set->option);
  }
  if (in.failed()) {
    Reset(set);
    return false;
  }
  return true;
}

bool WriteBatchTemplates(const BatchTemplateSet* set, DAQFileWriter& out) {
  const uint32_t v = out.version();
  if (set == nullptr || v > kDAQFileVersion) return false;
  if (v < kFirstBatchVersion) return true;
  uint32_t count = 0;
  for (const BatchTemplate* t = set->templates; t != nullptr; t = t->next) ++count;
  out.Count(count, kTemplateCount);
  for (const BatchTemplate* t = set->templates; t != nullptr; t = t->next) {
    out.String(t->name);
    uint32_t items = 0;
    for (const PlotData* p = t->plots; p != nullptr; p = p->next) ++items;
    out.U32(items);
    // A plot without a y axis is written with the fields of a default axis, because the item count
    // already includes it and the reader expects a full item.
    static const PlotAxis kNoAxis;
    for (const PlotData* p = t->plots; p != nullptr; p = p->next) {
      const PlotAxis& axis = p->y_axis != nullptr ? *p->y_axis : kNoAxis;
      out.I32(p->statistic);
      out.U32(axis.abscissa_kind);
      out.CountedText(axis.analysis_name, kTextSize);
      out.CountedText(axis.channel_name, kTextSize);
      out.U32(axis.data_source_type);
      out.String(axis.description);
      out.U32(axis.icon);
      out.I32(axis.magnitude);
      out.String(axis.name);
      out.String(axis.units);
    }
  }
  if (v >= kFirstChoiceVersion) {
    out.String(set->text);
    out.U32(set->option);
  }
  return true;
}

}  // namespace kordal::daq
