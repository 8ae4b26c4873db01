#include "app/commands/command_surfaces.h"

namespace kordal::app {

namespace {

constexpr ToolKind N = ToolKind::kNormal;
constexpr ToolKind C = ToolKind::kCheck;
constexpr ToolKind R = ToolKind::kRadio;

constexpr ToolSpec kTools[] = {
    {103, "Open Project", N, "OPEN", "OPEN_D", false},
    {108, "Save Acquisition", N, "SAVE", "SAVE_D", false},
    {110, "Save All", N, "SAVE_ALL", "SAVE_ALL_D", true},
    {1198, "Copy Figure (Vector)", N, "COPY", "COPY_D", false},
    {1203, "Paste", N, "PASTE", "PASTE_D", true},
    {113, "Print", N, "PRINT", "PRINT_D", false},
    {112, "Print Preview", N, "PRINT_PREVIEW", "PRINT_PREVIEW_D", true},
    {1225, "Configure Data", N, "CONFIGURE_FILE", "CONFIGURE_FILE_D", false},
    {102, "Add File", N, "ADD_FILE", "ADD_FILE_D", true},
    {1207, "New Diagram", N, "NEW", "NEW_D", false},
    {1218, "Diagram Settings", N, "DIAGRAM_SETTINGS", "DIAGRAM_SETTINGS_D", false},
    {1209, "Edit Diagram", N, "EDIT_DIAGRAM", "EDIT_DIAGRAM_D", true},
    {1248, "Go Online", N, "PLAY", "PLAY_D", false},
    {1249, "Record", N, "RECORD", "RECORD_D", true},
    {1220, "Linked X-Axes", N, "ZOOM_LOCK", "ZOOM_LOCK_D", false},
    {1305, "Rescale X-Axis", N, "RESCALE_X", "RESCALE_X_D", false},
    {1308, "Rescale X-Axis inc Zero", N, "RESCALE_X_TO_ZERO", "RESCALE_X_TO_ZERO_D", false},
    {1306, "Rescale Y-Axis", N, "RESCALE_Y", "RESCALE_Y_D", false},
    {1309, "Rescale Y-Axis inc Zero", N, "RESCALE_Y_TO_ZERO", "RESCALE_Y_TO_ZERO_D", false},
    {1307, "Reset Axes", N, "RESCALE_XY", "RESCALE_XY_D", false},
    {1316, "X-Axis Log", C, "LOG_X_AXIS", "LOG_X_AXIS_D", false},
    {1317, "Y-Axis Log", C, "LOG_Y_AXIS", "LOG_Y_AXIS_D", false},
    {1313, "Single Cursor", C, "SINGLE_CURSOR", "SINGLE_CURSOR_D", false},
    {1314, "Twin Cursor", C, "TWIN_CURSOR", "TWIN_CURSOR_D", false},
    {1311, "Zoom Between Cursors", N, "ZOOM_BETWEEN_CURSORS", "ZOOM_BETWEEN_CURSORS_D", true},
    {1320, "Hand Tool", R, "HAND_TOOL", "HAND_TOOL_D", false},
    {1319, "Marquee Zoom", R, "MARQUEE_ZOOM", "MARQUEE_ZOOM_D", true},
    {1219, "Fullscreen", N, "FULLSCREEN", "FULLSCREEN_D", false},
};

constexpr const char* kPages[] = {"File",        "Home",       "Diagram", "Data", "Analysis",
                                  "Acquisition", "Simulation", "Window",  "Help"};

// The ribbon deliberately differs from the tool bar in places (the File page's pictures, the
// crossed pictures of 1209 and 1218): users know the two surfaces apart by these.
constexpr RibbonButtonSpec kButtons[] = {
    {0, 1, 103, "NEW", false},
    {0, 1, 107, "SAVE", false},
    {0, 1, 109, "SAVE", false},
    {0, 2, 102, "NEW", false},
    {0, 2, 108, "SAVE", false},
    {0, 3, 110, "SAVE", false},
    {0, 4, 115, "CONFIGURE_FILE", false},
    {1, 1, 103, "OPEN", false},
    {1, 1, 107, "SAVE", false},
    {1, 1, 109, "SAVE_ALL", false},
    {1, 2, 1198, "COPY", true},
    {1, 3, 113, "PRINT", false},
    {1, 3, 112, "PRINT_PREVIEW", false},
    {1, 4, 1225, "CONFIGURE_FILE", false},
    {1, 4, 102, "ADD_FILE", false},
    {1, 5, 1207, "NEW", false},
    {1, 5, 1209, "DIAGRAM_SETTINGS", false},
    {1, 5, 1218, "EDIT_DIAGRAM", false},
    {1, 6, 1248, "PLAY", false},
    {1, 6, 1249, "RECORD", false},
    {1, 7, 1220, "ZOOM_LOCK", false},
    {1, 7, 1305, "RESCALE_X", false},
    {1, 7, 1308, "RESCALE_X_TO_ZERO", false},
    {1, 7, 1306, "RESCALE_Y", false},
    {1, 7, 1309, "RESCALE_Y_TO_ZERO", false},
    {1, 7, 1307, "RESCALE_XY", false},
    {1, 7, 1316, "LOG_X_AXIS", false},
    {1, 7, 1317, "LOG_Y_AXIS", false},
    {1, 8, 1313, "SINGLE_CURSOR", false},
    {1, 8, 1314, "TWIN_CURSOR", false},
    {1, 8, 1311, "ZOOM_BETWEEN_CURSORS", false},
};

}  // namespace

std::span<const ToolSpec> ToolBarTools() { return kTools; }

int ToolBarImageSize(double scale_factor) {
  // A factor no display has (or not a number) must not reach the conversion to int.
  if (!(scale_factor * 32.0 <= 48.0)) return 64;
  const int s = static_cast<int>(scale_factor * 32.0);
  for (int size : {16, 20, 24, 32, 48})
    if (s <= size) return size;
  return 64;
}

std::span<const char* const> RibbonPageLabels() { return kPages; }
std::span<const RibbonButtonSpec> RibbonButtons() { return kButtons; }

}  // namespace kordal::app
