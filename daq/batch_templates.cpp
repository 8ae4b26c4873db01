#include "daq/batch_templates.h"

#include "daq/records.h"
#include "diagram/plot_list.h"

void FreePlotListSet(BatchTemplateSet* set) {
  if (set == nullptr) return;
  kordal::daq::DeleteList(&set->templates, [](BatchTemplate* node) { FreePlotList(&node->plots); });
}
