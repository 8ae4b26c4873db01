#pragma once
// The rows of the Batch Template Manager without its window
// (dialogs/batch_template_manager_dlg.h is the dialog): row i stands for the i-th template of
// the settings, and a template's selection mark carries its row's selection across a refill.
// Templates are added, renamed, re-edited and deleted in the settings at once; a copy of a
// template's plots is resolved against the live acquisition before it is edited.
//
// GUI thread (the settings are the application options'). Nothing reports.
#include <string>
#include <vector>

#include "daq/batch_templates.h"

struct DAQStructure;
struct PlotData;

namespace kordal::dialogs {

class BatchTemplateRows {
 public:
  // Clears every template's selection mark.
  explicit BatchTemplateRows(BatchTemplateSet* settings);

  // The templates in list order.
  std::vector<BatchTemplate*> Templates() const;
  // The names of the rows and which rows a refill selects (the marked ones); the marks are
  // cleared.
  struct Refill {
    std::vector<std::string> names;
    std::vector<bool> selected;
  };
  Refill TakeRefill();

  // A new template at the end holding `plots` (the set takes them), and the settings' chosen
  // template name set to it.
  BatchTemplate* Add(const std::string& name, PlotData* plots);
  // The row's template renamed and marked; false for a row beyond the list.
  bool Rename(std::size_t row, const std::string& name);
  // Marks the templates of the selected rows (clearing the others' marks); the templates to edit.
  std::vector<BatchTemplate*> MarkSelected(const std::vector<bool>& selected);
  // The template's plots replaced by `edited` (the template takes them; the old ones are freed).
  static void ReplacePlots(BatchTemplate* edited_template, PlotData* edited);
  // Deletes the templates of the selected rows with their plots; a chosen template name that
  // named one of them becomes empty.
  void Delete(const std::vector<bool>& selected);

 private:
  BatchTemplateSet* settings_;
};

// A copy of a template's plots resolved against the live acquisition: each plot on the
// acquisition's data source with its number of cycles, its Y axis's channel the index of the
// cycle channel of that name in the live data file (0 when there is none) and its analysis type
// the one of its identifier (-1 when none has it); names and identifiers stay as stored. Without
// a DAQStructure the copy is returned unresolved. The caller frees it (FreePlotList).
PlotData* ResolvedCopy(const PlotData* plots, const DAQStructure* daq);

}  // namespace kordal::dialogs
