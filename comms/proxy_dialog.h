#pragma once
// The "Proxy Authentication" dialog: user name, password and "Remember my credentials" for a
// proxy that asked for them, and the program's way of showing it from any thread.
//
// The dialog is a thin shell over ProxyDialogAnswer (comms/proxy_credentials.h): it shows the
// values it is given and hands back what the user entered on OK; keeping the answer is
// AskProxyCredentials's. It has a caption and no close box; a close request ends it like
// Cancel.
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "comms/proxy_credentials.h"

namespace kordal::comms {

enum ProxyDialogIds {
  kProxyRememberBox = 1000,
  kProxyPromptText = 1003,
  kProxyPasswordLabel = 1004,
  kProxyUserLabel = 1005,
  kProxyPasswordField = 1006,
  kProxyUserField = 1007,
  kProxyOkButton = 5100,
  kProxyCancelButton = 5101,
};

class ProxyAuthentication : public wxDialog {
 public:
  ProxyAuthentication(wxWindow* parent, const wxString& user_name, const wxString& password, bool remember);

  // What the fields held when OK was pressed; empty and false before.
  const ProxyDialogAnswer& answer() const { return answer_; }

 private:
  void BuildControls(const wxString& user_name, const wxString& password, bool remember);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxTextCtrl* userField_ = nullptr;
  wxTextCtrl* passwordField_ = nullptr;
  wxCheckBox* rememberBox_ = nullptr;
  ProxyDialogAnswer answer_;

  wxDECLARE_EVENT_TABLE();
};

// The program's ProxyDialog: shows ProxyAuthentication modally on the GUI thread (a worker
// waits for the answer); headless, answers false at once.
bool ShowProxyDialog(const ProxyDialogAnswer& shown, ProxyDialogAnswer* entered);

}  // namespace kordal::comms
