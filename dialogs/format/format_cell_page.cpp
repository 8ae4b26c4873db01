#include "dialogs/format/format_cell_page.h"

#include "diagram/plot_list.h"

namespace kordal::dialogs {

namespace {

void AddLookColours(FormatPage& page, const std::string& prefix, const ReadoutLook& look) {
  page.AddColour(prefix + "Fg Colour", "Foreground", look.text);
  page.AddColour(prefix + "Bg Colour", "Background", look.background);
}

// A warning's category: enabled, font, colours and its set and clear levels, whose names the
// caller gives ("Set High" and "Clear Low" for the high warning).
void AddWarningRows(FormatPage& page, const char* category, const std::string& prefix, const ReadoutWarning& warning,
                    int32_t point_size, const char* set_name, const char* clear_name) {
  page.AddCategory(category);
  page.AddBool(prefix + "Enabled", "Enabled", warning.enabled != 0);
  AddLookFont(page, prefix + "Font", point_size, warning.look);
  AddLookColours(page, prefix, warning.look);
  page.AddFloat(set_name, set_name, warning.set_level);
  page.AddFloat(clear_name, clear_name, warning.clear_level);
}

}  // namespace

FormatProperty& AddLookFont(FormatPage& page, std::string name, int32_t point_size, const ReadoutLook& look) {
  FormatProperty& font = page.Add(std::move(name), "Font", FormatKind::kFont, point_size);
  font.text = look.face;
  font.font_family = kFontFamilyModern;
  font.font_style = look.font_style;
  font.font_weight = look.font_weight;
  return font;
}

void AddCellFormatRows(FormatPage& page, const PlotData& item) {
  const ReadoutStyle& readout = item.readout;
  page.AddCategory("Format");
  if (const PlotAxis* y = item.y_axis) {
    page.AddSpin("Decimal Places", "Decimal Places", y->magnitude, kDecimalsMinimum, kDecimalsMaximum);
    if (y->data_source_type == PLOT_ANALYSIS)
      page.AddBool("Show Channel Name", "Show Channel Name", y->show_channel_name != 0);
  }
  AddLookFont(page, "Font", readout.point_size, readout.normal);
  AddLookColours(page, "", readout.normal);
  AddWarningRows(page, "High Warning", "High ", readout.high, readout.point_size, "Set High", "Clear Low");
  AddWarningRows(page, "Low Warning", "Low ", readout.low, readout.point_size, "Set Low", "Clear High");
}

}  // namespace kordal::dialogs
