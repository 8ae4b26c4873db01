// The Sync Check dialog on a real display: its size and style, every control at its place
// with its text and window name, the five empty read-outs, OK (id 1013) ending with 5100, and
// typed text that goes with the dialog.
#include "dialogs/sync_check_dlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "daq/daq_structure.h"
#include "tests/dialogs/gui/modal_helpers.h"

namespace {

using dialogs_test::PressInModalRun;
using dialogs_test::RunLoopUntil;

// Fixture with a shown parent frame and a DAQStructure as its constructor leaves it. The dialogs
// are locals of the tests, so they go before the frame and the structure they point to.
class SyncCheckDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT");
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    // Runs the event loop to its time limit, as the predicate never holds, so that the frame
    // queued by Destroy is really deleted.
    RunLoopUntil([] { return false; }, 40);
  }
  wxFrame* parent_ = nullptr;
  DAQStructure daq_;
};

TEST_F(SyncCheckDialog, EveryControlAtItsPlaceAndTheReadOutsEmpty) {
  SyncCheck dialog(parent_, &daq_);
  EXPECT_EQ(dialog.GetTitle(), "Sync Check");
  EXPECT_EQ(dialog.GetSize(), wxSize(320, 203));
  EXPECT_EQ(dialog.GetWindowStyleFlag() & (wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER), 0);
  struct Control {
    int id;
    const char* text;
    wxPoint position;
    const char* name;
  };
  // The rows stand in keyboard order, which the loop below checks, so they cannot be sorted
  // otherwise. The text of the edit rows 1008 to 1012 is not read: those controls are checked for
  // an empty value instead.
  const Control controls[] = {{1000, "PPR", {157, 131}, "WxStaticText8"},
                              {1001, "RPM", {157, 104}, "WxStaticText7"},
                              {1002, "RPM", {157, 51}, "WxStaticText6"},
                              {1003, "Hz", {157, 78}, "WxStaticText5"},
                              {1004, "CDM", {20, 130}, "WxStaticText4"},
                              {1005, "Trigger", {20, 78}, "WxStaticText3"},
                              {1006, "Hz", {157, 23}, "WxStaticText2"},
                              {1007, "Clock", {20, 24}, "WxStaticText1"},
                              {1008, "", {89, 130}, "WxEdit5"},
                              {1009, "", {89, 103}, "WxEdit4"},
                              {1010, "", {89, 76}, "WxEdit3"},
                              {1011, "", {89, 50}, "WxEdit2"},
                              {1012, "", {89, 22}, "WxEdit1"},
                              {1013, "OK", {217, 18}, "WxButton1"}};
  wxWindow* previous = nullptr;
  for (const Control& c : controls) {
    wxWindow* control = dialog.FindWindow(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->GetPosition(), c.position) << c.id;
    EXPECT_EQ(control->GetName(), c.name) << c.id;
    // The control's real type picks the check: text entries by value and width, static texts and
    // the button by label.
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
      EXPECT_EQ(text->GetValue(), "") << c.id << " starts empty";
      EXPECT_EQ(text->GetSize().x, 64) << c.id;
    } else {
      EXPECT_EQ(control->GetLabel(), c.text) << c.id;
    }
    if (previous != nullptr) {
      // Tab follows sibling order, and the next sibling must be exactly the next row, so a control
      // slipped in between two rows fails too.
      EXPECT_EQ(previous->GetNextSibling(), control) << c.id << " in keyboard order";
    }
    previous = control;
  }
  EXPECT_EQ(dialog.FindWindow(1013)->GetSize(), wxSize(75, 25));
  // The default item is the button that Enter presses.
  EXPECT_EQ(dialog.GetDefaultItem(), dialog.FindWindow(1013));
  EXPECT_TRUE(dialogs_test::Screenshot(dialog, "sync-check"));
}

// The inner block destroys the first dialog before the second is built on the same structure, so
// an empty entry shows that the text was kept neither by the dialog nor in the structure.
TEST_F(SyncCheckDialog, OKEndsWith5100AndTypedTextGoesWithTheDialog) {
  {
    SyncCheck dialog(parent_, &daq_);
    static_cast<wxTextCtrl*>(dialog.FindWindow(SyncCheck::ID_CLOCK_HZ))->SetValue("123");
    int result = 0;
    PressInModalRun(dialog, SyncCheck::ID_OK, &result);
    // The button has an id of its own, not wxID_OK, so this result has to come from the dialog's
    // handling of the press.
    EXPECT_EQ(result, wxID_OK);
  }
  SyncCheck again(parent_, &daq_);
  EXPECT_EQ(static_cast<wxTextCtrl*>(again.FindWindow(SyncCheck::ID_CLOCK_HZ))->GetValue(), "");
}

}  // namespace
