#pragma once
// The program's icon ("aaaa_chart"): a chart of a cylinder-pressure trace, drawn once per
// size at 16, 32, 48 and 256 pixels, so that no image file has to be found at run time. The
// main window, its frames and the dialogs of every folder take it as their window icon.
// GUI thread only, after the widget library has started; never fails.
#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace kordal::gui {

// The sizes of the icon set, in pixels.
inline constexpr int kProgramIconSizes[] = {16, 32, 48, 256};

// The whole set, for window icons.
wxIconBundle ProgramIcons();
// The icon drawn at `pixels` square (at least 16).
wxBitmap ProgramIconBitmap(int pixels);

}  // namespace kordal::gui
