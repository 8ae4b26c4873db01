#include "dialogs/select_channels/select_channels_model.h"

#include <wx/intl.h>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"

namespace kordal::dialogs {

namespace {

// A built-in entry of the X-axis choice. Descriptions and most units are translated when an
// entry is applied; the "-" of the cycle and event entries is not.
struct XAxisEntry {
  const char* label;
  const char* name;
  const char* description;
  const char* units;
  bool translate_units;
  uint32_t analysis_type;
  uint32_t abscissa;
  uint32_t icon;
};

// Positions 0 to 5; the frequency entry (3) takes its texts from the analysis types.
const XAxisEntry kXAxisEntries[kXBuiltInEntries] = {
    {"Crank Angle", "CA", "Crank Angle", "deg", true, CALC_CRANKANGLE, ABSCISSA_CRANKANGLE, 2},
    {"Cycle", "CYC", "Cycles", "-", false, CALC_NONE, ABSCISSA_CYCLE, 3},
    {"Event", "EVT", "Event", "-", false, CALC_NONE, ABSCISSA_EVENT, 3},
    {"Frequency", nullptr, nullptr, nullptr, false, 0, ABSCISSA_FREQUENCY, 11},
    {"Time", "TM", "Time", "s", true, CALC_NONE, ABSCISSA_TIME, 0},
    // "Histrogram" is the description as stored with plots.
    {"Histogram", "HIST", "Histrogram", "-", true, CALC_NONE, ABSCISSA_HISTOGRAM, 19},
};

}  // namespace

int PageKind(int mode) {
  const int kind = mode & kModeKindMask;
  return kind == kMode2D || kind == kMode3D ? kind : kModeDataList;
}

int ModeWithKind(int mode, int kind) { return (mode & ~kModeKindMask) | PageKind(kind); }

const char* XAxisEntryLabel(int position) {
  return position >= 0 && position < kXBuiltInEntries ? kXAxisEntries[position].label : nullptr;
}

int XAxisPositionForAbscissa(uint32_t abscissa) {
  switch (abscissa) {
    case ABSCISSA_CYCLE: return kXCycle;
    case ABSCISSA_TIME: return kXTime;
    case ABSCISSA_FREQUENCY: return kXFrequency;
    case ABSCISSA_EVENT: return kXEvent;
    default: return kXCrankAngle;
  }
}

int XAxisPositionShowing(uint32_t abscissa) {
  for (int position = 0; position < kXBuiltInEntries; ++position)
    if (kXAxisEntries[position].abscissa == abscissa) return position;
  return -1;
}

bool SetBuiltInXAxis(AxisSelection& selection, int position) {
  if (position < 0 || position >= kXBuiltInEntries || position == kXFrequency) return false;
  const XAxisEntry& entry = kXAxisEntries[position];
  selection.data_source_type = PLOT_ABSCISSA;
  selection.analysis_type = entry.analysis_type;
  selection.abscissa = entry.abscissa;
  selection.name = entry.name;
  selection.description = wxGetTranslation(entry.description);
  selection.units = entry.translate_units ? wxGetTranslation(entry.units) : wxString(entry.units);
  selection.icon = entry.icon;
  selection.channel = -1;
  return true;
}

void SetAnalysisTypeTexts(AxisSelection& selection, uint32_t analysis_type) {
  const auto text = [](const char* registry_text) {
    return registry_text ? wxString::FromUTF8(registry_text) : wxString();
  };
  selection.name = text(Get_Analysis_Type_Short_Name(analysis_type));
  selection.description = text(Get_Analysis_Type_Description(analysis_type));
  selection.units = text(Get_Analysis_Type_Units(analysis_type));
}

void SetCustomXAxis(AxisSelection& selection, const AxisSelection& custom) {
  selection.data_source_type = custom.data_source_type;
  selection.abscissa = custom.abscissa;
  selection.analysis_type = custom.analysis_type;
}

AxisControls AxisControlsFor(int mode) {
  switch (PageKind(mode)) {
    case kMode2D: return {true, true, false, false, "X-Axis"};
    case kMode3D: return {true, true, true, true, "X-Axis"};
    default: return {false, false, false, false, "Channels"};
  }
}

ModeButtons ModeButtonsFor(int mode, int allowed_modes) {
  return {PageKind(mode), (allowed_modes & kModeDataList) != 0, (allowed_modes & kMode2D) != 0,
          (allowed_modes & kMode3D) != 0};
}

}  // namespace kordal::dialogs
