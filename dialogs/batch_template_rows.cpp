#include "dialogs/batch_template_rows.h"

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kCycleAbscissa = 2;

void Resolve(PlotData* plot, const DAQStructure& daq) {
  plot->data_source = daq.daq_source;
  plot->cycle_count = daq.cycles;
  PlotAxis* axis = plot->y_axis;
  if (axis == nullptr) return;
  const FileData* live = daq.daq_source != nullptr ? daq.daq_source->file : nullptr;
  uint32_t index = 0;
  if (live == nullptr || Find_Channel_By_Name(live, axis->channel_name, kCycleAbscissa, &index) != 1) index = 0;
  axis->channel = index;
  axis->analysis_type = Find_Analysis_Type(axis->analysis_name);
}

}  // namespace

BatchTemplateRows::BatchTemplateRows(BatchTemplateSet* settings) : settings_(settings) {
  for (BatchTemplate* t : Templates()) t->selection_mark = 0;
}

std::vector<BatchTemplate*> BatchTemplateRows::Templates() const {
  std::vector<BatchTemplate*> templates;
  for (BatchTemplate* t = settings_ != nullptr ? settings_->templates : nullptr; t != nullptr; t = t->next)
    templates.push_back(t);
  return templates;
}

BatchTemplateRows::Refill BatchTemplateRows::TakeRefill() {
  Refill refill;
  for (BatchTemplate* t : Templates()) {
    refill.names.push_back(t->name);
    refill.selected.push_back(t->selection_mark == 1);
    t->selection_mark = 0;
  }
  return refill;
}

BatchTemplate* BatchTemplateRows::Add(const std::string& name, PlotData* plots) {
  if (settings_ == nullptr) {
    FreePlotList(&plots);
    return nullptr;
  }
  BatchTemplate** tail = &settings_->templates;
  while (*tail != nullptr) tail = &(*tail)->next;
  BatchTemplate* added = kordal::daq::NewRecord<BatchTemplate>();
  if (added == nullptr) {
    FreePlotList(&plots);
    return nullptr;
  }
  added->name = name;
  added->plots = plots;
  *tail = added;
  settings_->text = name;
  return added;
}

bool BatchTemplateRows::Rename(std::size_t row, const std::string& name) {
  const std::vector<BatchTemplate*> templates = Templates();
  if (row >= templates.size()) return false;
  templates[row]->name = name;
  templates[row]->selection_mark = 1;
  return true;
}

std::vector<BatchTemplate*> BatchTemplateRows::MarkSelected(const std::vector<bool>& selected) {
  std::vector<BatchTemplate*> marked;
  const std::vector<BatchTemplate*> templates = Templates();
  for (std::size_t row = 0; row < templates.size(); ++row) {
    const bool on = row < selected.size() && selected[row];
    templates[row]->selection_mark = on ? 1 : 0;
    if (on) marked.push_back(templates[row]);
  }
  return marked;
}

void BatchTemplateRows::ReplacePlots(BatchTemplate* edited_template, PlotData* edited) {
  FreePlotList(&edited_template->plots);
  edited_template->plots = edited;
}

void BatchTemplateRows::Delete(const std::vector<bool>& selected) {
  if (settings_ == nullptr) return;
  BatchTemplate** link = &settings_->templates;
  for (std::size_t row = 0; *link != nullptr; ++row) {
    BatchTemplate* t = *link;
    if (row < selected.size() && selected[row]) {
      if (t->name == settings_->text) settings_->text.clear();
      *link = t->next;
      FreePlotList(&t->plots);
      delete t;
    } else {
      link = &t->next;
    }
  }
}

PlotData* ResolvedCopy(const PlotData* plots, const DAQStructure* daq) {
  PlotData* copy = nullptr;
  CopyPlotList(plots, &copy);
  if (daq == nullptr) return copy;
  for (PlotData* plot = copy; plot != nullptr; plot = plot->next) Resolve(plot, *daq);
  return copy;
}

}  // namespace kordal::dialogs
