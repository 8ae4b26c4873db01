#include "util/gui/hint_balloon.h"

#include <wx/artprov.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

namespace kordal::gui {

namespace {

constexpr int kShownMs = 8000;

// A popup window that is not transient: it neither grabs input nor goes at the first key.
class HintBalloon : public wxPopupWindow {
 public:
  HintBalloon(wxWindow* parent, const wxString& title, const wxString& text)
      : wxPopupWindow(parent, wxBORDER_SIMPLE), timer_(this) {
    // A light background keeps the texts readable under GTK's dark tool-tip colours.
    SetBackgroundColour(wxColour(255, 255, 225));
    SetForegroundColour(*wxBLACK);
    auto* icon = new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX));
    auto* heading = new wxStaticText(this, wxID_ANY, title);
    heading->SetFont(heading->GetFont().Bold());
    auto* body = new wxStaticText(this, wxID_ANY, text);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(heading, 0, wxBOTTOM, 4);
    texts->Add(body);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(icon, 0, wxALL, 8);
    row->Add(texts, 0, wxTOP | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(row);
    for (wxWindow* part : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(icon), static_cast<wxWindow*>(heading),
                           static_cast<wxWindow*>(body)})
      part->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Go(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Go(); });
    timer_.StartOnce(kShownMs);
  }

 private:
  void Go() {
    timer_.Stop();
    Hide();
    CallAfter([this] { Destroy(); });
  }

  wxTimer timer_;
};

}  // namespace

void ShowHintBalloon(wxWindow* control, const wxString& title, const wxString& text) {
  if (control == nullptr) return;
  wxWindow* dialog = wxGetTopLevelParent(control);
  auto* balloon = new HintBalloon(dialog != nullptr ? dialog : control, title, text);
  const wxSize size = control->GetSize();
  balloon->Position(control->ClientToScreen(wxPoint(0, 0)), wxSize(size.x / 2, size.y));
  balloon->Show();
}

}  // namespace kordal::gui
