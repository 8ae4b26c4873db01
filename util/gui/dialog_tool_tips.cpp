#include "util/gui/dialog_tool_tips.h"

#include <wx/dialog.h>
#include <wx/event.h>

#include "platform/dialogs/tool_tips.h"

namespace kordal::gui {

DialogToolTips::DialogToolTips() { wxEvtHandler::AddFilter(this); }

DialogToolTips::~DialogToolTips() { wxEvtHandler::RemoveFilter(this); }

int DialogToolTips::FilterEvent(wxEvent& event) {
  if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown() &&
      wxDynamicCast(event.GetEventObject(), wxDialog) != nullptr)
    kordal::platform::HideToolTips();
  return Event_Skip;
}

}  // namespace kordal::gui
