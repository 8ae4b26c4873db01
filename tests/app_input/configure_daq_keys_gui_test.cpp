// The Configure DAQ dialog's channel table under the real keyboard: with the table focused
// the letter A alone selects nothing, Ctrl+A and Ctrl+Shift+A select every row and the Delete
// key deletes as the button does; with a button focused Ctrl+A does nothing special. Enter in
// the Sync Check dialog presses its OK.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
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

TEST(ConfigureDAQKeys, CtrlAAndDeleteActOnlyWithTheTableFocused) {
  Initialise_Analysis_Types();
  auto daq = std::make_unique<DAQStructure>();
  for (int i = 0; i < 3; ++i) {
    auto* input = kordal::daq::NewRecord<LSChannel>();
    ASSERT_NE(input, nullptr);
    std::snprintf(input->name, sizeof input->name, "T%d", i);
    kordal::daq::AppendRecord(&daq->ls_input_channels, input);
  }
  daq->ls_input_count = 3;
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
