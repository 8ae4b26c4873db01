#pragma once
// The program's embedded pictures (platform/resources) as bitmap bundles, the way the widget
// library's FromResources gives them on the program's home platform. GUI thread.
#include <wx/bmpbndl.h>

namespace kordal::gui {

// The picture NAME, with NAME_2X as its double-size companion when that exists. Registers the
// PNG handler when it is missing. A name without a picture, or a picture that does not decode,
// gives an empty bundle (IsOk() false) and reports nothing, as the resource look-up does.
wxBitmapBundle BundleFromResources(const wxString& name);

}  // namespace kordal::gui
