// The low-speed logging dialog on a real display: a fresh configuration, columns added through
// the real Select Channels dialog, moves and deletion with the list's marks, the keys of the
// list, the log rate's units, OK's write-back with the registry folder, and a close request.
#include <gtest/gtest.h>

#include <functional>
#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "daq/recording_paths.h"
#include "dialogs/configure_ls_log_dlg.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/source_fixture.h"
#include "tests/support/user_input.h"
#include "tests/dialogs/gui/typed_rows.h"

namespace {

namespace fs = std::filesystem;
using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;
using select_channels_test::Click;
using select_channels_test::Column;

// The dialog works on raw pointers to the shared configuration and to the settings store, and the
// configuration points at the engine's source. The fixture owns the engine, the store and the
// dialog, and has to take them down in an order that leaves no pointer in use.
class ConfigureLSLogDialog : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    engine_ = std::make_unique<select_channels_test::AnalysedEngine>();
    daq().daq_source = &engine_->source;
    daq().ls_log_file = "/home/u/Documents/KordalRT/Recordings/log_001.csv";
    daq().ls_log_file_type = 2;
    daq().ls_log_auto_increment = 1;
    daq().ls_log_rate = 1;
    // Type 2 goes with seconds: the grid shows the rate of 1 with the unit s.
    daq().ls_log_rate_type = 2;
    daq().ls_log_alarm_events = 1;
    folder_ = fs::temp_directory_path() / ("ls_log_dialog_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    registry_ = std::make_unique<wxFileConfig>("KordalRT", "Meridel", wxString((folder_ / "registry.conf").string()),
                                               wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
  }
  void TearDown() override {
    // The dialog goes first, as it refers to the configuration and the store released below.
    dialog_.reset();
    // The condition is never true, so this simply runs the event loop for 40 ms and lets work
    // queued by the dialog finish.
    RunLoopUntil([] { return false; }, 40);
    // Cleared before the engine is freed, so the configuration does not keep a pointer to a dead
    // source.
    daq().daq_source = nullptr;
    engine_.reset();
    registry_.reset();
    fs::remove_all(folder_);
    DaqTest::TearDown();
  }
  wxConfigureLSLog& Open() {
    dialog_ = std::make_unique<wxConfigureLSLog>(nullptr, &daq(), registry_.get());
    return *dialog_;
  }
  std::vector<std::string> Rows() const { return Column(dialog_->channel_list, 0); }
  std::vector<bool> Selected() const {
    std::vector<bool> selected;
    for (long row = 0; row < dialog_->channel_list->GetItemCount(); ++row)
      selected.push_back(dialog_->channel_list->GetItemState(row, wxLIST_STATE_SELECTED) != 0);
    return selected;
  }
  void Select(std::initializer_list<long> rows) {
    // The marks are cleared first, so the selection afterwards is exactly the given rows and an
    // empty list selects none.
    for (long row = 0; row < dialog_->channel_list->GetItemCount(); ++row)
      dialog_->channel_list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (long row : rows) dialog_->channel_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  // Adds columns named A, B, ... straight to the configuration and shows them.
  void Columns(std::initializer_list<const char*> names) {
    // Appends to what is already there, so a second call adds further rows. The dialog does not
    // see changes made directly to the configuration, hence the refresh at the end.
    for (const char* name : names) {
      LSLogChannel* column = daq_test::Append(&daq().ls_log_channels);
      column->name = name;
      column->icon = 3;
    }
    dialog_->RefreshChannelList();
  }
  void Key(int code, int modifiers) {
    // The event is built and handed to the dialog directly, so it arrives whatever window has the
    // focus. The dialog's own test of the focus still applies, which the key test uses.
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = code;
    event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    event.m_altDown = (modifiers & wxMOD_ALT) != 0;
    event.SetEventObject(dialog_.get());
    dialog_->GetEventHandler()->ProcessEvent(event);
  }

  std::unique_ptr<select_channels_test::AnalysedEngine> engine_;
  std::unique_ptr<wxConfigureLSLog> dialog_;
  fs::path folder_;
  std::unique_ptr<wxFileConfig> registry_;
};

// Inside the Select Channels dialog: the GROSS_IMEP row of each channel added, then OK (or
// Cancel).
void ChooseIMEPOf(SelectChannelsDlg* select, const std::vector<std::string>& channels, bool confirm) {
  // Called while the dialog is open, to check the way it was opened before choosing anything.
  EXPECT_EQ(select->mode, 1);
  EXPECT_TRUE(select->first_source_only);
  const std::string imep = Get_Analysis_Type_Short_Name(AnalysisType::GROSS_IMEP);
  wxTreeCtrl* tree = select->channel_tree;
  for (const std::string& channel : channels) {
    const wxTreeItemId item = select_channels_test::FindTreeItem(tree, select->tree_root, channel);
    EXPECT_TRUE(item.IsOk()) << channel;
    // Skips the channel rather than leaving the function. The dialog is modal, and a return before
    // the OK or Cancel at the end would leave its loop running and the test hanging.
    if (!item.IsOk()) continue;
    tree->SelectItem(item);
    const std::vector<std::string> rows = Column(select->available_list, 0);
    // Compared as a prefix, since a row's text may go on after the short name.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& text) { return text.rfind(imep, 0) == 0; });
    EXPECT_NE(row, rows.end()) << channel;
    if (row == rows.end()) continue;
    select->available_list->SetItemState(row - rows.begin(), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click(select->add_button);
  }
  // On Cancel the signals have already been added inside the dialog, so the caller can check that
  // such a choice is thrown away.
  if (confirm)
    Click(select->ok_button);
  else
    select->EndModal(wxID_CANCEL);
}

TEST_F(ConfigureLSLogDialog, AFreshConfigurationOpensEmptyWithTheDefaults) {
  wxConfigureLSLog& dialog = Open();
  EXPECT_EQ(dialog.GetTitle(), "Configure LS Logging");
  EXPECT_EQ(dialog.channel_list->GetItemCount(), 0);
  // Nothing is listed, so the buttons that need a row are off; adding and cancelling stay
  // possible.
  EXPECT_FALSE(dialog.delete_button->IsEnabled());
  EXPECT_FALSE(dialog.up_button->IsEnabled());
  EXPECT_FALSE(dialog.down_button->IsEnabled());
  EXPECT_TRUE(dialog.add_button->IsEnabled());
  EXPECT_TRUE(dialog.FindWindow(wxID_CANCEL)->IsEnabled());
  EXPECT_EQ(dialog.down_button->GetLabel(), wxString::FromUTF8("\u2193"));
  EXPECT_EQ(dialog.up_button->GetLabel(), wxString::FromUTF8("\u2191"));
  wxPropertyGrid* grid = dialog.grid;
  EXPECT_FALSE(grid->GetPropertyValueAsBool("Overwrite Existing Files"));
  EXPECT_TRUE(grid->GetPropertyValueAsBool("Auto Increment"));
  EXPECT_FALSE(grid->GetPropertyValueAsBool("Auto Start"));
  EXPECT_TRUE(grid->GetPropertyValueAsBool("Add Alarm Event"));
  EXPECT_EQ(grid->GetPropertyValueAsInt("Log Rate Type"), 2);
  EXPECT_EQ(grid->GetPropertyValueAsULong("Log Rate"), 1u);
  EXPECT_EQ(grid->GetPropertyValueAsInt("File Type"), 2);
  EXPECT_EQ(grid->GetPropertyByName("Log Rate")->GetAttribute(wxPG_ATTR_UNITS).GetString(), "s");
  EXPECT_EQ(grid->GetPropertyByName("Filename")->GetAttribute(wxPG_FILE_INITIAL_PATH).GetString().utf8_string(),
            kordal::daq::RecordingsFolder())
      << "without Pathnames/LSLogging the chooser starts in the recordings folder";
  EXPECT_EQ(dialog.channel_list->GetImageList(wxIMAGE_LIST_SMALL)->GetImageCount(), 20);
}

TEST_F(ConfigureLSLogDialog, ChosenSignalsAreAppendedUnselectedAndACancelAddsNothing) {
  Open();
  Columns({"A"});
  // Registered before the click, because the click does not return until the Select Channels
  // dialog has closed.
  WhenShown<SelectChannelsDlg>([](SelectChannelsDlg* select) { ChooseIMEPOf(select, {"CYL1", "CYL2", "CYL3"}, true); });
  Click(dialog_->add_button);
  const std::string imep = Get_Analysis_Type_Short_Name(AnalysisType::GROSS_IMEP);
  const std::vector<std::string> rows = Rows();
  // The column A and the three chosen signals. The rows are read by index below, hence the ASSERT.
  ASSERT_EQ(rows.size(), 4u);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(rows[i].rfind(imep, 0), 0u) << rows[i];
  EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false, false}));
  // Copies the chain into a vector so that columns can be checked by position. The pointers still
  // lead into the configuration and are used only before it changes again.
  const std::vector<LSLogChannel*> columns = [&] {
    std::vector<LSLogChannel*> out;
    for (LSLogChannel* c = daq().ls_log_channels; c != nullptr; c = c->next) out.push_back(c);
    return out;
  }();
  EXPECT_STREQ(columns[1]->source_channel_name, "CYL1");
  EXPECT_STREQ(columns[3]->source_channel_name, "CYL3");
  EXPECT_EQ(columns[1]->source_kind, uint32_t{PLOT_ANALYSIS});
  EXPECT_EQ(columns[1]->value_form, 3u);
  EXPECT_TRUE(dialog_->delete_button->IsEnabled());

  WhenShown<SelectChannelsDlg>([](SelectChannelsDlg* select) { ChooseIMEPOf(select, {"CYL4"}, false); });
  Click(dialog_->add_button);
  EXPECT_EQ(Rows().size(), 4u) << "a cancelled selection adds nothing";
  WhenShown<SelectChannelsDlg>([](SelectChannelsDlg* select) { ChooseIMEPOf(select, {"CYL1"}, true); });
  Click(dialog_->add_button);
  ASSERT_EQ(Rows().size(), 5u);
  // Row 4 is the new column and row 1 the first one chosen from CYL1; no duplicate is filtered
  // out.
  EXPECT_EQ(Rows()[4], Rows()[1]) << "the same signal twice gives two rows";
}

TEST_F(ConfigureLSLogDialog, MovesDeletesAndKeysActOnTheSelectedRows) {
  Open();
  Columns({"A", "B", "C", "D", "E"});
  // B and D are selected and each changes places with the row above: A B C D E becomes B A D C E.
  // The marks travel with them, from rows 1 and 3 to rows 0 and 2.
  Select({1, 3});
  Click(dialog_->up_button);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"B", "A", "D", "C", "E"}));
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false, true, false, false}));
  Columns({"F"});  // a later refill keeps the marks
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false, true, false, false, false}));
  // Row 0 is B by now and row 5 is F, so A, D, C and E remain.
  Select({0, 5});
  Click(dialog_->delete_button);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "D", "C", "E"}));

  // Keys act only with the list focused.
  dialog_->Show();
  // Puts the focus elsewhere first, so that the same kind of key can be shown to do nothing
  // outside the list.
  dialog_->grid->SetFocus();
  RunLoopUntil([] { return false; }, 50);
  Select({});
  Key('A', wxMOD_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false, false})) << "the grid has the focus";
  // Without the focus the keys below would be ignored and each later check would fail for the
  // wrong reason.
  ASSERT_TRUE(kordal::user_input::Focus(dialog_->channel_list)) << "the window manager gave no focus";
  Key('a', wxMOD_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<bool>{true, true, true, true}));
  // Row 3 is E. Alt+Up makes it row 2, and since the mark goes with it, Alt+Down moves it back
  // without a new selection.
  Select({3});
  Key(WXK_UP, wxMOD_ALT);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "D", "E", "C"}));
  Key(WXK_DOWN, wxMOD_ALT);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "D", "C", "E"}));
  Select({0});
  Key(WXK_DELETE, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"D", "C", "E"}));
  dialog_->Hide();
}

// The column edits act on the configuration at once: Cancel, Escape and a close request put
// the list back as the run found it, and keep the grid's settings unstored.
TEST_F(ConfigureLSLogDialog, CancelEscapeAndCloseUndoTheColumnEdits) {
  wxConfigureLSLog& dialog = Open();
  // Added after the dialog was built but before it runs. These three must come back, so the list
  // to restore is the one found when the run starts, not the one at construction.
  Columns({"A", "B", "C"});
  const std::vector<std::string> kOpened = {"A", "B", "C"};
  const std::vector<std::pair<const char*, std::function<void(wxConfigureLSLog*)>>> endings = {
      {"Cancel", [](wxConfigureLSLog* shown) { Click(static_cast<wxButton*>(shown->FindWindow(wxID_CANCEL))); }},
      {"Escape",
       [](wxConfigureLSLog* shown) {
         wxKeyEvent escape(wxEVT_CHAR_HOOK);
         escape.m_keyCode = WXK_ESCAPE;
         escape.SetEventObject(shown);
         shown->GetEventHandler()->ProcessEvent(escape);
       }},
      {"close", [](wxConfigureLSLog* shown) { shown->Close(); }},
  };
  // One dialog serves all three endings, so each round also shows that the one before left the
  // configuration whole.
  for (const auto& [name, end] : endings) {
    // Set in the grid only; the stored rate must still be 1 after the run.
    dialog.grid->SetPropertyValue("Log Rate", 77L);
    // The name comes from a structured binding, which lambdas cannot portably capture by
    // reference, so it is copied into a variable of the lambda's own.
    WhenShown<wxConfigureLSLog>([&, end = end](wxConfigureLSLog* shown) {
      // Deleting B leaves A and C; moving A down then gives C, A. Both a removal and a change of
      // order have to be undone.
      Select({1});
      Click(shown->delete_button);
      Select({0});
      Click(shown->down_button);
      EXPECT_EQ(Rows(), (std::vector<std::string>{"C", "A"}));
      end(shown);
    });
    // The endings need not return the same code, so the check is only that none of them counts as
    // OK.
    EXPECT_NE(dialog.ShowModal(), wxID_OK) << name;
    std::vector<std::string> names;
    // Reads the configuration itself, not the list control, as the restored data is what matters.
    for (const LSLogChannel* column = daq().ls_log_channels; column; column = column->next)
      names.push_back(column->name);
    EXPECT_EQ(names, kOpened) << name;
    EXPECT_EQ(daq().ls_log_rate, 1u) << name;
    // Shows the restored columns, so that the row numbers used in the next round fit A, B, C
    // again.
    dialog.RefreshChannelList();
  }
}

TEST_F(ConfigureLSLogDialog, TheRateUnitsFollowTheRateType) {
  // No unit belongs to this type. The unit must be empty at first and appear as soon as a valid
  // type is chosen.
  daq().ls_log_rate_type = 9;
  wxConfigureLSLog& dialog = Open();
  wxPGProperty* rate = dialog.grid->GetPropertyByName("Log Rate");
  EXPECT_EQ(rate->GetAttribute(wxPG_ATTR_UNITS).GetString(), "") << "a stored type outside 1 to 5";
  // SetPropertyValue would change the value without an event, and the units would stay as they
  // were.
  dialog.grid->ChangePropertyValue("Log Rate Type", 5L);  // as the user's choice does, with its event
  EXPECT_EQ(rate->GetAttribute(wxPG_ATTR_UNITS).GetString(), "cycles");
  dialog.grid->ChangePropertyValue("Log Rate Type", 1L);
  EXPECT_EQ(rate->GetAttribute(wxPG_ATTR_UNITS).GetString(), "ms");
}

TEST_F(ConfigureLSLogDialog, OKStoresTheGridAndTheFoldersAndACloseRequestEndsWithZero) {
  wxConfigureLSLog& dialog = Open();
  // The store must receive only the folder part of this path, the logs folder.
  const std::string file = (folder_ / "logs" / "run_001.csv").string();
  dialog.grid->SetPropertyValue("Filename", wxString::FromUTF8(file));
  dialog.grid->SetPropertyValue("Add Alarm Event", false);
  dialog.grid->SetPropertyValue("Log Rate", 250L);
  dialog.grid->SetPropertyValue("Auto Start", true);
  WhenShown<wxConfigureLSLog>([](wxConfigureLSLog* shown) {
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    shown->ProcessWindowEvent(ok);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(daq().ls_log_file, file);
  EXPECT_EQ(daq().ls_log_alarm_events, 0);
  EXPECT_EQ(daq().ls_log_rate, 250u);
  EXPECT_EQ(daq().ls_log_auto_start, 1);
  EXPECT_EQ(registry_->Read("Pathnames/LSLogging", "").utf8_string(), (folder_ / "logs").string());
  EXPECT_TRUE(kordal::daq::IsChosenRecordingPath(file));

  // The same dialog runs a second time, now with the name cleared.
  dialog.grid->SetPropertyValue("Filename", wxString());
  WhenShown<wxConfigureLSLog>([](wxConfigureLSLog* shown) {
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    shown->ProcessWindowEvent(ok);
  });
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_EQ(daq().ls_log_file, "") << "an empty name is stored as it is";
  EXPECT_TRUE(registry_->HasEntry("Pathnames/LSLogging"));
  // The default x would come back if the entry were missing, so an empty result means that an
  // empty folder was really stored over the earlier one.
  EXPECT_EQ(registry_->Read("Pathnames/LSLogging", "x"), "");

  // 250 is stored from the first run; 999 exists only in the grid when the dialog closes.
  dialog.grid->SetPropertyValue("Log Rate", 999L);
  WhenShown<wxConfigureLSLog>([](wxConfigureLSLog* shown) { shown->Close(); });
  EXPECT_EQ(dialog.ShowModal(), 0);
  EXPECT_EQ(daq().ls_log_rate, 250u) << "a close request stores nothing";

  // The columns are there to give the picture some rows.
  Columns({"A", "B"});
  EXPECT_TRUE(dialogs_test::Screenshot(dialog, "configure_ls_logging"));
}

// No number typed into a row can close the dialog or crash it: each refused, naming the row.
// A number typed into a row and OK pressed without Return is the row's value (Log Rate 5 once
// came back as 1).
TEST_F(ConfigureLSLogDialog, ANumberTypedWithoutReturnIsKeptByOK) {
  // The helper receives a function that makes the dialog, so it can open a new one whenever it
  // needs to. They all work on the same configuration and settings store.
  dialogs_test::ExpectEveryRowKept(dialogs_test::TypeWithoutReturnIntoEveryNumberRow(
      [&] { return std::make_unique<wxConfigureLSLog>(nullptr, &daq(), registry_.get()); }));
}

TEST_F(ConfigureLSLogDialog, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  // Built in the same way as above, but the values typed lie outside the limits of the row, and
  // the dialog has to stay open.
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
      [&] { return std::make_unique<wxConfigureLSLog>(nullptr, &daq(), registry_.get()); }));
}

}  // namespace
