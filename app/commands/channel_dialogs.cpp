/*
 * Connects the plot hooks and the channel editor to the modal selection, format and Edit Channel
 * dialogs. One ChannelDialogs object serves both plot hooks, taking its data sources from the host
 * at each call. Installing creates that object and registers it; uninstalling clears the hooks
 * before the object is destroyed, because they hold plain pointers to it.
 */
#include "app/commands/channel_dialogs.h"

#include <memory>

#include "app/commands/format_dialogs.h"
#include "app/projects/channel_selection.h"
#include "app/projects/project_commands.h"
#include "daq/daq_structure.h"
#include "diagram/plot_list.h"
#include "dialogs/daq_channel/daq_channel_page.h"
#include "dialogs/edit_channel_dlg.h"
#include "util/gui/messages.h"

namespace kordal::app {

namespace {

// Edit Diagram offers the two diagram kinds; a data list offers itself alone.
constexpr SelectionArguments kDataListArguments{1, 1, 2};
// Kinds 2 and 4 combined as bits: 2 | 4 = 6.
constexpr int kDiagramKindsOffered = 6;

// Sole owner of the registered object; null while nothing is installed.
std::unique_ptr<ChannelDialogs> g_installed;

// The channel editor's Properties: the Edit Channel dialog on its temporary channel.
int RunEditChannel(const kordal::dialogs::ChannelPropertiesRequest& request, DAQStructure* daq) {
  // Answers as a cancelled dialog would, so a caller needs no separate case for headless runs or a
  // request without a channel.
  if (kordal::gui::IsHeadless() || !request.channel) return wxID_CANCEL;
  EditChannelDlg dialog(request.parent, request.file, request.channel, request.lock_position, request.hide_identity,
                        request.hide_signal_pages, daq);
  return dialog.ShowModal();
}

}  // namespace

bool ChannelDialogs::SelectChannels(wxWindow* parent, DAQStructure* daq, PlotData** plots, int diagram_kind) {
  const SelectionArguments arguments{diagram_kind, kDiagramKindsOffered, 1};
  return RunSelectChannels(parent, host_->DataSources(), daq, plots, arguments) == wxID_OK;
}

kordal::plot::FormatResult ChannelDialogs::FormatDiagram(wxWindow* parent, DAQStructure* daq,
                                                         kordal::plot::PlotState& state, kordal::plot::PlotLayout&) {
  return RunFormatDiagram(parent, daq, state);
}

// The caller takes the new items; a cancelled choice frees what the dialog made.
PlotData* ChannelDialogs::SelectChannels(wxWindow* parent, DAQStructure* daq) {
  PlotData* items = nullptr;
  if (RunSelectChannels(parent, host_->DataSources(), daq, &items, kDataListArguments) == wxID_OK) return items;
  // Needed on this path because nobody else receives the list; on wxID_OK ownership goes to the
  // caller instead.
  FreePlotList(&items);
  return nullptr;
}

bool ChannelDialogs::FormatItems(wxWindow* host, DAQStructure* daq, PlotData** items) {
  return RunFormatItems(host, daq, items);
}

void InstallChannelDialogs(const MainCommandsHost* host, DAQStructure* const& daq) {
  g_installed = std::make_unique<ChannelDialogs>(host);
  kordal::plot::SetDiagramDialogs(g_installed.get());
  kordal::plot::SetDataListDialogs(g_installed.get());
  // Captures a reference to the caller's pointer variable, not its value, so that variable must
  // outlive the installed handler. Each request then sees the current DAQStructure.
  kordal::dialogs::SetChannelPropertiesDialog([&daq](const kordal::dialogs::ChannelPropertiesRequest& request) {
    return RunEditChannel(request, daq);
  });
}

void UninstallChannelDialogs(const MainCommandsHost* host) {
  if (!g_installed || g_installed->host() != host) return;
  // Dialogs installed in their place since (by a test, say) stay.
  if (kordal::plot::GetDiagramDialogs() == g_installed.get()) kordal::plot::SetDiagramDialogs(nullptr);
  if (kordal::plot::GetDataListDialogs() == g_installed.get()) kordal::plot::SetDataListDialogs(nullptr);
  kordal::dialogs::SetChannelPropertiesDialog(nullptr);
  // Comes last: destroying the object earlier would leave the hooks pointing at freed memory.
  g_installed.reset();
}

}  // namespace kordal::app
