#pragma once
// The program's channel selection for its three callers: New Diagram (through ProjectUi),
// "Edit Diagram" of a diagram and "Add Items" of a data list (the plot hooks DiagramDialogs
// and DataListDialogs). Each opens SelectChannelsDlg modally on the main window's data
// sources with the DAQStructure's statistic names and units; the formatting members open the
// Format dialog (app/commands/format_dialogs.h).
//
// InstallChannelDialogs puts them in the plot hooks for a main window's commands, which make
// them with the window, together with the Edit Channel dialog that the DAQ channel editor's Properties opens;
// UninstallChannelDialogs takes them out again when that window goes. GUI thread.
// Headless, nobody can choose: every selection is cancelled without a dialog.
#include "app/commands/main_commands_host.h"
#include "app/projects/channel_selection.h"
#include "plot/data_list_model.h"
#include "plot/view_commands.h"

class wxWindow;
struct DAQStructure;
struct DataSource;
struct PlotData;

namespace kordal::app {

// The eleven statistic short names of the acquisition set-up, as the dialog takes them; the
// built-in names while `daq` is null or its table is not set yet. The pointers lead into `daq`.
class ChannelDialogs : public kordal::plot::DiagramDialogs, public kordal::plot::DataListDialogs {
 public:
  // The data sources are the host's.
  explicit ChannelDialogs(const MainCommandsHost* host) : host_(host) {}

  // Edit Diagram: the diagram's kind (1, 2 or 4), the diagram kinds 2 and 4 offered.
  bool SelectChannels(wxWindow* parent, DAQStructure* daq, PlotData** plots, int diagram_kind) override;
  kordal::plot::FormatResult FormatDiagram(wxWindow* parent, DAQStructure* daq, kordal::plot::PlotState& state,
                                           kordal::plot::PlotLayout& layout) override;
  // Add Items: a data list's new items, the data list alone offered.
  PlotData* SelectChannels(wxWindow* parent, DAQStructure* daq) override;
  bool FormatItems(wxWindow* host, DAQStructure* daq, PlotData** items) override;

  const MainCommandsHost* host() const { return host_; }

 private:
  const MainCommandsHost* host_;
};

// `daq` is read at each Properties of the channel editor (the close releases it).
void InstallChannelDialogs(const MainCommandsHost* host, DAQStructure* const& daq);
// Nothing unless the dialogs installed are `host`'s.
void UninstallChannelDialogs(const MainCommandsHost* host);

}  // namespace kordal::app
