// The Configure DAQ dialog's clock row and "Engine..." on a real display: the clock page and
// the engine dialog answered through their runners; Cancel in the clock page changes and
// refreshes nothing, a new clock is shown in the table after the set-up followed it, and the
// engine dialog is opened on the acquisition's own source with the table refreshed on every
// path.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/analysis_collection.h"
#include "analysis/lookups.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "tests/daq/template_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/live_source_fixture.h"

namespace {

using dialogs_test::RunLoopUntil;

class SetupChangeDialog : public dialogs_test::LiveSourceTest {
 protected:
  void SetUp() override {
    LiveSourceTest::SetUp();
    ResetDAQConfig(&daq(), 0, "");
    daq().encoder_resolution = 3600;
    daq().clock_type = CLOCK_CRANK_ANGLE;
    daq().max_sample_rate = 250000;
    ASSERT_NO_FATAL_FAILURE(AddDAQChannels({"CYLPR1"}));
    kordal::dialogs::RebuildConfiguration(&daq());
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
    dialog_ = std::make_unique<wxConfigureDAQDlg>(parent_, &daq(), &source_, kordal::dialogs::DAQSetupEnvironment{});
  }
  void TearDown() override {
    dialog_.reset();
    kordal::dialogs::SetChannelEditorRunner(nullptr);
    kordal::dialogs::SetEngineEditorRunner(nullptr);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    LiveSourceTest::TearDown();
  }
  std::string ClockRowText() { return dialog_->ChannelList()->GetItemText(1, 3).utf8_string(); }
  void EditClockRow() {
    dialog_->ChannelList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    RunLoopUntil([] { return false; }, 20);
    wxCommandEvent edit(wxEVT_BUTTON, wxConfigureDAQDlg::ID_EDIT);
    dialog_->ProcessWindowEvent(edit);
  }

  wxFrame* parent_ = nullptr;
  std::unique_ptr<wxConfigureDAQDlg> dialog_;
};

TEST_F(SetupChangeDialog, CancelInTheClockPageChangesNothingAndANewClockIsShown) {
  ASSERT_EQ(dialog_->Rows()[1].kind, kordal::dialogs::RowKind::kClock);
  EXPECT_EQ(ClockRowText(), "External Clock: 3600 pulses/rev");
  int mode = 0;
  kordal::dialogs::SetChannelEditorRunner([&](wxWindow*, DAQStructure* d, int m, void*) {
    mode = m;
    d->encoder_resolution = 1000;  // what the page would have written, then Cancel
    return false;
  });
  EditClockRow();
  EXPECT_EQ(mode, kordal::dialogs::kEditClockMode);
  EXPECT_EQ(ClockRowText(), "External Clock: 3600 pulses/rev") << "Cancel: the table is not refreshed";
  EXPECT_EQ(daq().minimum_resolution, 7200u);

  kordal::dialogs::SetChannelEditorRunner([&](wxWindow*, DAQStructure* d, int, void*) {
    d->encoder_resolution = 1000;
    return true;
  });
  dialogs_test::MessageBoxAnswerer boxes;
  EditClockRow();
  EXPECT_EQ(daq().minimum_resolution, 4000u);
  EXPECT_EQ(Get_Crank_Resolution(source_.file), 4000u) << "the live data rebuilt on the new grid";
  EXPECT_EQ(ClockRowText(), "External Clock: 1000 pulses/rev");
}

TEST_F(SetupChangeDialog, TheEngineDialogEditsTheAcquisitionsSourceAndTheTableIsRefreshedOnEveryPath) {
  DataSource* edited = nullptr;
  int answer = wxID_CANCEL;
  kordal::dialogs::SetEngineEditorRunner([&](wxWindow*, DataSource*, DataSource* acquisition, EngineDatabase*) {
    edited = acquisition;
    acquisition->file->engine.number_of_cylinders = 6;
    return answer;
  });
  daq().clock_type = CLOCK_TIME;  // changes the clock row's text once the table is refreshed
  daq().time_sample_rate = 50000;
  wxCommandEvent engine(wxEVT_BUTTON, wxConfigureDAQDlg::ID_ENGINE);
  dialog_->ProcessWindowEvent(engine);
  EXPECT_EQ(edited, &source_);
  EXPECT_EQ(ClockRowText(), "Internal Clock: 50000 Hz") << "refreshed after Cancel too";
  EXPECT_NE(daq().engine.number_of_cylinders, 6u) << "Cancel leaves the set-up's engine";

  answer = wxID_OK;
  dialog_->ProcessWindowEvent(engine);
  EXPECT_EQ(daq().engine.number_of_cylinders, 6u) << "the set-up takes the engine the dialog wrote";
}

}  // namespace
