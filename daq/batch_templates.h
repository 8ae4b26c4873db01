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
