#include "comms/proxy_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "util/gui/messages.h"
#include "util/gui/program_icon.h"
#include "util/gui/window_helpers.h"

namespace kordal::comms {

wxBEGIN_EVENT_TABLE(ProxyAuthentication, wxDialog)
  EVT_CLOSE(ProxyAuthentication::OnClose)
  EVT_BUTTON(kProxyOkButton, ProxyAuthentication::OnOK)
  EVT_BUTTON(kProxyCancelButton, ProxyAuthentication::OnCancel)
wxEND_EVENT_TABLE()

ProxyAuthentication::ProxyAuthentication(wxWindow* parent, const wxString& user_name, const wxString& password,
                                         bool remember)
    : wxDialog(parent, wxID_ANY, _("Proxy Authentication"), wxDefaultPosition, wxDefaultSize, wxCAPTION) {
  SetIcons(kordal::gui::ProgramIcons());
  BuildControls(user_name, password, remember);
  SetEscapeId(kProxyCancelButton);
  PlaceCentred(this);
  userField_->SetFocus();
}

void ProxyAuthentication::BuildControls(const wxString& user_name, const wxString& password, bool remember) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, kProxyPromptText, _("The proxy server is asking for your user name and password")),
           0, wxALIGN_CENTER | wxALL, 10);
  top->AddStretchSpacer();

  auto* grid = new wxFlexGridSizer(3, 2, 10, 10);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, kProxyUserLabel, _("Username")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  userField_ = new wxTextCtrl(this, kProxyUserField, user_name, wxDefaultPosition, wxSize(200, -1));
  grid->Add(userField_, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, kProxyPasswordLabel, _("Password")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  passwordField_ = new wxTextCtrl(this, kProxyPasswordField, password, wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
  grid->Add(passwordField_, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, wxEmptyString));
  rememberBox_ = new wxCheckBox(this, kProxyRememberBox, _("Remember my credentials"));
  rememberBox_->SetValue(remember);
  grid->Add(rememberBox_);
  top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  top->AddStretchSpacer();

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, kProxyOkButton, _("OK"));
  ok->SetDefault();
  buttons->Add(ok);
  buttons->Add(new wxButton(this, kProxyCancelButton, _("Cancel")), 0, wxLEFT, 10);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
  SetSizerAndFit(top);
}

void ProxyAuthentication::OnOK(wxCommandEvent&) {
  answer_ = {userField_->GetValue(), passwordField_->GetValue(), rememberBox_->GetValue()};
  EndModal(kProxyOkButton);
}

void ProxyAuthentication::OnCancel(wxCommandEvent&) { EndModal(kProxyCancelButton); }

void ProxyAuthentication::OnClose(wxCloseEvent&) { EndModal(kProxyCancelButton); }

bool ShowProxyDialog(const ProxyDialogAnswer& shown, ProxyDialogAnswer* entered) {
  if (kordal::gui::IsHeadless() || !entered) return false;
  // Copies, so that the GUI thread shares no text with the waiting worker.
  const ProxyDialogAnswer start{wxString(shown.userName.wc_str()), wxString(shown.password.wc_str()), shown.remember};
  ProxyDialogAnswer answer;
  const int result = kordal::gui::ShowModalOnGuiThread(
      [start, &answer] {
        ProxyAuthentication dialog(nullptr, start.userName, start.password, start.remember);
        const int code = dialog.ShowModal();
        if (code == kProxyOkButton) answer = dialog.answer();
        return code;
      },
      kProxyCancelButton, _("Proxy Authentication"));
  if (result != kProxyOkButton) return false;
  *entered = answer;
  return true;
}

}  // namespace kordal::comms
