#pragma once
// Tool tips that go when a dialog opens. A tip stays while the pointer rests on its widget
// (platform/dialogs/tool_tips.h): a dialog opened by a key over a resting pointer would leave
// it over the window behind for as long as the dialog is open. While a DialogToolTips lives,
// every dialog that is shown hides the tips on the screen first. The program holds one from
// start to end. GUI thread only.
#include <wx/eventfilter.h>

namespace kordal::gui {

class DialogToolTips : public wxEventFilter {
 public:
  DialogToolTips();
  ~DialogToolTips() override;
  DialogToolTips(const DialogToolTips&) = delete;
  DialogToolTips& operator=(const DialogToolTips&) = delete;

  int FilterEvent(wxEvent& event) override;
};

}  // namespace kordal::gui
