// The channels the Select Channels dialog derives from an entry of its available list: a
// statistic of the entry (the statistics menus' commands) and a calculated channel over it
// ("Add Calculated Channel"). Their names and prompts are statistics_channels.h's and
// calculated_channels.h's; the plots are appended by AppendPlotFor.
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/textdlg.h>

#include "dialogs/select_channels/available_channels.h"
#include "dialogs/select_channels/calculated_channels.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "dialogs/select_channels/statistics_channels.h"
#include "util/gui/window_helpers.h"

using namespace kordal::dialogs;

namespace {

// The formula dialog takes a third of the display each way.
constexpr double kFormulaDialogFraction = 0.333;

}  // namespace

// The row joins the selected list with its plot, so that row n keeps describing plot n; a
// plot that cannot be made leaves the row, as the list has always done.
void SelectChannelsDlg::AddStatisticsChannels(int32_t code) {
  if (!StatisticsAllowed(mode, static_cast<size_t>(selected_list->GetItemCount()))) return;
  const AvailableChannel* selected = LastSelectedEntry();
  if (!selected) return;
  const std::optional<StatisticTexts> texts = StatisticTextsFor(*selected, code, statistic_names, statistics_units);
  if (!texts) return;
  AvailableChannel statistic = *selected;
  statistic.name = texts->name;
  statistic.description = texts->description;
  statistic.units = texts->units;
  InsertAddedRow({StatisticSourceColumn(statistic.data_source), statistic.name, statistic.description, statistic.icon});
  FitSelectedColumns();
  if (!AppendPlotFor(plot_data, statistic, PlotRequest{code, std::nullopt})) return;
  UpdateChannelSelections();
}

// The new row keeps the list's default colour until the rows are next coloured.
void SelectChannelsDlg::AddCalculatedChannel() {
  const AvailableChannel* selected = LastSelectedEntry();
  if (!selected) return;
  const std::optional<FormulaPrompt> prompt = FormulaPromptFor(selected->abscissa);
  if (!prompt) return;
  const AvailableChannel entry = *selected;  // the modal run may rebuild the list
  const std::optional<wxString> formula = AskFormula(*prompt);
  if (!formula || formula->empty()) return;
  const AvailableChannel calculated = CalculatedChannelEntry(entry, *formula, prompt->icon);
  const wxString source = calculated.data_source ? wxString::FromUTF8(calculated.data_source->display_name) : "";
  InsertAddedRow({source, calculated.name, calculated.description, calculated.icon});
  FitSelectedColumns();
  AppendPlotFor(plot_data, calculated, PlotRequest{-1, *formula});
}

std::optional<wxString> SelectChannelsDlg::AskFormula(const FormulaPrompt& prompt) {
  wxTextEntryDialog dialog(this, prompt.message, prompt.caption, kInitialFormula, wxOK | wxCANCEL | wxTE_MULTILINE);
  // Never narrower than its help lines, which GTK's fonts set wider than a third of a
  // 1920-pixel display.
  const wxSize content = dialog.GetMinSize();
  SetWindowSizeFromDisplay(&dialog, kFormulaDialogFraction, kFormulaDialogFraction, content.x, content.y);
  PlaceCentred(&dialog, wxBOTH);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetValue();
}

void SelectChannelsDlg::OnStatisticsCommand(wxCommandEvent& event) {
  for (int32_t code : StatisticCodesOfCommand(event.GetId())) AddStatisticsChannels(code);
}

void SelectChannelsDlg::OnAddCalculatedChannel(wxCommandEvent&) { AddCalculatedChannel(); }
