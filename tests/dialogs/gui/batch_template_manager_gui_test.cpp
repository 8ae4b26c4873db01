// The Batch Template Manager on a real display: adding through the text entry and the real
// Select Channels dialog, editing the selected rows each in a dialog of its own on a resolved
// copy, renaming in place, deleting, the list's keys, and what the Batch Process dialog sees.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "diagram/plot_list.h"
#include "dialogs/batch_process_dlg.h"
#include "dialogs/batch_template_manager_dlg.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/dialogs/source_fixture.h"
#include "tests/support/user_input.h"

namespace {

using dialogs_test::RunLoopUntil;
using select_channels_test::Click;
using select_channels_test::Column;
using select_channels_test::ModalAnswer;

class BatchTemplateManagerTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    engine_ = std::make_unique<select_channels_test::AnalysedEngine>();
    daq().daq_source = &engine_->source;
    daq().cycles = 40;
  }
  void TearDown() override {
    dialog_.reset();
    RunLoopUntil([] { return false; }, 40);
    FreePlotListSet(&settings_);
    daq().daq_source = nullptr;
    engine_.reset();
    DaqTest::TearDown();
  }
  BatchTemplateManager& Open() {
    dialog_ = std::make_unique<BatchTemplateManager>(nullptr, &settings_, &daq(), &engine_->source);
    return *dialog_;
  }
  BatchTemplate* Template(const char* name, const char* channel) {
    BatchTemplate** tail = &settings_.templates;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = new BatchTemplate{name, nullptr, nullptr, 0};
    PlotData* plot = AppendPlot(&(*tail)->plots);
    plot->y_axis = NewPlotAxis();
    std::snprintf(plot->y_axis->channel_name, sizeof plot->y_axis->channel_name, "%s", channel);
    std::snprintf(plot->y_axis->analysis_name, sizeof plot->y_axis->analysis_name, "%s", "GROSS_IMEP");
    return *tail;
  }
  std::vector<std::string> Rows() const { return Column(dialog_->list, 0); }
  std::vector<bool> Selected() const {
    std::vector<bool> selected;
    for (long row = 0; row < dialog_->list->GetItemCount(); ++row)
      selected.push_back(dialog_->list->GetItemState(row, wxLIST_STATE_SELECTED) != 0);
    return selected;
  }
  void Select(std::initializer_list<long> rows) {
    for (long row : rows) dialog_->list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const BatchTemplate* t = settings_.templates; t != nullptr; t = t->next) names.push_back(t->name);
    return names;
  }

  std::unique_ptr<select_channels_test::AnalysedEngine> engine_;
  std::unique_ptr<BatchTemplateManager> dialog_;
  BatchTemplateSet settings_;
};

// Answers the name entry with `name` (or cancels it for a null name).
ModalAnswer<wxTextEntryDialog> NameEntry(const char* name) {
  return ModalAnswer<wxTextEntryDialog>([name](wxTextEntryDialog* entry) {
    if (name == nullptr) return entry->EndModal(wxID_CANCEL);
    entry->SetValue(name);
    entry->EndModal(wxID_OK);
  });
}

TEST_F(BatchTemplateManagerTest, WithoutTemplatesEditOpensNothing) {
  Open();
  ModalAnswer<SelectChannelsDlg> select([](SelectChannelsDlg* shown) { shown->EndModal(wxID_CANCEL); });
  Click(dialog_->edit_button);
  RunLoopUntil([] { return false; }, 100);
  EXPECT_EQ(select.answered(), 0);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(BatchTemplateManagerTest, AddNamesATemplateFromTheChannelSelection) {
  Open();
  {
    auto entry = NameEntry("Cyl pressures");
    std::string limit_text;
    ModalAnswer<SelectChannelsDlg> select([](SelectChannelsDlg* shown) { Click(shown->ok_button); });
    Click(dialog_->add_button);
    EXPECT_EQ(select.answered(), 1);
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Cyl pressures"}));
  ASSERT_NE(settings_.templates, nullptr);
  EXPECT_EQ(settings_.templates->plots, nullptr) << "nothing chosen: a template without items";
  EXPECT_EQ(settings_.text, "Cyl pressures");
  {
    // OK on an empty name: a box says so and the entry stays open (it once closed in silence).
    dialogs_test::MessageBoxAnswerer boxes;
    bool still_open = false;
    ModalAnswer<wxTextEntryDialog> entry([&](wxTextEntryDialog* shown) {
      shown->SetValue(" ");
      dialogs_test::Press(*shown, wxID_OK);
      dialogs_test::RunLoopFor(100);
      still_open = shown->IsModal();
      shown->EndModal(wxID_CANCEL);
    });
    ModalAnswer<SelectChannelsDlg> select([](SelectChannelsDlg* shown) { shown->EndModal(wxID_CANCEL); });
    Click(dialog_->add_button);
    RunLoopUntil([] { return false; }, 60);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"The name is empty: type a name."});
    EXPECT_TRUE(still_open) << "the entry stays open on the empty name";
    EXPECT_EQ(select.answered(), 0) << "an empty name opens nothing";
  }
  {
    auto entry = NameEntry("Cancelled");
    ModalAnswer<SelectChannelsDlg> select([](SelectChannelsDlg* shown) { shown->EndModal(wxID_CANCEL); });
    Click(dialog_->add_button);
    EXPECT_EQ(select.answered(), 1);
  }
  {
    auto entry = NameEntry("Cyl pressures");
    ModalAnswer<SelectChannelsDlg> select([](SelectChannelsDlg* shown) { Click(shown->ok_button); });
    Click(dialog_->add_button);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cyl pressures", "Cyl pressures"})) << "a used name adds a second";
  // The entry takes at most 63 characters.
  std::string typed;
  {
    ModalAnswer<wxTextEntryDialog> entry([&](wxTextEntryDialog* shown) {
      for (wxWindow* child : shown->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
          text->SetValue(wxString(63, 'N'));
          text->AppendText("X");
          typed = text->GetValue().utf8_string();
        }
      shown->EndModal(wxID_CANCEL);
    });
    Click(dialog_->add_button);
  }
  EXPECT_EQ(typed, std::string(63, 'N'));
  dialogs_test::WhenShown<BatchTemplateManager>(
      [](BatchTemplateManager* shown) { Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_CANCEL))); });
  EXPECT_EQ(dialog_->ShowModal(), wxID_CANCEL);
  EXPECT_EQ(Names().size(), 2u) << "Cancel keeps what was added";
}

TEST_F(BatchTemplateManagerTest, EditRunsADialogPerSelectedRowOnAResolvedCopy) {
  Template("A", "CYL1");
  Template("B", "NO_SUCH_CHANNEL");
  Template("C", "CYL3");
  Open();
  Select({0, 2});
  std::vector<std::string> seen_channels;
  std::vector<uint32_t> seen_cycles;
  {
    ModalAnswer<SelectChannelsDlg> select([&](SelectChannelsDlg* shown) {
      const PlotData* plot = *shown->plot_data;
      seen_channels.push_back(plot != nullptr ? plot->y_axis->channel_name : "");
      seen_cycles.push_back(plot != nullptr ? plot->cycle_count : 0);
      // The first is confirmed (its items replaced), the second cancelled (kept).
      if (seen_channels.size() == 1)
        Click(shown->ok_button);
      else
        shown->EndModal(wxID_CANCEL);
    });
    Click(dialog_->edit_button);
    EXPECT_EQ(select.answered(), 2);
  }
  EXPECT_EQ(seen_channels, (std::vector<std::string>{"CYL1", "CYL3"})) << "the upper row first";
  EXPECT_EQ(seen_cycles, (std::vector<uint32_t>{40, 40}));
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false, true})) << "both rows selected again";
  EXPECT_EQ(settings_.templates->next->next->plots->y_axis->channel_name, std::string("CYL3"));
  EXPECT_EQ(settings_.templates->next->next->plots->y_axis->analysis_type, 0u) << "a cancelled edit keeps it";
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));

  // Activating one row edits every selected row.
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, dialog_->list->GetId());
  activated.SetEventObject(dialog_->list);
  activated.m_itemIndex = 0;
  ModalAnswer<SelectChannelsDlg> again([](SelectChannelsDlg* shown) { shown->EndModal(wxID_CANCEL); });
  dialog_->list->GetEventHandler()->ProcessEvent(activated);
  EXPECT_EQ(again.answered(), 2);
}

TEST_F(BatchTemplateManagerTest, ARealInPlaceRenameKeepsTheRowSelected) {
  Template("A", "CYL1");
  Template("B", "CYL2");
  Open().Show();
  RunLoopUntil([] { return false; }, 100);
  dialog_->list->SetFocus();
  dialog_->list->EditLabel(1);
  ASSERT_TRUE(RunLoopUntil([&] { return dialog_->list->GetEditControl() != nullptr; }, 2000));
  dialog_->list->GetEditControl()->SetValue("Renamed");
  EXPECT_TRUE(dialogs_test::Screenshot(*dialog_, "batch_template_rename"));
  dialog_->Show();
  dialog_->list->EndEditLabel(false);
  ASSERT_TRUE(RunLoopUntil([&] { return Names()[1] == "Renamed" && Rows()[1] == "Renamed"; }, 2000));
  RunLoopUntil([] { return false; }, 60);
  EXPECT_EQ(Selected(), (std::vector<bool>{false, true})) << "the renamed row stays selected";

  // A cancelled in-place edit keeps the name.
  wxListEvent cancelled(wxEVT_LIST_END_LABEL_EDIT, dialog_->list->GetId());
  cancelled.SetEventObject(dialog_->list);
  cancelled.m_itemIndex = 0;
  cancelled.m_item.SetText("ignored");
  cancelled.SetEditCanceled(true);
  dialog_->list->GetEventHandler()->ProcessEvent(cancelled);
  RunLoopUntil([] { return false; }, 60);
  EXPECT_EQ(Names()[0], "A");
  dialog_->Hide();
}

TEST_F(BatchTemplateManagerTest, RenamingTheChosenTemplateLeavesBatchProcessWithoutASelectionAndDeleteEmptiesIt) {
  Template("A", "CYL1");
  Template("Chosen", "CYL2");
  Template("C", "CYL3");
  settings_.text = "Chosen";
  std::vector<std::string> after_delete;
  BatchProcess batch(nullptr, &settings_, nullptr, "/tmp", [&](wxWindow* parent, BatchTemplateSet* settings) {
    BatchTemplateManager manager(parent, settings, &daq(), &engine_->source);
    dialogs_test::WhenShown<BatchTemplateManager>([&](BatchTemplateManager* shown) {
      wxListEvent renamed(wxEVT_LIST_END_LABEL_EDIT, shown->list->GetId());
      renamed.SetEventObject(shown->list);
      renamed.m_itemIndex = 1;
      renamed.m_item.SetText("Renamed");
      shown->list->GetEventHandler()->ProcessEvent(renamed);
      Click(dynamic_cast<wxButton*>(shown->FindWindow(wxID_OK)));
    });
    return manager.ShowModal();
  });
  batch.GetTemplateChoice()->SetStringSelection("Chosen");
  wxCommandEvent manage(wxEVT_BUTTON, 1005);
  batch.ProcessWindowEvent(manage);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Renamed", "C"}));
  EXPECT_EQ(settings_.text, "Chosen") << "the chosen name is not changed";
  EXPECT_EQ(batch.GetTemplateChoice()->FindString("Renamed") != wxNOT_FOUND, true);
  EXPECT_EQ(batch.GetTemplateChoice()->GetSelection(), wxNOT_FOUND) << "so Batch Process selects nothing";

  // Delete removes the selected templates; a chosen name that named one becomes empty.
  settings_.text = "C";
  Open();
  Select({0, 2});
  Click(dialog_->delete_button);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Renamed"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Renamed"}));
  EXPECT_EQ(settings_.text, "");
}

TEST_F(BatchTemplateManagerTest, CtrlAReachesAFocusedButtonAndSelectsEveryRowInTheList) {
  Template("A", "CYL1");
  Template("B", "CYL2");
  Open().Show();
  RunLoopUntil([] { return false; }, 60);
  const auto key = [this](int code, int modifiers) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = code;
    event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    event.SetEventObject(dialog_.get());
    dialog_->GetEventHandler()->ProcessEvent(event);
  };
  dialog_->add_button->SetFocus();
  RunLoopUntil([] { return false; }, 60);
  key('A', wxMOD_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<bool>{false, false}));
  ASSERT_TRUE(kordal::user_input::Focus(dialog_->list)) << "the window manager gave no focus";
  key('a', wxMOD_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<bool>{true, true}));
  key(WXK_DELETE, 0);
  EXPECT_TRUE(Names().empty());
  dialogs_test::WhenShown<BatchTemplateManager>([](BatchTemplateManager* shown) { shown->Close(); });
  dialog_->Hide();
  EXPECT_EQ(dialog_->ShowModal(), 0) << "a close request ends with 0";
}

}  // namespace
