#pragma once
// The batch templates of the application options: named plot lists that batch processing
// applies to each input file. The options own one set; old DAQ configuration files carry a
// set too, which is why the record lives with the acquisition configuration rather than with
// the projects layer above it.
#include <cstdint>
#include <string>

struct PlotData;

struct BatchTemplate {
  std::string name;
  PlotData* plots = nullptr;  // owned; freed with FreePlotList
  BatchTemplate* next = nullptr;
  // 1 asks the template manager to select this row when it next fills its list (which
  // clears the mark). Not stored: a read template has 0.
  uint8_t selection_mark = 0;
};

// The output formats of a batch run, as a set's `option` stores them. Other values are kept
// as they are; the batch dialog shows them as no choice.
enum BatchOutputFormat : uint32_t {
  kBatchClipboardHtml = 1,
  kBatchCsv = 2,
  kBatchExcel = 3,
  kBatchAvlIFile = 4,
  kBatchMatlab = 5,
};

// The options' set: the templates, a text and an option word (2 for an empty set).
struct BatchTemplateSet {
  BatchTemplate* templates = nullptr;
  std::string text;
  uint32_t option = 2;
};

// Frees every template of the set with its plot list and name, leaving the list empty.
// Nothing for a null set. The application's exit calls it before it deletes the options.
void FreePlotListSet(BatchTemplateSet* set);

namespace kordal::daq {

class DAQFileReader;
class DAQFileWriter;

// The block of batch templates in a binary settings stream of the reader's or the writer's
// version (the .daq file carries it in versions 192 to 207): the template count and its
// complement, each template's name and items (the value its plot's y axis names), and from
// version 193 the chosen template's name and the output format. Nothing before version 192.
//
// ReadBatchTemplates first resets the set (no templates, empty text, option 2) and returns
// false, leaving it reset, for a version above the newest, a count whose complement
// disagrees (logged "Number of batch templates inconsistent"; the reader is failed where the
// count ended) or a block the bytes cannot hold (the reader is then failed). Every count is
// bounded by the bytes left. WriteBatchTemplates returns false for a version above the newest.
bool ReadBatchTemplates(BatchTemplateSet* set, DAQFileReader& in);
bool WriteBatchTemplates(const BatchTemplateSet* set, DAQFileWriter& out);

}  // namespace kordal::daq
