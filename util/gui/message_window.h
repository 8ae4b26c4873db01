#pragma once
// The program's non-modal message box: collects every current message as one text, counts
// repeats and shows the icon of the most severe message. GUI thread only; workers reach it
// through wxUserMessageBox / wxUserClearMessageBox.
#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class wxButton;
class wxBoxSizer;
class wxStaticBitmap;
class wxStaticText;

namespace kordal::gui {

// The messages in order of first arrival with their icon style and repeat count.
class MessageList {
 public:
  void Add(const wxString& text, int style);
  // Removes n repeats (n < 0: all) of the last entry equal to text; false when absent.
  bool Remove(const wxString& text, int n);
  void Clear();
  bool Empty() const { return messages_.empty(); }
  std::size_t Size() const { return messages_.size(); }
  unsigned Count(std::size_t index) const { return counts_[index]; }
  // One line per message, repeats annotated.
  wxString Text() const;
  // wxICON_ERROR beats wxICON_WARNING beats wxICON_INFORMATION; styles compare whole.
  int Icon() const;

 private:
  std::vector<wxString> messages_;
  std::vector<int> styles_;
  std::vector<unsigned> counts_;
};

}  // namespace kordal::gui

class wxMessageBoxFrame : public wxDialog {
 public:
  explicit wxMessageBoxFrame(wxWindow* parent);

  void AddMessage(const wxString& text, int style);
  bool RemoveMessage(const wxString& text, int n);
  void UpdateMessages();
  bool Show(bool show = true) override;

  // Played on every update that leaves a message; test seam: PlayWarningSound, the
  // program's sound, unless replaced.
  void SetSoundHook(std::function<void()> hook) { sound_ = std::move(hook); }

  const kordal::gui::MessageList& Messages() const { return messages; }
  // The text shown before wrapping.
  const wxString& ShownText() const { return shown_text_; }
  int ShownIcon() const { return shown_icon_; }

 private:
  void OnOK(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void Dismiss();
  void SetIcon(int icon_style);
  void FitToContent();

  kordal::gui::MessageList messages;
  wxStaticText* message_text = nullptr;
  wxStaticText* background = nullptr;
  wxStaticBitmap* icon = nullptr;
  wxButton* ok_button = nullptr;
  wxBoxSizer* content_sizer = nullptr;
  wxString shown_text_;
  int shown_icon_ = wxICON_INFORMATION;
  std::function<void()> sound_;

  wxDECLARE_EVENT_TABLE();
};

// The message window's sound: the desktop's "dialog-warning" event sound, or the bell where
// none can be played. `event_sound` starts an event sound by id and says whether it did
// (kordal::sound::PlayEventSound unless replaced); `bell` rings the system bell.
void PlayWarningSound(const std::function<bool(const std::string& event_id)>& event_sound = {},
                      const std::function<void()>& bell = {});

// What the main window does with the requests, on the GUI thread. An empty text is only
// logged; a popup style other than warning, error or information becomes information.
void HandleUserMessage(wxMessageBoxFrame* box, const wxCommandEvent& event);
void HandleUserClearMessage(wxMessageBoxFrame* box, const wxCommandEvent& event);
void HandleUserPopup(const wxCommandEvent& event);
int PopupIconStyle(int style);
