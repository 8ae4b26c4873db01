#pragma once
// What the user does to the Select Channels dialog in its GUI tests, as the events its
// controls send: a choice made, a button clicked, a menu command given, the texts and images
// of a list's rows read back, and an answer to a modal dialog that the dialog opens.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <functional>
#include <utility>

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

// The first item below `parent` (depth first) whose text is `text`; an invalid id for none.
inline wxTreeItemId FindTreeItem(wxTreeCtrl* tree, const wxTreeItemId& parent, const std::string& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk(); item = tree->GetNextChild(parent, cookie)) {
    if (tree->GetItemText(item) == wxString::FromUTF8(text)) return item;
    if (const wxTreeItemId found = FindTreeItem(tree, item, text); found.IsOk()) return found;
  }
  return {};
}

// The image of each row of a list.
inline std::vector<int> Images(const wxListCtrl* list) {
  std::vector<int> images;
  for (long row = 0; row < list->GetItemCount(); ++row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    images.push_back(item.GetImage());
  }
  return images;
}

// While it lives, answers every modal dialog of type `Dialog` that is shown by running `act`
// on it from inside its modal loop (act ends it), and counts them. A dialog is answered once
// the window manager has placed it: the same place and size on three ticks in a row.
template <class Dialog>
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(Dialog*)> act) : act_(std::move(act)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        if (!dialog || !dialog->IsShown() || !dialog->IsModal()) continue;
        const wxRect rect = dialog->GetScreenRect();
        same_ = rect == last_ ? same_ + 1 : 0;
        last_ = rect;
        if (same_ < 3) return;
        same_ = 0;
        last_ = wxRect();
        ++answered_;
        act_(dialog);
        return;
      }
    });
    timer_.Start(20);
  }
  int answered() const { return answered_; }

 private:
  std::function<void(Dialog*)> act_;
  wxTimer timer_;
  int answered_ = 0;
  wxRect last_;
  int same_ = 0;
};

}  // namespace select_channels_test
