// The Configure Alarms dialog on a real display: the pages and rows it opens with, the hint,
// adding and deleting alarms and triggers, the keys of the list, OK's two questions and the
// swap of the lists, editing several rows, and screenshots.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "daq/records.h"
#include "dialogs/alarms/alarm_config.h"
#include "dialogs/alarms/configure_alarm_dlg.h"
#include "dialogs/alarms/configure_alarm_model.h"
#include "dialogs/alarms/edit_trigger_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/source_fixture.h"

namespace {

using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;
using select_channels_test::Click;
using select_channels_test::Column;
using select_channels_test::ModalAnswer;

wxButton* Button(wxWindow* window, const wxString& label) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == label) return button;
    if (wxButton* found = Button(child, label)) return found;
  }
  return nullptr;
}

std::vector<std::string> PageTitles(const wxNotebook* notebook) {
  std::vector<std::string> titles;
  for (size_t page = 0; page < notebook->GetPageCount(); ++page)
    titles.push_back(notebook->GetPageText(page).utf8_string());
  return titles;
}

// Answers every message box with `answers` in turn (No once they are used up) and keeps the texts.
class BoxAnswers {
 public:
  explicit BoxAnswers(std::vector<int> answers)
      : answers_(std::move(answers)), answer_([this](wxGenericMessageDialog* box) {
          texts_.push_back(box->GetMessage().utf8_string());
          const size_t n = texts_.size() - 1;
          box->EndModal(n < answers_.size() ? answers_[n] : wxID_NO);
        }) {}
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<int> answers_;
  std::vector<std::string> texts_;
  ModalAnswer<wxGenericMessageDialog> answer_;
};

class ConfigureAlarmTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    engine_ = std::make_unique<select_channels_test::AnalysedEngine>();
    daq().daq_source = &engine_->source;
  }
  void TearDown() override {
    dialog_.reset();
    RunLoopUntil([] { return false; }, 40);
    daq().daq_source = nullptr;
    engine_.reset();
    DaqTest::TearDown();
  }
  void Alarms(std::initializer_list<int> numbers) {
    for (int number : numbers) daq_test::Append(&daq().alarms)->number = number;
  }
  AlarmTrigger* AddTrigger(const char* channel, uint32_t alarm) {
    AlarmTrigger** tail = &daq().triggers;
    while (*tail) tail = &(*tail)->next;
    *tail = kordal::daq::NewRecord<AlarmTrigger>();
    std::snprintf((*tail)->channel_name, 64, "%s", channel);
    (*tail)->source = PLOT_DATA;
    (*tail)->test = ALARM_TEST_GREATER;
    (*tail)->value = 120;
    (*tail)->alarm_number = alarm;
    return *tail;
  }
  wxConfigureAlarm& Open() {
    dialog_ = std::make_unique<wxConfigureAlarm>(nullptr, &daq());
    return *dialog_;
  }
  int Run(std::function<void(wxConfigureAlarm*)> act) {
    WhenShown<wxConfigureAlarm>(std::move(act));
    return dialog_->ShowModal();
  }
  static void Press(wxConfigureAlarm* shown, int id) { Click(dynamic_cast<wxButton*>(shown->FindWindow(id))); }
  std::vector<std::string> StoredChannels() {
    std::vector<std::string> names;
    for (const AlarmTrigger* trigger = daq().triggers; trigger; trigger = trigger->next)
      names.push_back(trigger->channel_name);
    return names;
  }

  std::unique_ptr<select_channels_test::AnalysedEngine> engine_;
  std::unique_ptr<wxConfigureAlarm> dialog_;
};

TEST_F(ConfigureAlarmTest, WithoutAlarmsOnlyTriggersShowsWithTheHintAndAddIsRefused) {
  wxConfigureAlarm& dialog = Open();
  EXPECT_EQ(dialog.GetTitle(), "Configure Alarms");
  EXPECT_EQ(PageTitles(dialog.notebook), std::vector<std::string>{"Triggers"});
  BoxAnswers boxes({wxID_OK});
  EXPECT_EQ(Run([](wxConfigureAlarm* shown) {
              RunLoopUntil([shown] { return shown->hint_shown; }, 2000);
              Click(Button(shown, "Add"));
              Press(shown, wxID_CANCEL);
            }),
            wxID_CANCEL);
  EXPECT_TRUE(dialog.hint_shown);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kordal::dialogs::kAddAlarmFirst});
}

TEST_F(ConfigureAlarmTest, ANewAlarmTakesOneAboveTheHighestPageAndTriggersIsNeverDeleted) {
  Alarms({1, 2, 3});
  wxConfigureAlarm& dialog = Open();
  EXPECT_EQ(PageTitles(dialog.notebook), (std::vector<std::string>{"Triggers", "Alarm 1", "Alarm 2", "Alarm 3"}));
  dialog.notebook->SetSelection(0);
  Click(Button(&dialog, "Delete Alarm"));
  EXPECT_EQ(dialog.notebook->GetPageCount(), 4u) << "Triggers stays";
  dialog.notebook->SetSelection(2);
  Click(Button(&dialog, "Delete Alarm"));
  Click(Button(&dialog, "Add Alarm"));
  EXPECT_EQ(PageTitles(dialog.notebook), (std::vector<std::string>{"Triggers", "Alarm 1", "Alarm 3", "Alarm 4"}));
  EXPECT_EQ(dialog.notebook->GetSelection(), 3);
  EXPECT_EQ(dialog.AlarmPanels().back()->alarm().flags, uint32_t{ALARM_SHOW_MESSAGE});
}

TEST_F(ConfigureAlarmTest, TheRowsShowTheTriggersWithTheirCells) {
  Alarms({2});
  AddTrigger("CYLP1", 2)->absolute = 1;
  AlarmTrigger* referenced = AddTrigger("CYL2", 2);
  referenced->value = 0.002f;
  referenced->use_reference = 1;
  std::snprintf(referenced->reference_name, 64, "BURN_ANGLE_50");
  AddTrigger("Speed", 2)->source = PLOT_PARAMETER;
  wxConfigureAlarm& dialog = Open();
  EXPECT_EQ(Column(dialog.trigger_list, 0)[0], "| CYLP1 |");
  EXPECT_EQ(Column(dialog.trigger_list, 1)[0], ">");
  EXPECT_EQ(Column(dialog.trigger_list, 2)[0], "120.0");
  EXPECT_EQ(Column(dialog.trigger_list, 3)[0], "2");
  EXPECT_EQ(Column(dialog.trigger_list, 2)[1], "0.002 * MFB50_2");
  EXPECT_EQ(select_channels_test::Images(dialog.trigger_list), (std::vector<int>{3, 3, 1}));
  EXPECT_EQ(dialog.trigger_list->GetImageList(wxIMAGE_LIST_SMALL)->GetImageCount(), 20);
}

TEST_F(ConfigureAlarmTest, CtrlADeleteThenCancelLeavesTheConfigurationAsItWas) {
  Alarms({1});
  for (const char* channel : {"CYL1", "CYL2", "CYL3"}) AddTrigger(channel, 1);
  Open();
  EXPECT_EQ(Run([](wxConfigureAlarm* shown) {
              shown->trigger_list->SetFocus();
              RunLoopUntil([shown] { return wxWindow::FindFocus() == shown->trigger_list; }, 1000);
              wxKeyEvent key(wxEVT_CHAR_HOOK);
              key.m_keyCode = 'A';
              key.SetControlDown(true);
              shown->GetEventHandler()->ProcessEvent(key);
              EXPECT_EQ(shown->trigger_list->GetSelectedItemCount(), 3);
              wxKeyEvent del(wxEVT_CHAR_HOOK);
              del.m_keyCode = WXK_DELETE;
              shown->GetEventHandler()->ProcessEvent(del);
              EXPECT_EQ(shown->trigger_list->GetItemCount(), 0);
              Press(shown, wxID_CANCEL);
            }),
            wxID_CANCEL);
  EXPECT_EQ(StoredChannels(), (std::vector<std::string>{"CYL1", "CYL2", "CYL3"}));
  EXPECT_EQ(daq().alarms->number, 1);
}

TEST_F(ConfigureAlarmTest, OkAsksBothQuestionsInOrderAndNoKeepsEverything) {
  Alarms({1, 2, 3});
  AddTrigger("CYL1", 1);
  AddTrigger("CYL2", 2);
  const AlarmDefinition* before = daq().alarms;
  Open();
  // Alarm 3 has no trigger, and once alarm 2's page goes its trigger names no alarm.
  BoxAnswers boxes({wxID_NO, wxID_YES, wxID_NO, wxID_YES, wxID_YES});
  EXPECT_EQ(Run([&](wxConfigureAlarm* shown) {
              shown->notebook->SetSelection(2);
              Click(Button(shown, "Delete Alarm"));
              Press(shown, wxID_OK);
              EXPECT_TRUE(shown->IsModal()) << "No to the first question";
              Press(shown, wxID_OK);
              EXPECT_TRUE(shown->IsModal()) << "No to the second question";
              EXPECT_EQ(daq().alarms, before);
              EXPECT_EQ(shown->notebook->GetPageCount(), 3u);
              EXPECT_EQ(shown->trigger_list->GetItemCount(), 2);
              Press(shown, wxID_OK);
            }),
            wxID_OK);
  using kordal::dialogs::kAlarmWithoutTrigger;
  using kordal::dialogs::kTriggerWithoutAlarm;
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{kAlarmWithoutTrigger, kAlarmWithoutTrigger,
                                                     kTriggerWithoutAlarm, kAlarmWithoutTrigger,
                                                     kTriggerWithoutAlarm}));
  std::vector<int32_t> numbers;
  for (const AlarmDefinition* alarm = daq().alarms; alarm; alarm = alarm->next) numbers.push_back(alarm->number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 3}));
  ASSERT_EQ(StoredChannels(), (std::vector<std::string>{"CYL1", "CYL2"}));
  EXPECT_EQ(daq().triggers->alarm_number, 1u);
  EXPECT_EQ(daq().triggers->next->alarm_number, 0u) << "its alarm was deleted";
}

TEST_F(ConfigureAlarmTest, EditOpensOneDialogPerSelectedRowTopFirstAndCancelKeepsTheRow) {
  Alarms({1});
  for (const char* channel : {"CYL1", "CYL2", "CYL3"}) AddTrigger(channel, 1);
  Open();
  std::vector<std::string> opened;
  ModalAnswer<EditTrigger> edits([&opened](EditTrigger* edit) {
    opened.push_back(edit->trigger().channel_name);
    if (opened.size() == 2) {
      edit->EndModal(wxID_CANCEL);
      return;
    }
    edit->absolute_check->SetValue(true);
    Click(dynamic_cast<wxButton*>(edit->FindWindow(wxID_OK)));
  });
  EXPECT_EQ(Run([](wxConfigureAlarm* shown) {
              for (long row = 0; row < 3; ++row)
                shown->trigger_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
              Click(Button(shown, "Edit"));
              Press(shown, wxID_OK);
            }),
            wxID_OK);
  EXPECT_EQ(opened, (std::vector<std::string>{"CYL1", "CYL2", "CYL3"}));
  std::vector<int> absolute;
  for (const AlarmTrigger* trigger = daq().triggers; trigger; trigger = trigger->next)
    absolute.push_back(trigger->absolute);
  EXPECT_EQ(absolute, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(StoredChannels(), (std::vector<std::string>{"CYL1", "CYL2", "CYL3"}));
}

TEST_F(ConfigureAlarmTest, ACloseRequestEndsWithZeroAndStoresNothing) {
  Alarms({1});
  AddTrigger("CYL1", 1);
  Open();
  EXPECT_EQ(Run([](wxConfigureAlarm* shown) {
              Click(Button(shown, "Delete"));
              shown->Close();
            }),
            0);
  EXPECT_EQ(StoredChannels(), std::vector<std::string>{"CYL1"});
}

// With KORDAL_SCREENSHOT_DIR set: the triggers page with two alarm pages and three triggers,
// and an empty dialog with its hint.
// A tool, not part of the suite: saves the hint, the triggers page and an alarm page into
// KORDAL_SCREENSHOT_DIR; run it with --gtest_also_run_disabled_tests.
TEST_F(ConfigureAlarmTest, DISABLED_Screenshots) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  {
    BoxAnswers boxes({});
    Open();
    Run([folder](wxConfigureAlarm* shown) {
      RunLoopUntil([shown] { return shown->hint_shown; }, 2000);
      RunLoopUntil([] { return false; }, 400);
      if (folder) wxExecute(wxString::Format("import -window root %s/configure_alarms_hint.png", folder), wxEXEC_SYNC);
      Press(shown, wxID_CANCEL);
    });
  }
  Alarms({1, 2});
  AddTrigger("CYLP1", 1)->absolute = 1;
  AddTrigger("CYL2", 2)->test = ALARM_TEST_EQUAL;
  AddTrigger("Speed", 2)->source = PLOT_PARAMETER;
  Open().Show();
  RunLoopUntil([] { return false; }, 400);
  if (folder) wxExecute(wxString::Format("import -window root %s/configure_alarms.png", folder), wxEXEC_SYNC);
  dialog_->notebook->SetSelection(1);
  RunLoopUntil([] { return false; }, 300);
  if (folder) wxExecute(wxString::Format("import -window root %s/configure_alarms_page.png", folder), wxEXEC_SYNC);
}

}  // namespace
