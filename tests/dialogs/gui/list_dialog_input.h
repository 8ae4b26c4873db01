#pragma once
// What the user does to the Select Channels dialog in its GUI tests, as the events its
// controls send: a choice made, a button clicked, a menu command given, and the texts of a
// list column read back.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

namespace select_channels_test {

inline void Choose(wxChoice* choice, int position) {
  choice->SetSelection(position);
  wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
  event.SetEventObject(choice);
  event.SetInt(position);
  choice->GetEventHandler()->ProcessEvent(event);
}

inline void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

inline void Command(wxDialog* dialog, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(dialog);
  dialog->GetEventHandler()->ProcessEvent(event);
}

inline std::vector<std::string> Column(const wxListCtrl* list, int column) {
  std::vector<std::string> texts;
  for (long row = 0; row < list->GetItemCount(); ++row) texts.push_back(list->GetItemText(row, column).utf8_string());
  return texts;
}

}  // namespace select_channels_test
