#include "plot/copy_data.h"

#include <wx/numformatter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/waterfall.h"
#include "realtime/source_data.h"
#include "util/log.h"

namespace kordal::plot {

NumberSeparators LocaleSeparators() {
  NumberSeparators separators;
  separators.decimal = wxString(wxNumberFormatter::GetDecimalSeparator()).ToStdString(wxConvUTF8);
  wxChar thousands = 0;
  if (wxNumberFormatter::GetThousandsSeparatorIfUsed(&thousands))
    separators.thousands = wxString(thousands).ToStdString(wxConvUTF8);
  return separators;
}

std::string FormatGrouped(double value, int precision, const NumberSeparators& separators) {
  char buffer[512];
  if (!std::isfinite(value)) {
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    return buffer;
  }
  // Always the "C" form first, so the digits do not depend on the process locale.
  std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
  std::string text(buffer);
  for (char& ch : text)
    if (ch == ',') ch = '.';
  const std::size_t point = text.find('.');
  std::string integer = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  const bool negative = !integer.empty() && integer[0] == '-';
  if (negative) integer.erase(0, 1);
  std::string result(negative ? 1 : 0, '-');
  for (std::size_t i = 0; i < integer.size(); ++i) {
    if (i > 0 && (integer.size() - i) % 3 == 0) result += separators.thousands;
    result += integer[i];
  }
  if (!fraction.empty()) result += separators.decimal + fraction;
  return result;
}

uint32_t CopiedCycle(const PlotState& state) {
  const DAQStructure* daq = state.GetDAQ();
  if (daq && daq->daq_status.load() != DAQ_OFFLINE) {
    const uint32_t count = daq->display_cycle.load();
    return count == 0 ? 0 : count - 1;
  }
  return state.GetCurrentCycle();
}

StatisticSuffixes DiagramSuffixes(const PlotState& state) {
  StatisticSuffixes suffixes;
  const DAQStructure* daq = state.GetDAQ();
  if (!daq) return suffixes;
  auto name = [&](uint32_t i) {
    return std::string(daq->stats_names[i], strnlen(daq->stats_names[i], kStatisticNameSize));
  };
  suffixes.sum = name(0);
  suffixes.mean = name(1);
  suffixes.minimum = name(2);
  suffixes.maximum = name(3);
  suffixes.std_dev = name(4);
  return suffixes;
}

namespace {

bool DataOrAnalysis(const PlotAxis& y) {
  return y.data_source_type == PLOT_DATA || y.data_source_type == PLOT_ANALYSIS;
}

bool Usable(const PlotData& p) { return p.x_axis && p.y_axis && p.x_axis->abscissa_kind == p.y_axis->abscissa_kind; }

// How many values the axis' array holds.
uint64_t HeldValues(const PlotState& state, const PlotData& plot, const PlotAxis& axis) {
  return AxisValueCount(state, plot, axis);
}

// One usable plot's share of the text.
struct Group {
  const PlotData* plot = nullptr;
  bool data = false;  // a PLOT_DATA or PLOT_ANALYSIS y axis
  bool crank_or_frequency = false;
  bool crank = false;
  uint32_t cycle_columns = 0;
  bool frequency_column = false;
  bool mean = false;
  bool envelope = false;
  bool sum = false;
  bool std_dev = false;
  uint64_t held = 0;
  uint32_t rows = 0;
};

Group MakeGroup(const PlotState& state, const PlotData& p) {
  Group g;
  g.plot = &p;
  const PlotAxis& y = *p.y_axis;
  const uint32_t kind = p.x_axis->abscissa_kind;
  g.data = DataOrAnalysis(y);
  g.crank = kind == ABSCISSA_CRANKANGLE;
  g.crank_or_frequency = g.crank || kind == ABSCISSA_FREQUENCY;
  if (g.data && p.all_cycles != 0 && p.cycle_count > 1) g.cycle_columns = p.cycle_count - 1;
  g.frequency_column =
      g.data && kind == ABSCISSA_FREQUENCY && (p.envelope == 1 || y.plot_sum == 1 || y.std_dev_mode != 0);
  g.mean = g.data && y.mean_mode != 0;
  g.envelope = g.data && p.envelope == 1;
  g.sum = g.data && y.plot_sum == 1;
  g.std_dev = g.data && y.std_dev_mode != 0;
  g.held = HeldValues(state, p, y);
  g.rows = kind == ABSCISSA_CYCLE ? p.cycle_count : p.point_count;
  return g;
}

void Header(const Group& g, const StatisticSuffixes& s, std::string* names, std::string* units) {
  const PlotAxis& y = *g.plot->y_axis;
  const PlotAxis& x = *g.plot->x_axis;
  auto column = [&](const std::string& name, const std::string& unit) {
    *names += '\t';
    *names += name;
    *units += '\t';
    *units += unit;
  };
  column(y.name, y.units);
  for (uint32_t k = 0; k < g.cycle_columns; ++k) column("", "");
  if (g.frequency_column) column(x.name, x.units);
  if (g.mean) column(y.name + s.mean, y.units);
  if (g.envelope) {
    column(y.name + s.minimum, y.units);
    column(y.name + s.maximum, y.units);
  }
  if (g.sum) column(y.name + s.sum, y.units);
  if (g.std_dev) column(y.name + s.std_dev, y.units);
}

// The parameter value in the form it is stored in: whole numbers without decimals.
std::string ParameterText(const PlotData& p, const NumberSeparators& separators) {
  double v = 0.0;
  if (!ParameterValue(p, &v)) return std::string();
  if (p.element_type == kElementU32 || p.element_type == kElementI32) return FormatGrouped(v, 0, separators);
  return FormatGrouped(v, 2, separators);
}

class RowWriter {
 public:
  RowWriter(std::string& text, const NumberSeparators& separators) : text_(text), separators_(separators) {}
  void Empty() { text_ += '\t'; }
  void Value(double v) {
    text_ += '\t';
    text_ += FormatGrouped(v, 2, separators_);
  }
  void Text(const std::string& t) {
    text_ += '\t';
    text_ += t;
  }

 private:
  std::string& text_;
  const NumberSeparators& separators_;
};

void Cells(const Group& g, uint32_t j, uint32_t c, const std::string& parameter, RowWriter& out) {
  const PlotData& p = *g.plot;
  const PlotAxis& y = *p.y_axis;
  const uint32_t n = p.point_count;
  const float* v = y.channel_data ? y.channel_data->data : nullptr;
  auto at = [&](uint64_t i, double* value) {
    if (!v || i >= g.held) return false;
    *value = v[i];
    return true;
  };
  const uint32_t statistic_columns = (g.mean ? 1 : 0) + (g.envelope ? 2 : 0) + (g.sum ? 1 : 0) + (g.std_dev ? 1 : 0);
  const uint32_t others = g.cycle_columns + (g.frequency_column ? 1 : 0) + statistic_columns;
  auto rest_empty = [&] {
    for (uint32_t k = 0; k < others; ++k) out.Empty();
  };

  double value = 0.0;
  bool has_value = false;
  if (!y.channel_data) {
    if (y.data_source_type == PLOT_PARAMETER && !parameter.empty()) {
      out.Text(parameter);
    } else {
      out.Empty();
    }
    rest_empty();
    return;
  }
  if (!g.crank_or_frequency) {
    const uint32_t limit = p.x_axis->abscissa_kind == ABSCISSA_CYCLE ? p.cycle_count : n;
    has_value = j < limit && at(j, &value);
    if (has_value) {
      out.Value(value);
    } else {
      out.Empty();
    }
    rest_empty();
    return;
  }
  if (j >= n || c >= p.cycle_count) {
    out.Empty();
    rest_empty();
    return;
  }
  if (g.data) {
    has_value = p.all_cycles != 0 ? at(j, &value) : at(uint64_t{c} * n + j, &value);
  } else if (y.data_source_type == PLOT_ABSCISSA) {
    has_value = at(j, &value);
  }
  if (has_value) {
    out.Value(value);
  } else {
    out.Empty();
  }
  for (uint32_t k = 1; k <= g.cycle_columns; ++k) {
    double cycle_value = 0.0;
    if (at(uint64_t{k} * n + j, &cycle_value)) {
      out.Value(cycle_value);
    } else {
      out.Empty();
    }
  }
  if (g.frequency_column) out.Empty();
  // Statistic traces hold one value per point of the cycle.
  const bool statistics = g.crank && has_value;
  auto trace = [&](const float* t) {
    if (statistics && t) {
      out.Value(t[j]);
    } else {
      out.Empty();
    }
  };
  if (g.mean) trace(y.stat_mean);
  if (g.envelope) {
    const bool both = y.stat_min && y.stat_max;
    trace(both ? y.stat_min : nullptr);
    trace(both ? y.stat_max : nullptr);
  }
  if (g.sum) trace(y.stat_sum);
  if (g.std_dev) trace(y.stat_std_dev);
}

}  // namespace

std::optional<std::string> BuildCopiedData(const PlotState& state, uint32_t cycle, const StatisticSuffixes& suffixes,
                                           const NumberSeparators& separators) {
  const PlotData* list = state.GetPlotList();
  if (!list) return std::nullopt;
  std::vector<Group> groups;
  for (const PlotData* p = list; p; p = p->next)
    if (Usable(*p)) groups.push_back(MakeGroup(state, *p));

  std::string text;
  if (groups.empty()) {
    logmessage(LOG_NOTICE, "Couldn't find an x axis or any y data to copy");
    return text;
  }
  const PlotData& first = *groups.front().plot;
  std::string names = first.x_axis->name;
  std::string units = first.x_axis->units;
  uint32_t rows = 0;
  for (const Group& g : groups) {
    Header(g, suffixes, &names, &units);
    rows = std::max(rows, g.rows);
  }
  rows = std::min(rows, kCopiedRowLimit);
  text = names + "\n" + units + "\n";

  const PlotAxis& x = *first.x_axis;
  const uint64_t x_held = HeldValues(state, first, x);
  if (x_held == 0) {
    logmessage(LOG_NOTICE, "Couldn't find an x axis or any y data to copy");
  } else {
    std::vector<std::string> parameters;
    for (const Group& g : groups) parameters.push_back(ParameterText(*g.plot, separators));
    text.reserve(text.size() + std::size_t{rows} * 12 * (groups.size() + 1));
    RowWriter out(text, separators);
    for (uint32_t j = 0; j < rows; ++j) {
      // The first column has no tab before it.
      if (j < x_held) text += FormatGrouped(x.channel_data->data[j], 2, separators);
      for (std::size_t i = 0; i < groups.size(); ++i) Cells(groups[i], j, cycle, parameters[i], out);
      text += '\n';
    }
  }
  const std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace kordal::plot
