#pragma once
// The channel selection dialog on the data sources with the DAQStructure's statistic names
// and units. Headless, nobody can choose: the selection is cancelled without a dialog.
#include <array>
#include <optional>

class wxWindow;
struct DAQStructure;
struct DataSource;
struct PlotData;

namespace kordal::app {

std::array<const char*, 11> StatisticNamesOf(const DAQStructure* daq);

// What the channel selection is opened with (the dialog's mode word, the page kinds it
// offers, the abscissa a new 2D diagram starts on).
struct SelectionArguments {
  int mode = 2;
  int allowed_modes = 7;
  int initial_abscissa = 1;
};

// Runs the Select Channels dialog on `plots` (edited in place) and returns its modal result;
// none headless. `daq` may be null (no statistics units, the built-in names).
// `chosen_mode`, when given, receives the page kind the dialog ended with.
std::optional<int> RunSelectChannels(wxWindow* parent, DataSource* sources, DAQStructure* daq, PlotData** plots,
                                     const SelectionArguments& arguments, int* chosen_mode = nullptr);

}  // namespace kordal::app
