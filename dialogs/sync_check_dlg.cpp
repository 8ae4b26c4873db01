/*
 * Builds a small modal dialog from two constant tables and ends it with a code that tells OK from
 * a close request. The constructor hands the work to CreateControls, which makes the labels, the
 * read-outs and the button, empties the read-outs and centres the window. After that, control
 * comes back through the event table: OnOK ends the modal loop with wxID_OK, OnClose with 0.
 */
#include "dialogs/sync_check_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace {

struct Label {
  int id;
  const char* text;
  bool translated;
  int x, y;
  const char* name;
};
// In creation order, which is also the keyboard order.
constexpr Label kLabels[] = {
    {1000, "PPR", false, 157, 131, "WxStaticText8"}, {1001, "RPM", false, 157, 104, "WxStaticText7"},
    {1002, "RPM", false, 157, 51, "WxStaticText6"},  {1003, "Hz", false, 157, 78, "WxStaticText5"},
    {1004, "CDM", false, 20, 130, "WxStaticText4"},  {1005, "Trigger", true, 20, 78, "WxStaticText3"},
    {1006, "Hz", false, 157, 23, "WxStaticText2"},   {1007, "Clock", true, 20, 24, "WxStaticText1"},
};

struct ReadOut {
  int id;
  int x, y;
  const char* name;
};
// The rows run from the bottom of the window to the top, and the Tab key follows them: CDM at y =
// 130 comes first, the clock's Hz at y = 22 last, then OK.
constexpr ReadOut kReadOuts[] = {
    {SyncCheck::ID_CDM, 89, 130, "WxEdit5"},       {SyncCheck::ID_TRIGGER_RPM, 89, 103, "WxEdit4"},
    {SyncCheck::ID_TRIGGER_HZ, 89, 76, "WxEdit3"}, {SyncCheck::ID_CLOCK_RPM, 89, 50, "WxEdit2"},
    {SyncCheck::ID_CLOCK_HZ, 89, 22, "WxEdit1"},
};

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(SyncCheck, wxDialog)
  EVT_BUTTON(SyncCheck::ID_OK, SyncCheck::OnOK)
  EVT_CLOSE(SyncCheck::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    SyncCheck::SyncCheck(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Sync Check"), wxDefaultPosition, wxSize(320, 203), wxCAPTION | wxDIALOG_NO_PARENT),
      daq_(daq) {
  CreateControls();
}

void SyncCheck::CreateControls() {
  SetTitle(_("Sync Check"));
  SetIcons(kordal::gui::ProgramIcons());
  SetSize(320, 203);
  for (const Label& label : kLabels)
    new wxStaticText(this, label.id, label.translated ? wxGetTranslation(label.text) : wxString(label.text),
                     wxPoint(label.x, label.y), wxDefaultSize, 0, label.name);
  // The control's name is also passed as its initial text, so a read-out would show "WxEdit5"
  // without the Clear loop below. That loop looks the controls up by id, so its ids must match
  // kReadOuts.
  for (const ReadOut& read_out : kReadOuts)
    new wxTextCtrl(this, read_out.id, read_out.name, wxPoint(read_out.x, read_out.y), wxSize(64, 19), 0,
                   wxDefaultValidator, read_out.name);
  auto* ok = new wxButton(this, ID_OK, _("OK"), wxPoint(217, 18), wxSize(75, 25), 0, wxDefaultValidator, "WxButton1");
  ok->SetDefault();
  // No part of the system computes the read-outs: they are shown empty.
  for (const int id : {ID_CLOCK_HZ, ID_CLOCK_RPM, ID_TRIGGER_HZ, ID_TRIGGER_RPM, ID_CDM})
    static_cast<wxTextCtrl*>(FindWindow(id))->Clear();
  SetFocus();
  PlaceCentred(this, wxBOTH | wxCENTRE_ON_SCREEN);
}

void SyncCheck::OnOK(wxCommandEvent&) { EndModal(wxID_OK); }

void SyncCheck::OnClose(wxCloseEvent&) {
  // The opener holds the dialog on its stack and destroys it: a close request ends it without OK.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}
