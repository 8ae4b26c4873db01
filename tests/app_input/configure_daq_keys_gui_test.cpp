// The Configure DAQ dialog's channel table under the real keyboard: with the table focused
// the letter A alone selects nothing, Ctrl+A and Ctrl+Shift+A select every row and the Delete
// key deletes as the button does; with a button focused Ctrl+A does nothing special; after the
// Delete button's deletion Escape closes the dialog. Enter in
// the Sync Check dialog presses its OK.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <memory>

#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "dialogs/sync_check_dlg.h"
#include "tests/dialogs/gui/modal_helpers.h"

namespace {

using dialogs_test::RunLoopUntil;

void RunLoopFor(int ms) {
  RunLoopUntil([] { return false; }, ms);
}

// A set-up of `count` low-speed inputs T0, T1, ...: with the clock and the trigger, the rows.
std::unique_ptr<DAQStructure> WithInputs(int count) {
  auto daq = std::make_unique<DAQStructure>();
  for (int i = 0; i < count; ++i) {
    auto* input = kordal::daq::NewRecord<LSChannel>();
    if (input == nullptr) break;  // the rows' count tells
    std::snprintf(input->name, sizeof input->name, "T%d", i);
    kordal::daq::AppendRecord(&daq->ls_input_channels, input);
  }
  daq->ls_input_count = static_cast<uint32_t>(count);
  return daq;
}

TEST(ConfigureDAQKeys, CtrlAAndDeleteActOnlyWithTheTableFocused) {
  Initialise_Analysis_Types();
  auto daq = WithInputs(3);
  auto* parent = new wxFrame(nullptr, wxID_ANY, "KordalRT");
  parent->Show();
  {
    wxConfigureDAQDlg dialog(parent, daq.get(), nullptr, {});
    dialog.Show();
    wxListCtrl* list = dialog.ChannelList();
    ASSERT_EQ(list->GetItemCount(), 5);  // the clock, the trigger and three inputs
    list->SetFocus();
    RunLoopFor(200);
    wxUIActionSimulator keys;

    keys.Char('a');
    RunLoopFor(200);
    EXPECT_EQ(list->GetSelectedItemCount(), 0) << "A alone";
    keys.Char('a', wxMOD_CONTROL);
    EXPECT_TRUE(RunLoopUntil([&] { return list->GetSelectedItemCount() == 5; }, 3000)) << "Ctrl+A";
    for (long i = 0; i < 5; ++i) list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    keys.Char('a', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(RunLoopUntil([&] { return list->GetSelectedItemCount() == 5; }, 3000)) << "Ctrl+Shift+A";

    // Delete with every row selected, answered Yes: the three inputs go, the clock and the
    // trigger stay.
    kordal::dialogs::SetDeleteConfirmation([](wxWindow*, const std::string&) { return true; });
    keys.Char(WXK_DELETE);
    EXPECT_TRUE(RunLoopUntil([&] { return list->GetItemCount() == 2; }, 3000));
    EXPECT_EQ(daq->ls_input_channels, nullptr);
    EXPECT_EQ(daq->ls_input_count, 0u);

    // A button focused: Ctrl+A selects nothing.
    auto* add = dynamic_cast<wxButton*>(dialog.FindWindow(wxConfigureDAQDlg::ID_ADD));
    ASSERT_NE(add, nullptr);
    add->SetFocus();
    RunLoopFor(200);
    keys.Char('a', wxMOD_CONTROL);
    RunLoopFor(300);
    EXPECT_EQ(list->GetSelectedItemCount(), 0);
  }
  kordal::dialogs::SetDeleteConfirmation(nullptr);
  parent->Destroy();
  RunLoopFor(20);
  FreeDAQConfig(daq.get());
  Free_Analysis_Types();
}

// The Delete button greys once its rows are gone; the table takes the focus, so that Escape
// closes the dialog at once, without a click first.
TEST(ConfigureDAQKeys, EscapeClosesTheDialogRightAfterADeletion) {
  Initialise_Analysis_Types();
  auto daq = WithInputs(1);
  auto* parent = new wxFrame(nullptr, wxID_ANY, "KordalRT");
  parent->Show();
  {
    wxConfigureDAQDlg dialog(parent, daq.get(), nullptr, {});
    dialog.Show();
    wxListCtrl* list = dialog.ChannelList();
    ASSERT_EQ(list->GetItemCount(), 3);  // the clock, the trigger and the input
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    auto* remove = dynamic_cast<wxButton*>(dialog.FindWindow(wxConfigureDAQDlg::ID_DELETE));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return remove->IsEnabled(); }, 3000));
    remove->SetFocus();
    ASSERT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == remove; }, 3000));
    // The question's own box, answered Yes by the Return key once it is shown.
    wxUIActionSimulator keys;
    wxTimer answer;
    bool answered = false;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      auto* box = dialogs_test::ShownWindow<wxGenericMessageDialog>();
      if (answered || box == nullptr || !box->IsModal() || !box->IsActive()) return;
      answered = true;
      keys.Char(WXK_RETURN);
    });
    answer.Start(100);
    wxCommandEvent press(wxEVT_BUTTON, wxConfigureDAQDlg::ID_DELETE);
    remove->ProcessWindowEvent(press);
    answer.Stop();
    ASSERT_TRUE(answered);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_FALSE(remove->IsEnabled());
    RunLoopFor(300);
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(RunLoopUntil([&] { return !dialog.IsShown(); }, 3000)) << "Escape after the deletion";
  }
  kordal::dialogs::SetDeleteConfirmation(nullptr);
  parent->Destroy();
  RunLoopFor(20);
  FreeDAQConfig(daq.get());
  Free_Analysis_Types();
}

// Enter in a read-out presses OK, the default button, whose id is 1013 and not 5100.
TEST(SyncCheckKeys, EnterPressesOK) {
  auto* parent = new wxFrame(nullptr, wxID_ANY, "KordalRT");
  parent->Show();
  {
    SyncCheck dialog(parent, nullptr);
    wxTimer press;
    int step = 0;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!dialog.IsModal()) return;
      if (step++ == 0) {
        dialog.FindWindow(SyncCheck::ID_CLOCK_HZ)->SetFocus();
        return;
      }
      press.Stop();
      wxUIActionSimulator().Char(WXK_RETURN);
    });
    press.Start(200);
    wxTimer give_up;
    give_up.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    give_up.StartOnce(5000);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  }
  parent->Destroy();
  RunLoopFor(20);
}

}  // namespace
