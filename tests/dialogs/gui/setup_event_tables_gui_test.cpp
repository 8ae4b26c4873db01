// The event tables of the four set-up dialogs (Configure Simulation, Sync Check, Configure DAQ,
// TDC Determination) as tables: for each dialog, event and id, the
// event is raised as the control or the window raises it and the handler's effect is looked
// for. A close request ends every dialog without 5100 and reads nothing back; deselecting a row
// updates the buttons as selecting does; the table's keys act only with the table focused (the
// focused keys themselves are driven by the real keyboard in tests/app_input).
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/abscissa_dlg.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "dialogs/simulator_config_dlg.h"
#include "dialogs/sync_check_dlg.h"
#include "dialogs/tdc_determination_dlg.h"
#include "tests/daq/template_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/live_structures.h"
#include "tests/support/log_capture.h"
#include "util/gui/enum_choice.h"

namespace {

using dialogs_test::PressInModalRun;
using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;

void Press(wxWindow* window, int id) {
  wxCommandEvent press(wxEVT_BUTTON, id);
  window->ProcessWindowEvent(press);
}

class ScriptedTemplateUi : public kordal::dialogs::HardwareTemplateUi {
 public:
  int asked = 0;
  std::optional<std::size_t> ChooseTemplate(const std::vector<std::string>&, std::size_t) override {
    ++asked;
    return std::nullopt;
  }
  std::optional<std::string> ChooseImportFile(const std::string&) override { return std::nullopt; }
  void ReportRefusedImport(const std::string&) override {}
};

class ScriptedExportUi : public kordal::dialogs::DAQExportUi {
 public:
  int asked = 0;
  std::optional<kordal::dialogs::DAQExportChoice> ChooseExportFile(const std::string&, const std::string&) override {
    ++asked;
    return std::nullopt;
  }
  void ReportFailedExport(const std::string&) override {}
};

// Public: the table's rows act on the fixture from outside its class.
class SetUpEventTables : public daq_test::TemplateTest {
 public:
  void SetUp() override {
    TemplateTest::SetUp();
    source_.file = Create_FileData();
    source_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq().daq_source = &source_;
    Apply(5);  // eight DAQ channels, the clock, the trigger
    LSChannel* input = daq_test::Append(&daq().ls_input_channels);
    std::snprintf(input->name, sizeof input->name, "%s", "OILT");
    daq().ls_input_count = 1;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT");
    parent_->Show();
    kordal::dialogs::SetHardwareTemplateUi(&templates_);
    kordal::dialogs::SetDAQExportUi(&exports_);
    kordal::dialogs::SetChannelEditorRunner([this](wxWindow*, DAQStructure*, int, void*) {
      ++editor_runs_;
      return false;
    });
    kordal::dialogs::SetEngineEditorRunner([this](wxWindow*, DataSource*, DataSource*, EngineDatabase*) {
      ++engine_runs_;
      return wxID_CANCEL;
    });
  }
  void TearDown() override {
    kordal::dialogs::SetHardwareTemplateUi(nullptr);
    kordal::dialogs::SetDAQExportUi(nullptr);
    kordal::dialogs::SetChannelEditorRunner(nullptr);
    kordal::dialogs::SetEngineEditorRunner(nullptr);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    daq().daq_source = nullptr;
    Release_AnalysisCollection(source_.analysis);
    std::free(source_.analysis);
    Release_FileData(source_.file);
    std::free(source_.file);
    TemplateTest::TearDown();
  }

  DAQStructure& Daq() { return daq(); }
  std::unique_ptr<wxConfigureDAQDlg> DAQDialog() {
    return std::make_unique<wxConfigureDAQDlg>(parent_, &daq(), &source_, kordal::dialogs::DAQSetupEnvironment{});
  }
  static void Select(wxListCtrl* list, long item, bool on) {
    list->SetItemState(item, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    RunLoopUntil([] { return false; }, 20);
  }
  // The modal result of `dialog` when a close request reaches it in its modal run.
  static int CloseInModalRun(wxDialog& dialog) {
    wxTimer close;
    close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!dialog.IsModal()) return;
      close.Stop();
      dialog.Close();
    });
    close.Start(20);
    return dialog.ShowModal();
  }
  bool ButtonOn(wxDialog& dialog, int id) { return dialog.FindWindow(id)->IsEnabled(); }

  DataSource source_;
  wxFrame* parent_ = nullptr;
  ScriptedTemplateUi templates_;
  ScriptedExportUi exports_;
  int editor_runs_ = 0;
  int engine_runs_ = 0;
};

struct EventRow {
  const char* dialog;
  const char* event;
  int id;  // -1: any
  const char* handler;
  std::function<bool(SetUpEventTables&)> ran;  // whether the handler's effect showed
};

TEST_F(SetUpEventTables, EveryRowReachesItsHandler) {
  // The low-speed input's row: after the DAQ channels, the clock, the trigger and the VISION rows.
  const long lsRow =
      static_cast<long>(daq_test::ListLength(daq().daq_channels) + 2 + daq_test::ListLength(daq().vision_channels));
  using T = SetUpEventTables;
  const EventRow rows[] = {
      {"SimulatorConfig", "wxEVT_PG_CHANGED", -1, "OnPropertyChanged",
       [](T& t) {
         SimulatorConfig dialog(t.parent_, &t.Daq());
         dialog.Grid()->ChangePropertyValue("Simulator Encoder Type", 24L);
         return dialog.Grid()->GetPropertyByName("Encoder Resolution")->GetValue().GetLong() == 24;
       }},
      {"SimulatorConfig", "wxEVT_BUTTON", 5100, "OnOK",
       [](T& t) {
         SimulatorConfig dialog(t.parent_, &t.Daq());
         dialog.Grid()->SetPropertyValue("Simulator Speed", 2500.0);
         int result = 0;
         PressInModalRun(dialog, wxID_OK, &result);
         return result == wxID_OK && t.Daq().sim_speed == 2500.0f;
       }},
      {"SimulatorConfig", "wxEVT_BUTTON", 5101, "OnCancel",
       [](T& t) {
         SimulatorConfig dialog(t.parent_, &t.Daq());
         dialog.Grid()->SetPropertyValue("Simulator Speed", 3500.0);
         int result = 0;
         PressInModalRun(dialog, wxID_CANCEL, &result);
         return result == wxID_CANCEL && t.Daq().sim_speed != 3500.0f;
       }},
      {"SimulatorConfig", "wxEVT_CLOSE_WINDOW", -1, "OnClose",
       [](T& t) {
         SimulatorConfig dialog(t.parent_, &t.Daq());
         dialog.Grid()->SetPropertyValue("Simulator Speed", 4500.0);
         return CloseInModalRun(dialog) == wxID_CANCEL && t.Daq().sim_speed != 4500.0f;
       }},
      {"SyncCheck", "wxEVT_BUTTON", 1013, "OnOK",
       [](T& t) {
         SyncCheck dialog(t.parent_, &t.Daq());
         int result = 0;
         PressInModalRun(dialog, SyncCheck::ID_OK, &result);
         return result == wxID_OK;
       }},
      {"SyncCheck", "wxEVT_CLOSE_WINDOW", -1, "OnClose",
       [](T& t) {
         SyncCheck dialog(t.parent_, &t.Daq());
         return CloseInModalRun(dialog) == 0;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 1007, "OnAddChannel",
       [](T& t) {
         auto dialog = t.DAQDialog();
         bool asked = false;
         WhenShown<wxSingleChoiceDialog>([&](wxSingleChoiceDialog* chooser) {
           asked = true;
           chooser->EndModal(wxID_CANCEL);
         });
         Press(dialog.get(), 1007);
         return asked;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 1006, "OnEditChannel",
       [](T& t) {
         auto dialog = t.DAQDialog();
         Select(dialog->ChannelList(), 0, true);
         Press(dialog.get(), 1006);
         return t.editor_runs_ == 1;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 1005, "OnDeleteChannels",
       [lsRow](T& t) {
         auto dialog = t.DAQDialog();
         Select(dialog->ChannelList(), lsRow, true);
         int asked = 0;
         kordal::dialogs::SetDeleteConfirmation([&asked](wxWindow*, const std::string&) { return ++asked > 0; });
         Press(dialog.get(), 1005);
         kordal::dialogs::SetDeleteConfirmation(nullptr);
         return asked == 1 && t.Daq().ls_input_channels == nullptr;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 5101, "OnCancel",
       [](T& t) {
         auto dialog = t.DAQDialog();
         int result = 0;
         PressInModalRun(*dialog, wxID_CANCEL, &result);
         return result == wxID_CANCEL;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 5100, "OnOK",
       [](T& t) {
         auto dialog = t.DAQDialog();
         int result = 0;
         PressInModalRun(*dialog, wxID_OK, &result);
         return result == wxID_OK;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 1003, "OnEditAbscissa",
       [](T& t) {
         auto dialog = t.DAQDialog();
         Select(dialog->ChannelList(), 0, true);
         bool shown = false;
         WhenShown<AbscissaDlg>([&](AbscissaDlg* editor) {
           shown = true;
           editor->EndModal(wxID_CANCEL);
         });
         Press(dialog.get(), 1003);
         return shown;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 1002, "OnEditEngine",
       [](T& t) {
         auto dialog = t.DAQDialog();
         Press(dialog.get(), 1002);
         return t.engine_runs_ == 1;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 1001, "OnImport",
       [](T& t) {
         auto dialog = t.DAQDialog();
         Press(dialog.get(), 1001);
         return t.templates_.asked == 1;
       }},
      {"wxConfigureDAQDlg", "wxEVT_BUTTON", 1000, "OnExport",
       [](T& t) {
         auto dialog = t.DAQDialog();
         Press(dialog.get(), 1000);
         return t.exports_.asked == 1;
       }},
      {"wxConfigureDAQDlg", "wxEVT_LIST_ITEM_SELECTED", 1008, "OnSelectionChanged",
       [lsRow](T& t) {
         auto dialog = t.DAQDialog();
         Select(dialog->ChannelList(), lsRow, true);
         return t.ButtonOn(*dialog, 1005) && !t.ButtonOn(*dialog, 1003);
       }},
      {"wxConfigureDAQDlg", "wxEVT_LIST_ITEM_DESELECTED", 1008, "OnSelectionChanged",
       [lsRow](T& t) {
         auto dialog = t.DAQDialog();
         Select(dialog->ChannelList(), 0, true);
         Select(dialog->ChannelList(), lsRow, true);
         Select(dialog->ChannelList(), 0, false);  // the abscissa goes with the DAQ row
         const bool after_one = t.ButtonOn(*dialog, 1005) && !t.ButtonOn(*dialog, 1003);
         Select(dialog->ChannelList(), lsRow, false);
         return after_one && !t.ButtonOn(*dialog, 1005) && t.ButtonOn(*dialog, 1006);
       }},
      {"wxConfigureDAQDlg", "wxEVT_LIST_ITEM_ACTIVATED", 1008, "OnItemActivated",
       [lsRow](T& t) {
         auto dialog = t.DAQDialog();
         Select(dialog->ChannelList(), lsRow, true);
         std::snprintf(t.Daq().ls_input_channels->name, sizeof t.Daq().ls_input_channels->name, "%s", "WATT");
         wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, wxConfigureDAQDlg::ID_CHANNEL_LIST);
         activated.m_itemIndex = lsRow;
         dialog->ProcessWindowEvent(activated);
         return t.editor_runs_ == 1 && dialog->ChannelList()->GetItemText(lsRow) == "WATT";
       }},
      {"wxConfigureDAQDlg", "wxEVT_CHAR_HOOK", -1, "OnCharHook",
       [lsRow](T& t) {
         // The table without the focus: Delete and Ctrl+A go on as usual.
         auto dialog = t.DAQDialog();
         Select(dialog->ChannelList(), lsRow, true);
         for (const int key : {static_cast<int>(WXK_DELETE), static_cast<int>('A')}) {
           wxKeyEvent hook(wxEVT_CHAR_HOOK);
           hook.m_keyCode = key;
           hook.SetControlDown(key == 'A');
           hook.SetEventObject(dialog.get());
           dialog->GetEventHandler()->ProcessEvent(hook);
           if (!hook.GetSkipped()) return false;
         }
         return t.Daq().ls_input_channels != nullptr && dialog->ChannelList()->GetSelectedItemCount() == 1;
       }},
      {"wxConfigureDAQDlg", "wxEVT_CLOSE_WINDOW", -1, "OnClose",
       [](T& t) {
         auto dialog = t.DAQDialog();
         return CloseInModalRun(*dialog) == wxID_CANCEL;
       }},
  };
  for (const EventRow& row : rows) {
    SCOPED_TRACE(std::string(row.dialog) + " " + row.event + " " + std::to_string(row.id) + " " + row.handler);
    editor_runs_ = engine_runs_ = 0;
    templates_.asked = exports_.asked = 0;
    daq().sim_speed = 1000.0f;
    if (daq().ls_input_channels == nullptr) {
      LSChannel* input = daq_test::Append(&daq().ls_input_channels);
      std::snprintf(input->name, sizeof input->name, "%s", "OILT");
      daq().ls_input_count = 1;
    }
    std::snprintf(daq().ls_input_channels->name, sizeof daq().ls_input_channels->name, "%s", "OILT");
    EXPECT_TRUE(row.ran(*this));
  }
}

// The TDC Determination dialog over a running live set-up with the analyses it needs.
class TDCEventTable : public ::testing::Test {
 public:
  static void Adjust(DAQStructure& daq) { kordal::testing::RequestLiveAnalyses(daq, kordal::dialogs::kTDCResultTypes); }
  void SetUp() override {
    ASSERT_TRUE(live_.Build());
    daq_ = live_.daq.get();
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_, live_.source.file->number_of_channels));
    daq_->daq_status.store(DAQ_RUNNING);
    daq_->tdc_loss_angle = 0.5f;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT");
    parent_->Show();
  }
  void TearDown() override {
    daq_->daq_status.store(DAQ_OFFLINE);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
  }
  std::unique_ptr<TDCDeterminationDlg> Open() {
    auto dialog = std::make_unique<TDCDeterminationDlg>(parent_, daq_);
    dialog->SetMessageBox([](const wxString&, int) { return wxOK; });
    return dialog;
  }

  LogCapture log_{LOG_SILENT};
  kordal::testing::LiveStructures live_{5, Adjust};  // four cylinder-pressure channels
  DAQStructure* daq_ = nullptr;
  wxFrame* parent_ = nullptr;
};

struct TDCEventRow {
  const char* event;
  int id;  // -1: any
  const char* handler;
  std::function<bool(TDCEventTable&)> ran;
};

TEST_F(TDCEventTable, EveryRowReachesItsHandler) {
  using T = TDCEventTable;
  const TDCEventRow rows[] = {
      {"wxEVT_CHOICE", 1015, "OnSelectChannel",
       [](T& t) {
         auto dialog = t.Open();
         wxEnumChoice* choice = dialog->ChannelChoice();
         if (choice->GetCount() < 2) return false;
         choice->SetSelection(1);
         wxCommandEvent chosen(wxEVT_CHOICE, kordal::dialogs::kTDCChannelId);
         chosen.SetEventObject(choice);
         dialog->ProcessWindowEvent(chosen);
         return dialog->Channel() == 1;
       }},
      {"wxEVT_BUTTON", 1019, "OnStart",
       [](T& t) {
         auto dialog = t.Open();
         Press(dialog.get(), kordal::dialogs::kTDCStartId);
         return dialog->Measuring();
       }},
      {"wxEVT_BUTTON", 1018, "OnStop",
       [](T& t) {
         auto dialog = t.Open();
         Press(dialog.get(), kordal::dialogs::kTDCStartId);
         Press(dialog.get(), kordal::dialogs::kTDCStopId);
         return !dialog->Measuring();
       }},
      {"wxEVT_BUTTON", 5100, "OnApply",
       [](T& t) {
         auto dialog = t.Open();
         dialog->LossAngleEntry()->SetValue("1.5");
         int result = 0;
         PressInModalRun(*dialog, wxID_OK, &result);
         return result == wxID_OK && t.daq_->tdc_loss_angle == 1.5f;
       }},
      {"wxEVT_BUTTON", 5101, "OnCancel",
       [](T& t) {
         auto dialog = t.Open();
         dialog->LossAngleEntry()->SetValue("2.5");
         int result = 0;
         PressInModalRun(*dialog, wxID_CANCEL, &result);
         return result == wxID_CANCEL && t.daq_->tdc_loss_angle == 0.5f;
       }},
      {"wxEVT_CLOSE_WINDOW", -1, "OnClose",
       [](T& t) {
         auto dialog = t.Open();
         dialog->LossAngleEntry()->SetValue("3.5");
         return SetUpEventTables::CloseInModalRun(*dialog) == 0 && t.daq_->tdc_loss_angle == 0.5f;
       }},
  };
  for (const TDCEventRow& row : rows) {
    SCOPED_TRACE(std::string("TDCDeterminationDlg ") + row.event + " " + std::to_string(row.id) + " " + row.handler);
    daq_->tdc_loss_angle = 0.5f;
    EXPECT_TRUE(row.ran(*this));
  }
}

}  // namespace
