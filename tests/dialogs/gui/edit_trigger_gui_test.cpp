// The Edit Trigger dialog on a real display: a new and a stored trigger as they load, OK's
// refusal and write-back, the two mirrored value texts, a close request, the channel chosen in
// the real Select Channels dialog, and a screenshot.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/analysis_type_ids.h"
#include "dialogs/alarms/edit_trigger_dlg.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/source_fixture.h"

namespace {

using dialogs_test::MessageBoxAnswerer;
using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;
using select_channels_test::Click;

class EditTriggerTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    engine_ = std::make_unique<select_channels_test::AnalysedEngine>();
    daq().daq_source = &engine_->source;
    for (int number = 1; number <= 2; ++number) daq_test::Append(&alarms_)->number = number;
    trigger_.test = ALARM_TEST_GREATER;
    trigger_.alarm_number = 1;
  }
  void TearDown() override {
    dialog_.reset();
    RunLoopUntil([] { return false; }, 40);
    FreeAlarmList(&alarms_);
    daq().daq_source = nullptr;
    engine_.reset();
    DaqTest::TearDown();
  }
  EditTrigger& Open() {
    dialog_ = std::make_unique<EditTrigger>(nullptr, &daq(), &trigger_, alarms_);
    return *dialog_;
  }
  // Runs the dialog modally; `act` is done inside its modal loop.
  int Run(std::function<void(EditTrigger*)> act) {
    WhenShown<EditTrigger>(std::move(act));
    return dialog_->ShowModal();
  }
  void Stored(const char* channel, float value, float band) {
    std::snprintf(trigger_.channel_name, 64, "%s", channel);
    trigger_.source = PLOT_DATA;
    trigger_.value = value;
    trigger_.band = band;
  }

  std::unique_ptr<select_channels_test::AnalysedEngine> engine_;
  AlarmDefinition* alarms_ = nullptr;
  AlarmTrigger trigger_{};
  std::unique_ptr<EditTrigger> dialog_;
};

TEST_F(EditTriggerTest, ANewTriggerOpensEmptyAndOkWithoutAChannelIsRefused) {
  EditTrigger& dialog = Open();
  EXPECT_EQ(dialog.GetTitle(), "Edit Trigger");
  EXPECT_EQ(dialog.channel_text->GetValue(), "");
  EXPECT_EQ(dialog.test_choice->GetStringSelection(), ">");
  EXPECT_EQ(dialog.value_text->GetValue(), "0.0");
  EXPECT_EQ(dialog.band_text->GetValue(), "0.0");
  EXPECT_EQ(dialog.multiplier_text->GetValue(), "");
  EXPECT_EQ(dialog.reference_choice->GetCount(), 0u);
  EXPECT_FALSE(dialog.reference_choice->IsEnabled());
  EXPECT_FALSE(dialog.multiplied_radio->IsEnabled());
  EXPECT_TRUE(dialog.fixed_radio->GetValue());
  EXPECT_EQ(dialog.alarm_choice->GetStringSelection(), "Alarm 1");
  EXPECT_GE(dialog.GetSize().x, 645);
  MessageBoxAnswerer answers;
  EXPECT_EQ(Run([](EditTrigger* shown) {
              Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_OK)));
              shown->CallAfter([shown] { shown->EndModal(wxID_CANCEL); });
            }),
            wxID_CANCEL);
  EXPECT_EQ(answers.texts(), (std::vector<std::string>{"No valid channel selected"}));
}

TEST_F(EditTriggerTest, StoredNumbersAreShownShortAndAReferenceOnlyWhenRegistered) {
  Stored("CYL2", 120.0f, 0.5f);
  {
    EditTrigger& dialog = Open();
    EXPECT_EQ(dialog.channel_text->GetValue(), "CYL2");
    EXPECT_EQ(dialog.value_text->GetValue(), "120.0");
    EXPECT_EQ(dialog.band_text->GetValue(), "0.5");
    EXPECT_TRUE(dialog.reference_choice->IsEnabled());
  }
  trigger_.value = 0.002f;
  trigger_.use_reference = 1;
  std::snprintf(trigger_.reference_name, 64, "BURN_ANGLE_50");
  {
    EditTrigger& dialog = Open();
    EXPECT_EQ(dialog.multiplier_text->GetValue(), "0.002");
    EXPECT_EQ(dialog.value_text->GetValue(), "");
    EXPECT_TRUE(dialog.multiplied_radio->GetValue());
    EXPECT_EQ(dialog.reference_choice->GetStringSelection(), "MFB50_2");
  }
  std::snprintf(trigger_.reference_name, 64, "NO_LONGER_THERE");
  EditTrigger& dialog = Open();
  EXPECT_EQ(dialog.value_text->GetValue(), "0.002");
  EXPECT_TRUE(dialog.fixed_radio->GetValue());
  EXPECT_EQ(dialog.reference_choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Run([](EditTrigger* shown) { Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_OK))); }), wxID_OK);
  EXPECT_EQ(dialog.trigger().use_reference, 0);
  EXPECT_STREQ(dialog.trigger().reference_name, "");
}

// Under a German locale the dialog shows a decimal comma, and a number typed with one is
// what OK stores.
TEST_F(EditTriggerTest, NumbersAreShownAndReadAsTheUsersLocaleWritesThem) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: scripts/setup builds it";
  Stored("CYL2", 120.0f, 0.5f);
  EditTrigger& dialog = Open();
  const wxString shown_value = dialog.value_text->GetValue(), shown_band = dialog.band_text->GetValue();
  dialog.value_text->SetValue("2,5");
  dialog.band_text->SetValue("0,25");
  const int answer = Run([](EditTrigger* shown) { Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_OK))); });
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(shown_value, "120,0");
  EXPECT_EQ(shown_band, "0,5");
  EXPECT_EQ(answer, wxID_OK);
  EXPECT_FLOAT_EQ(dialog.trigger().value, 2.5f);
  EXPECT_FLOAT_EQ(dialog.trigger().band, 0.25f);
}

TEST_F(EditTriggerTest, TypingMirrorsTheTwoValueTextsAndSelectsTheirRow) {
  Stored("CYL2", 1.0f, 0.0f);
  EditTrigger& dialog = Open();
  dialog.value_text->SetValue("2.5");
  EXPECT_EQ(dialog.multiplier_text->GetValue(), "2.5");
  EXPECT_TRUE(dialog.fixed_radio->GetValue());
  dialog.multiplier_text->SetValue("3");
  EXPECT_EQ(dialog.value_text->GetValue(), "3");
  EXPECT_TRUE(dialog.multiplied_radio->GetValue());
  dialog.fixed_radio->SetValue(true);
  select_channels_test::Choose(dialog.reference_choice, 0);
  EXPECT_TRUE(dialog.multiplied_radio->GetValue());
}

// A multiplier the channel offers no result for is greyed: it shows its own stored value (none
// for a fixed threshold), not the value typed beside it.
TEST_F(EditTriggerTest, AGreyedMultiplierShowsItsOwnValueNotTheTypedOne) {
  {
    EditTrigger& dialog = Open();  // no channel: no result to multiply by
    ASSERT_FALSE(dialog.multiplier_text->IsEnabled());
    dialog.value_text->SetValue("2.5");
    EXPECT_EQ(dialog.multiplier_text->GetValue(), "");
    EXPECT_TRUE(dialog.fixed_radio->GetValue());
  }
  Stored("NOT_A_CHANNEL", 0.002f, 0.0f);
  trigger_.use_reference = 1;
  std::snprintf(trigger_.reference_name, 64, "BURN_ANGLE_50");
  EditTrigger& dialog = Open();
  ASSERT_FALSE(dialog.multiplier_text->IsEnabled());
  EXPECT_EQ(dialog.multiplier_text->GetValue(), "0.002");
  dialog.value_text->SetValue("7");
  EXPECT_EQ(dialog.multiplier_text->GetValue(), "0.002");
  EXPECT_EQ(dialog.value_text->GetValue(), "7");
}

TEST_F(EditTriggerTest, AnUnknownTestCodeShowsNoTestAndOkStoresTwoAndEnables) {
  Stored("CYL2", 7.0f, 0.0f);
  trigger_.test = 7;
  trigger_.alarm_number = 9;  // no such alarm
  trigger_.enabled = 0;
  EditTrigger& dialog = Open();
  EXPECT_EQ(dialog.test_choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(dialog.alarm_choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Run([](EditTrigger* shown) { Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_OK))); }), wxID_OK);
  EXPECT_EQ(dialog.trigger().test, 2u);
  EXPECT_EQ(dialog.trigger().alarm_number, 0u);
  EXPECT_EQ(dialog.trigger().enabled, 1);
}

TEST_F(EditTriggerTest, ACloseRequestEndsWithZeroAndCancelWithCancel) {
  Stored("CYL2", 7.0f, 0.0f);
  Open();
  EXPECT_EQ(Run([](EditTrigger* shown) { shown->Close(); }), 0);
  EXPECT_EQ(Run([](EditTrigger* shown) { Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_CANCEL))); }),
            wxID_CANCEL);
}

// The row of the available list whose text begins with `prefix`; -1 for none.
long RowStartingWith(const wxListCtrl* list, const std::string& prefix) {
  const std::vector<std::string> texts = select_channels_test::Column(list, 0);
  for (size_t row = 0; row < texts.size(); ++row)
    if (texts[row].rfind(prefix, 0) == 0) return static_cast<long>(row);
  return -1;
}

// Inside the Select Channels dialog: the channel's row named by `prefix` added (the channel
// itself for an empty prefix), then OK.
void ChooseInSelectChannels(SelectChannelsDlg* select, const std::string& channel, const std::string& prefix) {
  EXPECT_EQ(select->mode, 25);
  EXPECT_TRUE(select->first_source_only);
  wxTreeCtrl* tree = select->channel_tree;
  const wxTreeItemId item = select_channels_test::FindTreeItem(tree, select->tree_root, channel);
  EXPECT_TRUE(item.IsOk()) << channel;
  if (item.IsOk()) tree->SelectItem(item);
  if (prefix.empty()) {  // the channel itself, as a double click on its tree item adds it
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree, item);
    tree->GetEventHandler()->ProcessEvent(event);
  } else {
    const long row = RowStartingWith(select->available_list, prefix);
    EXPECT_GE(row, 0) << prefix;
    if (row >= 0) select->available_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Click(select->add_button);
  }
  // A data list takes no crank-angle channel: the OK hands back an empty list.
  EXPECT_EQ(select->selected_list->GetItemCount(), prefix.empty() ? 0 : 1) << channel;
  Click(select->ok_button);
}

TEST_F(EditTriggerTest, TheChannelComesFromTheSelectChannelsDialogAndACrankAngleChoiceIsIgnored) {
  engine_->source.analysis->configs[1].requested[AnalysisType::GROSS_IMEP] = ANALYSIS_REQUESTED;
  Open();
  const std::string imep = Get_Analysis_Type_Short_Name(AnalysisType::GROSS_IMEP);
  Run([imep](EditTrigger* shown) {
    WhenShown<SelectChannelsDlg>([imep](SelectChannelsDlg* select) { ChooseInSelectChannels(select, "CYL2", imep); });
    Click(shown->select_button);
    // Crank-angle CYL3 itself: nothing taken, the IMEP of CYL2 stays.
    WhenShown<SelectChannelsDlg>([](SelectChannelsDlg* select) { ChooseInSelectChannels(select, "CYL3", ""); });
    Click(shown->select_button);
    Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_OK)));
  });
  const AlarmTrigger& stored = dialog_->trigger();
  EXPECT_STREQ(stored.channel_name, "CYL2");
  EXPECT_STREQ(stored.result_name, "GROSS_IMEP");
  EXPECT_EQ(stored.source, uint32_t{PLOT_ANALYSIS});
  EXPECT_EQ(stored.channel_index, 1u);
  EXPECT_EQ(stored.result_index, uint32_t{AnalysisType::GROSS_IMEP});
  EXPECT_EQ(dialog_->channel_text->GetValue().utf8_string().rfind(imep, 0), 0u);
  EXPECT_TRUE(dialog_->reference_choice->IsEnabled());
}

// With KORDAL_SCREENSHOT_DIR set, the dialog on a stored multiplied trigger, saved there.
// A tool, not part of the suite: saves the dialog into KORDAL_SCREENSHOT_DIR; run it with
// --gtest_also_run_disabled_tests.
TEST_F(EditTriggerTest, DISABLED_Screenshot) {
  Stored("CYL2", 0.002f, 0.5f);
  trigger_.use_reference = 1;
  std::snprintf(trigger_.reference_name, 64, "BURN_ANGLE_50");
  Open().Show();
  RunLoopUntil([] { return false; }, 400);
  if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR"))
    wxExecute(wxString::Format("import -window root %s/edit_trigger.png", folder), wxEXEC_SYNC);
}

}  // namespace
