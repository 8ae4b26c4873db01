#include "app/projects/channel_selection.h"

#include "app/projects/project_commands.h"
#include "daq/daq_structure.h"
#include "diagram/plot_list.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "util/gui/messages.h"

namespace kordal::app {

std::array<const char*, 11> StatisticNamesOf(const DAQStructure* daq) {
  std::array<const char*, 11> names = StatisticShortNames();
  if (daq && daq->stats_names[0][0] != '\0')
    for (size_t n = 0; n < names.size(); ++n) names[n] = daq->stats_names[n];
  return names;
}

std::optional<int> RunSelectChannels(wxWindow* parent, DataSource* sources, DAQStructure* daq, PlotData** plots,
                                     const SelectionArguments& arguments, int* chosen_mode) {
  if (kordal::gui::IsHeadless()) return std::nullopt;
  const std::array<const char*, 11> names = StatisticNamesOf(daq);
  SelectChannelsDlg dialog(parent, sources, plots, names.data(), arguments.mode, arguments.allowed_modes,
                           arguments.initial_abscissa, false);
  if (daq) dialog.statistics_units = daq->analysis_config.stats_type;
  const int result = dialog.ShowModal();
  if (chosen_mode) *chosen_mode = dialog.mode;
  return result;
}

}  // namespace kordal::app
