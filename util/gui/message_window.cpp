#include "util/gui/message_window.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/notifmsg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "platform/sound/event_sound.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"

namespace kordal::gui {

void MessageList::Add(const wxString& text, int style) {
  bool found = false;
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    if (messages_[i] == text) {
      ++counts_[i];
      found = true;
    }
  }
  if (found) return;  // a repeat keeps the style it first came with
  messages_.push_back(text);
  styles_.push_back(style);
  counts_.push_back(1);
}

bool MessageList::Remove(const wxString& text, int n) {
  for (std::size_t b = messages_.size(); b-- > 0;) {
    if (messages_[b] != text) continue;
    if (n < 0 || static_cast<unsigned>(n) >= counts_[b]) {
      messages_.erase(messages_.begin() + b);
      styles_.erase(styles_.begin() + b);
      counts_.erase(counts_.begin() + b);
    } else {
      counts_[b] -= n;
    }
    return true;
  }
  return false;
}

void MessageList::Clear() {
  messages_.clear();
  styles_.clear();
  counts_.clear();
}

wxString MessageList::Text() const {
  wxString text;
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    text += messages_[i];
    if (counts_[i] <= 1)
      text += '\n';
    else
      text += wxString::Format(_(" (Repeated %u times)\n"), counts_[i]);
  }
  return text;
}

int MessageList::Icon() const {
  int icon = wxICON_INFORMATION;
  for (int style : styles_) {
    if (style == wxICON_ERROR) icon = wxICON_ERROR;
    if (style == wxICON_WARNING && icon != wxICON_ERROR) icon = wxICON_WARNING;
  }
  return icon;
}

}  // namespace kordal::gui

namespace {

constexpr int kWrapWidth = 493;
constexpr int kIconSize = 32;

wxBitmap IconBitmap(int icon_style) {
  const wxArtID id = (icon_style & wxICON_WARNING) ? wxART_WARNING
                     : (icon_style & wxICON_ERROR) ? wxART_ERROR
                                                   : wxART_INFORMATION;
  wxBitmap bitmap = wxArtProvider::GetBitmap(id, wxART_MESSAGE_BOX, wxSize(kIconSize, kIconSize));
  return bitmap.IsOk() ? bitmap : wxBitmap(kIconSize, kIconSize);
}

}  // namespace

wxBEGIN_EVENT_TABLE(wxMessageBoxFrame, wxDialog) EVT_BUTTON(wxID_OK, wxMessageBoxFrame::OnOK) wxEND_EVENT_TABLE()

    wxMessageBoxFrame::wxMessageBoxFrame(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "KordalRT", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSTAY_ON_TOP | wxCLOSE_BOX | wxDIALOG_NO_PARENT),
      sound_([] { PlayWarningSound(); }) {
  background = new wxStaticText(this, wxID_STATIC, wxEmptyString, wxPoint(0, 0), wxSize(10, 10), wxST_NO_AUTORESIZE);
  background->SetBackgroundColour(*wxWHITE);

  auto* top_sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(top_sizer);
  auto* inner_sizer = new wxBoxSizer(wxVERTICAL);
  top_sizer->Add(inner_sizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  content_sizer = new wxBoxSizer(wxHORIZONTAL);
  inner_sizer->Add(content_sizer, 0, wxEXPAND, 0);
  content_sizer->SetMinSize(340, 40);

  icon = new wxStaticBitmap(this, wxID_STATIC, IconBitmap(wxICON_INFORMATION), wxDefaultPosition,
                            wxSize(kIconSize, kIconSize));
  icon->SetBackgroundColour(*wxWHITE);
  content_sizer->Add(icon, 0, wxALL, 5);
  message_text = new wxStaticText(this, wxID_STATIC, wxEmptyString);
  message_text->SetBackgroundColour(*wxWHITE);
  content_sizer->Add(message_text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  inner_sizer->AddSpacer(8);
  auto* button_row = new wxBoxSizer(wxHORIZONTAL);
  inner_sizer->Add(button_row, 0, wxALIGN_RIGHT, 0);
  ok_button = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxSize(68, 23));
  ok_button->SetDefault();
  button_row->Add(ok_button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  // Escape and the close box dismiss the window as the OK button does.
  SetEscapeId(wxID_OK);
  Bind(wxEVT_CLOSE_WINDOW, &wxMessageBoxFrame::OnClose, this);

  FitToContent();
  PlaceCentred(this);
}

void wxMessageBoxFrame::FitToContent() {
  GetSizer()->Fit(this);
  GetSizer()->SetSizeHints(this);
  background->SetSize(content_sizer->GetSize() + wxSize(10, 10));
  Refresh();
}

void wxMessageBoxFrame::AddMessage(const wxString& text, int style) {
  messages.Add(text, style);
  UpdateMessages();
}

bool wxMessageBoxFrame::RemoveMessage(const wxString& text, int n) {
  if (!messages.Remove(text, n)) return false;
  UpdateMessages();
  return true;
}

void wxMessageBoxFrame::UpdateMessages() {
  const wxString text = messages.Text();
  if (text.empty()) {
    Hide();
    return;
  }
  if (text != shown_text_) {
    Freeze();
    shown_text_ = text;
    message_text->SetLabelText(text);  // "&" in a message is text, not a mnemonic
    message_text->Wrap(kWrapWidth);
    SetIcon(messages.Icon());
    FitToContent();
    Thaw();
  }
  Show(true);
  Raise();
  if (sound_) sound_();
}

void wxMessageBoxFrame::SetIcon(int icon_style) {
  shown_icon_ = icon_style;
  icon->SetBitmap(IconBitmap(icon_style));
}

bool wxMessageBoxFrame::Show(bool show) { return wxDialog::Show(show && !messages.Empty()); }

void wxMessageBoxFrame::Dismiss() {
  Hide();
  messages.Clear();
  UpdateMessages();
}

void wxMessageBoxFrame::OnOK(wxCommandEvent&) { Dismiss(); }

void wxMessageBoxFrame::OnClose(wxCloseEvent& event) {
  // The main window owns this window for its whole life: closing only dismisses it.
  if (event.CanVeto()) {
    event.Veto();
    Dismiss();
  } else {
    Destroy();
  }
}

void PlayWarningSound(const std::function<bool(const std::string& event_id)>& event_sound,
                      const std::function<void()>& bell) {
  const bool played =
      event_sound ? event_sound("dialog-warning") : kordal::sound::PlayEventSound("dialog-warning", "KordalRT message");
  if (played) return;
  if (bell)
    bell();
  else
    wxBell();
}

int PopupIconStyle(int style) {
  return style == wxICON_WARNING || style == wxICON_ERROR || style == wxICON_INFORMATION ? style : wxICON_INFORMATION;
}

void HandleUserMessage(wxMessageBoxFrame* box, const wxCommandEvent& event) {
  if (event.GetString().empty()) {
    kordal::log::Entry("wxUserMessageBox was empty");
    return;
  }
  if (box) box->AddMessage(event.GetString(), event.GetInt());
}

void HandleUserClearMessage(wxMessageBoxFrame* box, const wxCommandEvent& event) {
  if (event.GetString().empty()) {
    kordal::log::Entry("wxUserClearMessageBox was empty");
    return;
  }
  if (box) box->RemoveMessage(event.GetString(), event.GetInt());
}

void HandleUserPopup(const wxCommandEvent& event) {
  if (event.GetString().empty()) {
    kordal::log::Entry("wxUserPopupMessage was empty");
    return;
  }
  wxNotificationMessage notification("KordalRT", event.GetString(), nullptr, PopupIconStyle(event.GetInt()));
  notification.Show(30);
}
