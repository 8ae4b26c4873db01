#pragma once
// A number typed into a text field of a dialog from the X server's real keyboard, then the
// dialog's OK, inside its modal run, in the GUI tests of dialogs whose number fields are text
// controls: what the boxes said, whether the dialog stayed open with the focus on the field, and
// the field's text afterwards. These tests need a window manager and run alone on their display
// (tests/support/input_tests.cmake).
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/user_input.h"

namespace dialogs_test {

// How a refusal of a float field ends: the limits of what a float holds.
inline const std::string kFloatRange = " is not between -3.4028235e+38 and 3.4028235e+38.";

struct KeyedOutcome {
  bool typed = false;  // every key reached the field: it showed the text as typed
  std::vector<std::string> boxes;
  bool stayed_open = false;
  bool focused = false;  // the field held the focus after a refusal
  std::string text_after;
};

// Inside the modal run of `dialog`: `field` given the keyboard, its text selected and replaced by
// `typed` as keys, the focus moved to the button `ok` (as a click on it moves it), then `ok`
// pressed; a dialog still open afterwards is ended with Cancel.
inline KeyedOutcome TypeKeysAndPressOK(wxDialog& dialog, wxTextCtrl* field, const std::string& typed, int ok) {
  KeyedOutcome outcome;
  MessageBoxAnswerer answers;
  WhenShown<wxDialog>([&](wxDialog* shown) {
    if (kordal::user_input::Focus(field)) {
      field->SelectAll();
      wxUIActionSimulator keys;
      keys.Text(typed.c_str());
      outcome.typed = kordal::user_input::LoopUntil([&] { return field->GetValue().utf8_string() == typed; }, 3000);
    }
    wxWindow* button = shown->FindWindow(ok);
    button->SetFocus();
    kordal::user_input::LoopUntil([&] { return wxWindow::FindFocus() == button; }, 2000);
    wxCommandEvent press(wxEVT_BUTTON, ok);
    press.SetEventObject(button);
    shown->ProcessWindowEvent(press);
    if (!shown->IsModal()) return;
    outcome.stayed_open = true;
    outcome.focused = kordal::user_input::LoopUntil([&] { return wxWindow::FindFocus() == field; }, 2000);
    outcome.text_after = field->GetValue().utf8_string();
    shown->EndModal(wxID_CANCEL);
  });
  dialog.ShowModal();
  outcome.boxes = answers.texts();
  return outcome;
}

// A refusal as a user sees it: one box saying `refusal`, the dialog still open with the focus
// on the field, and the field holding the text as typed.
inline void ExpectRefused(const KeyedOutcome& outcome, const std::string& refusal, const std::string& typed) {
  EXPECT_EQ(outcome.boxes, std::vector<std::string>{refusal});
  EXPECT_TRUE(outcome.stayed_open);
  EXPECT_TRUE(outcome.focused) << "the refused field lost the focus";
  EXPECT_EQ(outcome.text_after, typed);
}

}  // namespace dialogs_test
