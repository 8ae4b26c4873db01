#include "dialogs/select_channels/plot_list_commands.h"

#include "analysis/filedata.h"
#include "dialogs/select_channels/available_channels.h"
#include "dialogs/shared/channel_tree.h"
#include "realtime/plot_data.h"
#include "realtime/source_records.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

wxString Text(const char* text) { return wxString::FromUTF8(text ? text : ""); }
wxString Text(const std::string& text) { return wxString::FromUTF8(text); }

bool HasChannelNamed(const FileData& file, const wxString& name) {
  const std::string wanted = name.utf8_string();
  for (uint32_t i = 0; i < file.number_of_channels; ++i)
    if (wanted == file.channels[i].name) return true;
  return false;
}

// A plot in use that already shows `channel` the way the entry would.
bool IsListed(const PlotData* head, const AvailableChannel& entry, uint32_t channel) {
  for (const PlotData* plot = head; plot; plot = plot->next) {
    const PlotAxis* y = plot->y_axis;
    if (!y || plot->status == kPlotStatusDelete || plot->data_source != entry.data_source) continue;
    if (y->data_source_type == entry.data_source_type && y->abscissa_kind == entry.abscissa &&
        y->analysis_type == entry.index && y->channel == channel)
      return true;
  }
  return false;
}

// The name and description the row of channel `channel` shows before its axis is built.
void TextsFor(const AvailableChannel& entry, uint32_t channel, wxString& name, wxString& description) {
  const ChannelData& data = entry.data_source->file->channels[channel];
  switch (entry.data_source_type) {
    case PLOT_DATA:
      name = Text(data.name);
      description = Text(data.description);
      break;
    case PLOT_ANALYSIS:
      if (const AnalysisConfig* config = realtime::SourceConfig(entry.data_source, channel);
          realtime::HasResults(config, entry.index)) {
        name = Text(config->results[entry.index].name);
        description = Text(config->results[entry.index].description);
      }
      break;
    case PLOT_ABSCISSA: break;  // named by its built axis
    default:
      kordal::log::Entry(
          wxString::Format("Don't know what to do with item_data->data_source_type = %u", entry.data_source_type)
              .utf8_string());
      name = entry.name;
      description = entry.description;
      break;
  }
}

// Appends the plot of one channel; null when no plot can be made.
PlotData* AppendChannelPlot(PlotData** head, const AvailableChannel& entry, uint32_t channel, const wxString& name,
                            const wxString& description) {
  AvailableChannel on_channel = entry;
  on_channel.channel = channel;
  on_channel.name = name;
  on_channel.description = description;
  on_channel.units.clear();
  return AppendPlotFor(head, on_channel);
}

}  // namespace

int ChannelTypeFromDescription(const wxString& text) {
  if (text.empty()) return -1;
  const std::string searched = text.utf8_string();
  for (uint32_t type = 0; type < kNumberOfChannelTypes; ++type) {
    const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(type);
    if (definition && definition->description[0] && searched.find(definition->description) != std::string::npos)
      return static_cast<int>(type);
  }
  return -1;
}

std::vector<SelectedRow> AddForAllCylinders(PlotData** head, const AvailableChannel& entry) {
  std::vector<SelectedRow> rows;
  if (entry.data_source_type == PLOT_PARAMETER || !entry.data_source) return rows;
  const ChannelData* own = realtime::SourceChannel(entry.data_source, entry.channel);
  if (!own) return rows;
  const FileData& file = *entry.data_source->file;
  if (entry.data_source_type == PLOT_DATA && !HasChannelNamed(file, entry.name)) return rows;
  const uint32_t type = own->type;
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    const ChannelData& data = file.channels[i];
    const bool same_quantity = type != CHANNEL_RESULTS && data.type == type && data.loaded == 1;
    if (i != entry.channel && !same_quantity) continue;
    if (IsListed(*head, entry, i)) {
      kordal::log::Entry(wxString::Format("Not adding duplicate channel %s", entry.name).utf8_string());
      continue;
    }
    SelectedRow row;
    row.source = IsVisionType(data.type) ? wxString("ATI VISION") : Text(entry.data_source->display_name);
    row.icon = entry.icon;
    TextsFor(entry, i, row.name, row.description);
    PlotData* plot = AppendChannelPlot(head, entry, i, row.name, row.description);
    if (!plot) break;
    if (entry.data_source_type == PLOT_ABSCISSA) {
      row.name = Text(plot->y_axis->name);
      row.description = Text(plot->y_axis->description);
    }
    rows.push_back(row);
  }
  return rows;
}

AvailableChannel EntryOfPlot(const PlotData& plot) {
  const PlotAxis& y = *plot.y_axis;
  AvailableChannel entry;
  entry.channel = y.channel;
  entry.data_source = plot.data_source;
  entry.data_source_type = y.data_source_type;
  entry.abscissa = y.abscissa_kind;
  entry.index = y.analysis_type;
  entry.icon = y.icon;
  entry.name = Text(y.name);
  entry.description = Text(y.description);
  entry.units = Text(y.units);
  return entry;
}

void ChangeCylinder(PlotData* head, uint32_t cylinder) {
  for (PlotData* plot = head; plot; plot = plot->next) {
    PlotAxis* y = plot->y_axis;
    const FileData* file = plot->data_source ? plot->data_source->file : nullptr;
    if (!y || !file || !file->channels) continue;
    if (plot->selected) {
      const uint32_t current = y->channel;
      const int type = ChannelTypeFromDescription(Text(y->description));
      bool matched = false;
      for (uint32_t j = 0; j < file->number_of_channels; ++j) {
        const ChannelData& data = file->channels[j];
        if (j == current && plot->cylinder == cylinder) continue;
        if ((type == -1 || static_cast<uint32_t>(type) == data.type) && data.abscissa.type == y->abscissa_kind &&
            data.cylinder == cylinder) {
          y->channel = j;
          plot->cylinder = cylinder;
          matched = true;
        }
      }
      if (matched) BuildChannel(y, plot);
    }
    plot->selected = 0;
  }
}

void ChangeSource(PlotData* head, DataSource* source) {
  for (PlotData* plot = head; plot; plot = plot->next) {
    if (!plot->selected || plot->data_source == source) continue;
    SetPlotDataSource(plot, source);
    if (plot->y_axis) BuildChannel(plot->y_axis, plot);
  }
}

}  // namespace kordal::dialogs
