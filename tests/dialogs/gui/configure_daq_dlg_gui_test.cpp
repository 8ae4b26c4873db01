// The Configure DAQ dialog on a real display: its size, columns, pictures and buttons, the
// table of a configuration, the button rule driven by list selections, the page kept by a
// rebuild, Escape and the close request, device arrivals through the event loop, the Import
// button, and the hardware-template chooser as the widget library shows it.
#include "dialogs/configure_daq/configure_daq_dlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/choicdlg.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "analysis/analysis_collection.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "diagram/data_source.h"
#include "tests/daq/template_fixture.h"
#include "daq/channel_records.h"
#include "dialogs/daq_channel/daq_channel_page.h"
#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "dialogs/daq_channel/trigger_preview.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"
#include "tests/support/user_input.h"
#include "util/gui/channel_icons.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::RowKind;
using kordal::testing::FakeDeviceMonitor;

using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;

class ScriptedUi : public kordal::dialogs::HardwareTemplateUi {
 public:
  std::optional<std::size_t> position;
  int asked = 0;
  std::optional<std::size_t> ChooseTemplate(const std::vector<std::string>&, std::size_t) override {
    ++asked;
    return position;
  }
  std::optional<std::string> ChooseImportFile(const std::string&) override { return std::nullopt; }
  void ReportRefusedImport(const std::string&) override {}
};

class ConfigureDAQDialog : public daq_test::TemplateTest {
 protected:
  void SetUp() override {
    TemplateTest::SetUp();
    kordal::device::SetDeviceMonitor(&monitor_);
    source_.file = Create_FileData();
    source_.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    daq().daq_source = &source_;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    kordal::dialogs::SetHardwareTemplateUi(nullptr);
    kordal::dialogs::SetChannelEditorRunner(nullptr);
    kordal::dialogs::SetDeleteConfirmation(nullptr);
    kordal::dialogs::SetEngineEditorRunner(nullptr);
    kordal::gui::SetDisplaySizeSource(nullptr);
    kordal::gui::SetHeadless(false);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    kordal::device::SetDeviceMonitor(nullptr);
    daq().daq_source = nullptr;
    Release_AnalysisCollection(source_.analysis);
    std::free(source_.analysis);
    Release_FileData(source_.file);
    std::free(source_.file);
    TemplateTest::TearDown();
  }

  std::unique_ptr<wxConfigureDAQDlg> Dialog() {
    kordal::dialogs::DAQSetupEnvironment environment;
    environment.virtual_engine_path = documents_ + "/no_engine.ifl";
    return std::make_unique<wxConfigureDAQDlg>(parent_, &daq(), &source_, environment);
  }
  wxButton* Button(wxDialog* dialog, int id) { return dynamic_cast<wxButton*>(dialog->FindWindow(id)); }
  void Select(wxListCtrl* list, long item, bool on) {
    list->SetItemState(item, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    RunLoopUntil([] { return false; }, 20);
  }
  void AddLowSpeedInputs(int count) {
    for (int i = 0; i < count; ++i) {
      LSChannel* channel = daq_test::Append(&daq().ls_input_channels);
      std::snprintf(channel->name, sizeof channel->name, "T%d", i);
    }
  }

  // Brings the counts in line with the lists, as a rebuild does.
  void Recount() {
    kordal::daq::CountDAQChannels(daq().daq_channels, &daq().analogue_count, &daq().digital_count);
    daq().vision_count = daq_test::ListLength(daq().vision_channels);
    daq().ls_input_count = daq_test::ListLength(daq().ls_input_channels);
    daq().can_input_count = daq_test::ListLength(daq().can_input_channels);
  }
  // A rebuild sets the sample rate anew; a rate no hardware gives marks that none ran.
  void MarkRebuild() { daq().time_sample_rate = kNoRebuild; }
  bool Rebuilt() const { return daq_->time_sample_rate != kNoRebuild; }
  void Press(wxDialog* dialog, int id) {
    wxCommandEvent press(wxEVT_BUTTON, id);
    dialog->ProcessWindowEvent(press);
  }
  static constexpr uint32_t kNoRebuild = 7;
  // What a report list's cell takes beside its text: the margins, and a row's picture.
  static constexpr int kCellMargin = 8;
  static constexpr int kPictureWidth = 16 + 4;
  // The table row of the first row of `kind`, -1 when there is none.
  static long RowOf(const wxConfigureDAQDlg& dialog, RowKind kind) {
    const auto& rows = dialog.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].kind == kind) return static_cast<long>(i);
    return -1;
  }

  FakeDeviceMonitor monitor_;
  DataSource source_;
  wxFrame* parent_ = nullptr;
};

TEST_F(ConfigureDAQDialog, HalfTheDisplayAtLeast650By350) {
  struct Case {
    wxSize display, size;
  };
  for (const Case& c : {Case{{1920, 1080}, {960, 540}}, Case{{1024, 600}, {650, 350}}, Case{{1600, 650}, {800, 350}}}) {
    kordal::gui::SetDisplaySizeSource([c] { return c.display; });
    auto dialog = Dialog();
    EXPECT_EQ(dialog->GetSize(), c.size) << c.display.x << "x" << c.display.y;
    EXPECT_EQ(dialog->GetMinSize(), wxSize(650, 350));
  }
}

TEST_F(ConfigureDAQDialog, ControlsColumnsAndPictures) {
  auto dialog = Dialog();
  EXPECT_EQ(dialog->GetTitle(), "Configure DAQ");
  EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxCLOSE_BOX | wxSYSTEM_MENU), 0);
  const std::pair<int, const char*> buttons[] = {{1007, "Add"},         {1006, "Edit"},      {1005, "Delete"},
                                                 {1003, "Abscissa..."}, {1002, "Engine..."}, {1001, "Import"},
                                                 {1000, "Export"},      {wxID_OK, "OK"},
                                                 {wxID_CANCEL, "Cancel"}};
  for (const auto& [id, label] : buttons) {
    wxButton* button = Button(dialog.get(), id);
    ASSERT_NE(button, nullptr) << label;
    EXPECT_EQ(button->GetLabel(), label);
    EXPECT_EQ(button->IsEnabled(), id != 1006 && id != 1005 && id != 1003) << label;
  }
  EXPECT_EQ(dialog->GetDefaultItem(), Button(dialog.get(), wxID_OK));

  wxListCtrl* list = dialog->ChannelList();
  ASSERT_EQ(list->GetColumnCount(), 4);
  const std::pair<const char*, int> columns[] = {
      {"Channel", 100}, {"Device", 110}, {"Channel Name", 140}, {"Type", 175}};
  for (int i = 0; i < 4; ++i) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
    list->GetColumn(i, column);
    EXPECT_EQ(column.GetText(), columns[i].first);
    EXPECT_EQ(column.GetWidth(), columns[i].second);
  }

  // The twenty row pictures are the first twenty channel-list icons, in their order.
  wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->GetImageCount(), 20);
  for (int i = 0; i < 20; ++i) {
    const wxImage drawn = kordal::gui::ChannelListIcon(i).ConvertToImage();
    const wxImage shown = images->GetBitmap(i).ConvertToImage();
    ASSERT_EQ(shown.GetSize(), wxSize(16, 16)) << i;
    ASSERT_EQ(drawn.GetSize(), wxSize(16, 16)) << i;
    int differing = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if ((drawn.HasAlpha() ? drawn.GetAlpha(x, y) : 255) > 128 &&
            (shown.GetRed(x, y) != drawn.GetRed(x, y) || shown.GetGreen(x, y) != drawn.GetGreen(x, y) ||
             shown.GetBlue(x, y) != drawn.GetBlue(x, y)))
          ++differing;
    EXPECT_EQ(differing, 0) << i;
  }
}

TEST_F(ConfigureDAQDialog, TheTableShowsTheRowsOfTheConfiguration) {
  Apply(5);  // the simulated four-cylinder engine: eight DAQ channels
  auto dialog = Dialog();
  wxListCtrl* list = dialog->ChannelList();
  const auto& rows = dialog->Rows();
  const uint32_t daq_rows = daq_test::ListLength(daq().daq_channels);
  ASSERT_EQ(list->GetItemCount(), static_cast<int>(rows.size()));
  ASSERT_EQ(rows.size(),
            daq_rows + 2 + daq_test::ListLength(daq().vision_channels) + daq_test::ListLength(daq().ls_input_channels) +
                daq_test::ListLength(daq().can_input_channels) + daq_test::ListLength(daq().ls_output_channels));
  ASSERT_EQ(daq_rows, 8u);
  for (long i = 0; i < list->GetItemCount(); ++i) {
    wxListItem item;
    item.SetId(i);
    item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
    list->GetItem(item);
    EXPECT_EQ(item.GetText().utf8_string(), rows[i].channel);
    EXPECT_EQ(item.GetImage(), rows[i].image);
    EXPECT_EQ(list->GetItemText(i, 1).utf8_string(), rows[i].device);
    EXPECT_EQ(list->GetItemText(i, 2).utf8_string(), rows[i].channel_name);
    EXPECT_EQ(list->GetItemText(i, 3).utf8_string(), rows[i].type);
  }
  EXPECT_EQ(list->GetItemText(daq_rows, 0), "Clock");
  EXPECT_EQ(list->GetItemText(daq_rows + 1, 0), "Trigger");
  // Every text shows whole ("External Clock: 1800 pulses/rev", the VISION channel's name), none
  // cut short with an ellipsis; the first column's picture stands before its text.
  for (int c = 0; c < list->GetColumnCount(); ++c)
    for (long i = 0; i < list->GetItemCount(); ++i) {
      const wxString text = list->GetItemText(i, c);
      const int needed = list->GetTextExtent(text).x + kCellMargin + (c == 0 ? kPictureWidth : 0);
      EXPECT_LE(needed, list->GetColumnWidth(c)) << "row " << i << ": " << text;
    }
}

TEST_F(ConfigureDAQDialog, SelectionsDriveTheButtonsAndEditStaysOnAfterAll) {
  Apply(5);
  AddLowSpeedInputs(1);
  auto dialog = Dialog();
  dialog->Show();
  wxListCtrl* list = dialog->ChannelList();
  wxButton* edit = Button(dialog.get(), 1006);
  wxButton* remove = Button(dialog.get(), 1005);
  wxButton* abscissa = Button(dialog.get(), 1003);
  Select(list, 8, true);  // the clock
  EXPECT_TRUE(edit->IsEnabled());
  EXPECT_FALSE(remove->IsEnabled());
  EXPECT_FALSE(abscissa->IsEnabled());
  Select(list, 8, false);
  Select(list, 9, true);  // the trigger
  EXPECT_FALSE(remove->IsEnabled());
  Select(list, 0, true);  // and a DAQ channel
  EXPECT_TRUE(remove->IsEnabled());
  EXPECT_TRUE(abscissa->IsEnabled());
  Select(list, 0, false);
  Select(list, 9, false);
  Select(list, 10, true);  // a low-speed input
  EXPECT_TRUE(remove->IsEnabled());
  EXPECT_FALSE(abscissa->IsEnabled());
  Select(list, 10, false);
  EXPECT_TRUE(edit->IsEnabled());
  EXPECT_FALSE(remove->IsEnabled());
}

TEST_F(ConfigureDAQDialog, ARebuildKeepsTheScrolledPageClampedToTheRows) {
  AddLowSpeedInputs(60);
  auto dialog = Dialog();
  dialog->Show();
  wxListCtrl* list = dialog->ChannelList();
  // The window manager sizes the dialog in its own time, and the list's page follows.
  kordal::user_input::WaitUntilPlaced(dialog.get());
  RunLoopUntil([&] { return list->GetCountPerPage() > 0; }, 3000);
  const int page = list->GetCountPerPage();
  ASSERT_GT(page, 0);
  ASSERT_LT(page, 40);
  // A scroll asked for before the list has laid out its rows is lost: it is asked again.
  RunLoopUntil(
      [&] {
        list->EnsureVisible(45);
        return list->GetTopItem() > 0;
      },
      3000);
  const long top = list->GetTopItem();
  ASSERT_GT(top, 0);
  dialog->RefreshChannelList();
  RunLoopUntil([&] { return list->GetTopItem() == top; }, 3000);
  EXPECT_EQ(list->GetTopItem(), top) << "the same page";

  // Fewer rows than the page started at: the last page.
  kordal::daq::FreeLSChannelList(&daq().ls_input_channels);
  AddLowSpeedInputs(20);
  dialog->RefreshChannelList();
  RunLoopUntil([&] { return list->GetTopItem() + page >= 22; }, 3000);
  EXPECT_EQ(list->GetItemCount(), 22);
  EXPECT_GE(list->GetTopItem() + page, 22) << "the last row is in view";
}

// Cancel, Escape and the window manager's close leave without changes: the set-up is the one
// the dialog opened with, the live file built for it again; OK keeps what was done.
TEST_F(ConfigureDAQDialog, CancelEscapeAndACloseGiveBackTheSetUpAndOKKeepsIt) {
  Apply(5);  // eight DAQ channels
  Recount();
  kordal::dialogs::RebuildConfiguration(&daq());
  const uint32_t live_channels = source_.file->number_of_channels;
  kordal::dialogs::SetDeleteConfirmation([](wxWindow*, const std::string&) { return true; });
  const auto delete_first_and_then = [this, live_channels](std::function<void(wxConfigureDAQDlg*)> leave) {
    WhenShown<wxConfigureDAQDlg>([this, leave, live_channels](wxConfigureDAQDlg* shown) {
      Select(shown->ChannelList(), 0, true);
      Press(shown, 1005);
      EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 7u) << "deleted while the dialog is open";
      EXPECT_LT(source_.file->number_of_channels, live_channels) << "and the live file rebuilt without it";
      leave(shown);
    });
  };
  const struct {
    const char* how;
    std::function<void(wxConfigureDAQDlg*)> leave;
  } cancels[] = {
      {"Cancel", [this](wxConfigureDAQDlg* shown) { Press(shown, wxID_CANCEL); }},
      // The key as the toolkit hands it to the dialog (not the shared X keyboard, which another
      // test's window may hold).
      {"Escape",
       [](wxConfigureDAQDlg* shown) {
         wxKeyEvent escape(wxEVT_CHAR_HOOK);
         escape.m_keyCode = WXK_ESCAPE;
         escape.SetEventObject(shown);
         shown->GetEventHandler()->ProcessEvent(escape);
       }},
      {"the close request", [](wxConfigureDAQDlg* shown) { shown->Close(); }},
  };
  const std::string first = daq().daq_channels->name;
  for (const auto& c : cancels) {
    auto dialog = Dialog();
    delete_first_and_then(c.leave);
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL) << c.how;
    EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 8u) << c.how;
    EXPECT_EQ(daq().analogue_count + daq().digital_count, 8u) << c.how;
    EXPECT_EQ(daq().daq_channels->name, first) << c.how;
    EXPECT_EQ(source_.file->number_of_channels, live_channels) << c.how << ": the live file rebuilt";
  }
  auto dialog = Dialog();
  delete_first_and_then([this](wxConfigureDAQDlg* shown) { Press(shown, wxID_OK); });
  EXPECT_EQ(dialog->ShowModal(), wxID_OK);
  EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 7u) << "OK keeps the deletion";
}

// Left without a change, by OK or by Cancel, the dialog rebuilds nothing: the live file keeps
// the cycles acquired, and the opener is told nothing changed.
TEST_F(ConfigureDAQDialog, LeftUnchangedItKeepsTheLiveFileWithItsCycles) {
  Apply(5);
  Recount();
  kordal::dialogs::RebuildConfiguration(&daq());
  daq().display_cycle.store(40);
  for (const int leave : {wxID_CANCEL, wxID_OK}) {
    MarkRebuild();
    auto dialog = Dialog();
    WhenShown<wxConfigureDAQDlg>([this, leave](wxConfigureDAQDlg* shown) { Press(shown, leave); });
    EXPECT_EQ(dialog->ShowModal(), leave);
    EXPECT_FALSE(Rebuilt()) << leave;
    EXPECT_FALSE(dialog->SetupChanged()) << leave;
    EXPECT_EQ(AcquiredCycles(daq()), 40u) << leave;
  }
}

// While the ring holds acquired cycles, a change that needs a new acquisition buffer asks as it
// is about to be applied (after its editor's OK, after the template's choice), naming the
// cycles; No gives the set-up back as it was before that change, over the ring that keeps its
// cycles; Yes builds the new buffer. Every editor opens unasked, and a change that needs no new
// buffer (the bore, an OK that changed nothing, an editor's Cancel) asks nothing and keeps them.
TEST_F(ConfigureDAQDialog, OnlyAChangeThatNeedsANewBufferAsksAndNoKeepsTheSetUpAndTheCycles) {
  // The follow-up's warnings (abscissas adjusted, cylinders moved) are answered unseen.
  kordal::gui::SetHeadless(true);
  kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
  const std::string question =
      "A change of the set-up needs a new acquisition buffer, which clears the 40 acquired cycles.\n\n"
      "Change the set-up?";
  std::vector<std::string> questions;
  bool answer = false;
  kordal::dialogs::SetDeleteConfirmation([&](wxWindow*, const std::string& asked) {
    questions.push_back(asked);
    return answer;
  });
  std::size_t asked_before_editor = 99;
  const auto editor = [&](int mode, bool ok, std::function<void(void*)> change) {
    kordal::dialogs::SetChannelEditorRunner([&, mode, ok, change](wxWindow*, DAQStructure*, int opened, void* record) {
      asked_before_editor = questions.size();
      if (opened != mode) return false;
      change(record);
      return ok;
    });
  };
  const auto engine = [&](std::function<void(EngineData&)> change) {
    kordal::dialogs::SetEngineEditorRunner(
        [&, change](wxWindow*, DataSource*, DataSource* acquisition, EngineDatabase*) {
          asked_before_editor = questions.size();
          change(acquisition->file->engine);
          return static_cast<int>(wxID_OK);
        });
  };
  ScriptedUi templates;
  const std::vector<kordal::dialogs::HardwareTemplateEntry> entries = kordal::dialogs::HardwareTemplateList(nullptr);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].id == 7) templates.position = i;  // "Simulated: 6-Cylinder Engine"
  Apply(5);
  const uint32_t resolution = daq().encoder_resolution == 720 ? 360 : 720;
  const float bore = daq().engine.bore;
  const struct {
    const char* what;
    RowKind row;
    int button;
    std::function<void()> install;
    bool needs_buffer;
    std::function<bool()> shown;  // whether the set-up holds the change
  } cases[] = {
      {"a DAQ channel's slope", RowKind::kDAQ, wxConfigureDAQDlg::ID_EDIT,
       [&] { editor(2, true, [](void* c) { static_cast<DAQChannel*>(c)->slope = 2.5f; }); }, true,
       [&] { return daq().daq_channels->slope == 2.5f; }},
      {"a DAQ channel's OK without a change", RowKind::kDAQ, wxConfigureDAQDlg::ID_EDIT,
       [&] { editor(2, true, [](void*) {}); }, false, [] { return true; }},
      {"a DAQ channel's editor cancelled", RowKind::kDAQ, wxConfigureDAQDlg::ID_EDIT,
       [&] { editor(2, false, [](void* c) { static_cast<DAQChannel*>(c)->slope = 2.5f; }); }, false,
       [&] { return daq().daq_channels->slope != 2.5f; }},
      {"the clock's resolution", RowKind::kClock, wxConfigureDAQDlg::ID_EDIT,
       [&] { editor(kordal::dialogs::kEditClockMode, true, [&](void*) { daq().encoder_resolution = resolution; }); },
       true, [&] { return daq().encoder_resolution == resolution; }},
      {"the engine's strokes", RowKind::kDAQ, wxConfigureDAQDlg::ID_ENGINE,
       [&] { engine([](EngineData& e) { e.number_of_strokes = 2; }); }, true,
       [&] { return daq().engine.number_of_strokes == 2 && source_.file->engine.number_of_strokes == 2; }},
      {"the engine's bore", RowKind::kDAQ, wxConfigureDAQDlg::ID_ENGINE,
       [&] { engine([](EngineData& e) { e.bore = 99.0f; }); }, false,
       [&] { return daq().engine.bore == 99.0f && source_.file->engine.bore == 99.0f; }},
      {"a hardware template", RowKind::kDAQ, wxConfigureDAQDlg::ID_IMPORT,
       [&] { kordal::dialogs::SetHardwareTemplateUi(&templates); }, true,
       [&] { return daq().engine.number_of_cylinders == 6; }},
  };
  for (const auto& c : cases) {
    for (const bool yes : {false, true}) {
      if (!c.needs_buffer && yes) continue;
      Apply(5);
      Recount();
      kordal::dialogs::RebuildConfiguration(&daq());
      daq().display_cycle.store(40);
      const float* held = source_.file->channels[0].data;
      c.install();
      answer = yes;
      questions.clear();
      asked_before_editor = 99;
      auto dialog = Dialog();
      Select(dialog->ChannelList(), RowOf(*dialog, c.row), true);
      MarkRebuild();
      Press(dialog.get(), c.button);
      const std::string what = std::string(c.what) + (yes ? ", Yes" : ", No");
      if (c.button != wxConfigureDAQDlg::ID_IMPORT) {
        EXPECT_EQ(asked_before_editor, 0u) << what << ": opened unasked";
      }
      if (!c.needs_buffer) {
        EXPECT_TRUE(questions.empty()) << what << ": " << (questions.empty() ? "" : questions[0]);
        EXPECT_FALSE(Rebuilt()) << what;
        EXPECT_EQ(AcquiredCycles(daq()), 40u) << what;
        EXPECT_EQ(source_.file->channels[0].data, held) << what << ": the same ring";
        EXPECT_TRUE(c.shown()) << what;
        // Cancel gives the set-up back over the ring as it is.
        Press(dialog.get(), wxID_CANCEL);
        EXPECT_EQ(AcquiredCycles(daq()), 40u) << what << ", Cancel";
        EXPECT_EQ(source_.file->channels[0].data, held) << what << ", Cancel";
        EXPECT_EQ(daq().engine.bore, bore) << what << ", Cancel";
        EXPECT_EQ(source_.file->engine.bore, bore) << what << ", Cancel: the live file's engine too";
        continue;
      }
      ASSERT_EQ(questions.size(), 1u) << what;
      EXPECT_EQ(questions[0], question) << what;
      EXPECT_EQ(Rebuilt(), yes) << what;
      EXPECT_EQ(c.shown(), yes) << what << ": the change " << (yes ? "applied" : "given back");
      EXPECT_EQ(dialog->SetupChanged(), yes) << what;
      EXPECT_EQ(AcquiredCycles(daq()), yes ? 0u : 40u) << what;
      if (!yes) {
        EXPECT_EQ(source_.file->channels[0].data, held) << what << ": the same ring";
      }
    }
  }
  kordal::gui::SetHeadlessAnswerDelay(std::chrono::seconds(1));
}

// The deletion asks once, naming the channel and the cycles it clears; No keeps both.
TEST_F(ConfigureDAQDialog, TheDeletionsOneQuestionNamesTheCyclesItClears) {
  Apply(5);
  Recount();
  kordal::dialogs::RebuildConfiguration(&daq());
  daq().display_cycle.store(40);
  std::vector<std::string> questions;
  bool answer = false;
  kordal::dialogs::SetDeleteConfirmation([&](wxWindow*, const std::string& question) {
    questions.push_back(question);
    return answer;
  });
  auto dialog = Dialog();
  Select(dialog->ChannelList(), 0, true);
  MarkRebuild();
  Press(dialog.get(), wxConfigureDAQDlg::ID_DELETE);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].rfind("Delete the channel", 0), 0u) << questions[0];
  EXPECT_NE(questions[0].find("\n\nA change of the set-up needs a new acquisition buffer, which clears the 40 acquired "
                              "cycles."),
            std::string::npos)
      << questions[0];
  EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 8u);
  EXPECT_FALSE(Rebuilt());
  EXPECT_EQ(AcquiredCycles(daq()), 40u);
  answer = true;
  Select(dialog->ChannelList(), 0, true);
  Press(dialog.get(), wxConfigureDAQDlg::ID_DELETE);
  EXPECT_EQ(questions.size(), 2u) << "asked once more, and no other question";
  EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 7u);
  EXPECT_TRUE(Rebuilt());
  EXPECT_TRUE(dialog->SetupChanged());
  EXPECT_EQ(AcquiredCycles(daq()), 0u) << "the new ring holds none";
}

// The question's box as the user sees it: No is its default button, so Return keeps the cycles.
TEST_F(ConfigureDAQDialog, TheBuffersQuestionDefaultsToNo) {
  Apply(5);
  Recount();
  kordal::dialogs::RebuildConfiguration(&daq());
  daq().display_cycle.store(40);
  kordal::dialogs::SetEngineEditorRunner([](wxWindow*, DataSource*, DataSource* acquisition, EngineDatabase*) {
    acquisition->file->engine.number_of_strokes = 2;
    return static_cast<int>(wxID_OK);
  });
  int default_button = 0;
  wxString text;
  WhenShown<wxGenericMessageDialog>([&](wxGenericMessageDialog* box) {
    text = box->GetMessage();
    if (wxWindow* button = box->GetDefaultItem()) default_button = button->GetId();
    box->EndModal(wxID_NO);
  });
  auto dialog = Dialog();
  Press(dialog.get(), wxConfigureDAQDlg::ID_ENGINE);
  kordal::dialogs::SetEngineEditorRunner(nullptr);
  EXPECT_NE(text.Find("clears the 40 acquired cycles"), wxNOT_FOUND) << text;
  EXPECT_EQ(default_button, wxID_NO);
  EXPECT_EQ(AcquiredCycles(daq()), 40u);
  EXPECT_EQ(daq().engine.number_of_strokes, 4u);
}

TEST_F(ConfigureDAQDialog, EditOpensTheChannelEditorOnTheSelectedRowAndARenameReachesTheReferences) {
  Apply(5);  // the simulated four-cylinder engine
  DAQChannel* first = daq().daq_channels;
  ASSERT_NE(first, nullptr);
  ASSERT_STREQ(first->name, "CYLPR1");
  DAQChannel* second = first->next;
  ASSERT_NE(second, nullptr);
  std::snprintf(second->offset_config.channel, sizeof second->offset_config.channel, "%s", "CYLPR1");
  // The editor's OK checks the channel against the devices present.
  DAQDeviceInfo* device = daq_test::AddDevice(&daq().devices, "Dev1", first->device_serial);
  device->ai_channel_count = 2;
  device->ai_range_mask = 0x7FFFFE;
  auto dialog = Dialog();
  wxListCtrl* list = dialog->ChannelList();
  Select(list, 0, true);
  std::string title;
  WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
    title = editor->GetTitle().utf8_string();
    WhenShown<wxTextEntryDialog>([](wxTextEntryDialog* entry) {
      entry->SetValue("CYLPX");
      entry->EndModal(wxID_OK);
    });
    wxCommandEvent rename(wxEVT_BUTTON, wxEditDAQChannel::ID_RENAME);
    editor->ProcessWindowEvent(rename);
    wxCommandEvent ok(wxEVT_BUTTON, wxEditDAQChannel::ID_OK);
    editor->ProcessWindowEvent(ok);
  });
  wxCommandEvent edit(wxEVT_BUTTON, wxConfigureDAQDlg::ID_EDIT);
  dialog->ProcessWindowEvent(edit);
  EXPECT_EQ(title, "Edit Channel: \"CYLPR1\"");
  EXPECT_STREQ(first->name, "CYLPX");
  EXPECT_STREQ(second->offset_config.channel, "CYLPX") << "the references follow the new name";
  EXPECT_EQ(list->GetItemText(0), "CYLPX") << "the table shows the rebuilt set-up";

  // The clock and the trigger rows open their own modes; Cancel changes nothing.
  const long clock_row = static_cast<long>(daq_test::ListLength(daq().daq_channels));
  for (const auto& [row, expected] : {std::pair<long, const char*>{clock_row, "Edit Clock"},
                                      std::pair<long, const char*>{clock_row + 1, "Edit Trigger"}}) {
    Select(list, 0, false);
    Select(list, row, true);
    title.clear();
    WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
      title = editor->GetTitle().utf8_string();
      editor->EndModal(wxID_CANCEL);
    });
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, wxConfigureDAQDlg::ID_CHANNEL_LIST);
    activated.m_itemIndex = row;
    dialog->ProcessWindowEvent(activated);
    EXPECT_EQ(title, expected);
    Select(list, row, false);
  }
}

TEST_F(ConfigureDAQDialog, TheTriggerRowOpensTheTriggerPageWhoseOKWritesTheSetUp) {
  Apply(5);
  daq().trigger_type = 2;
  std::strcpy(daq().trigger_channel, "/Dev1/PFI1");
  auto dialog = Dialog();
  const long trigger_row = static_cast<long>(daq_test::ListLength(daq().daq_channels)) + 1;
  Select(dialog->ChannelList(), trigger_row, true);
  bool previews = false;
  WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
    previews = dynamic_cast<wxTriggerWheel*>(editor->FindWindow(1042)) != nullptr &&
               dynamic_cast<wxTriggerPattern*>(editor->FindWindow(1043)) != nullptr;
    auto* type = dynamic_cast<wxChoice*>(editor->FindWindow(wxEditDAQChannel::ID_CHOICE_1040));
    if (type != nullptr) type->SetStringSelection("None");
    wxCommandEvent ok(wxEVT_BUTTON, wxEditDAQChannel::ID_OK);
    editor->ProcessWindowEvent(ok);
  });
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, wxConfigureDAQDlg::ID_CHANNEL_LIST);
  activated.m_itemIndex = trigger_row;
  dialog->ProcessWindowEvent(activated);
  EXPECT_TRUE(previews);
  EXPECT_EQ(daq().trigger_type, 1u);
  EXPECT_STREQ(daq().trigger_channel, "");
}

TEST_F(ConfigureDAQDialog, ADAQChannelIsEditedOnACopySoCancelLeavesItAsItWas) {
  Apply(5);
  DAQChannel* first = daq().daq_channels;
  ASSERT_NE(first, nullptr);
  const DAQChannel before = *first;
  kordal::dialogs::SetChannelPropertiesDialog([](const kordal::dialogs::ChannelPropertiesRequest& request) {
    request.channel->offset_config.type = 7;
    request.channel->filter.type = 13;
    return wxID_OK;
  });
  auto dialog = Dialog();
  Select(dialog->ChannelList(), 0, true);
  int changed_on_the_copy = -1;
  WhenShown<wxEditDAQChannel>([&](wxEditDAQChannel* editor) {
    wxCommandEvent properties(wxEVT_BUTTON, wxEditDAQChannel::ID_PROPERTIES);
    editor->ProcessWindowEvent(properties);
    changed_on_the_copy = static_cast<DAQChannel*>(editor->record())->offset_config.type;
    editor->EndModal(wxID_CANCEL);
  });
  wxCommandEvent edit(wxEVT_BUTTON, wxConfigureDAQDlg::ID_EDIT);
  dialog->ProcessWindowEvent(edit);
  kordal::dialogs::SetChannelPropertiesDialog(nullptr);
  EXPECT_EQ(changed_on_the_copy, 7) << "the Edit Channel dialog's OK reached the editor's copy";
  EXPECT_EQ(std::memcmp(&before, first, sizeof before), 0) << "Cancel left the stored channel as it was";
}

TEST_F(ConfigureDAQDialog, ANationalInstrumentsArrivalMarksTheDeviceListWhileTheDialogExists) {
  daq_rebuild_needed = 0;
  {
    auto dialog = Dialog();
    ASSERT_EQ(monitor_.LiveSubscriptions(), 1u);
    EXPECT_EQ(monitor_.windows.back(), dialog.get());
    monitor_.Push(FakeDeviceMonitor::UsbEvent(kordal::device::DeviceChange::kArrival, 0x046D));
    monitor_.Push(FakeDeviceMonitor::UsbEvent(kordal::device::DeviceChange::kArrival, 0x3923));
    EXPECT_TRUE(RunLoopUntil([] { return daq_rebuild_needed.load() == 1; }));
    EXPECT_TRUE(capture_.Contains("National Instruments device detected (Vendor ID 0x3923)"));
    EXPECT_FALSE(capture_.Contains("Vendor ID 0x046D"));
  }
  EXPECT_EQ(monitor_.LiveSubscriptions(), 0u) << "the subscription ends with the dialog";
  daq_rebuild_needed = 0;
}

TEST_F(ConfigureDAQDialog, WithoutDeviceNotificationsTheDialogStillWorks) {
  monitor_.fail = true;
  auto dialog = Dialog();
  EXPECT_TRUE(capture_.Contains("RegisterDeviceNotification failed"));
  EXPECT_EQ(dialog->ChannelList()->GetItemCount(), 2);
}

TEST_F(ConfigureDAQDialog, ImportBuildsTheChosenTemplateAndRefillsTheTable) {
  ScriptedUi ui;
  kordal::dialogs::SetHardwareTemplateUi(&ui);
  auto dialog = Dialog();
  ASSERT_EQ(dialog->ChannelList()->GetItemCount(), 2);
  wxCommandEvent press(wxEVT_BUTTON, 1001);
  dialog->ProcessWindowEvent(press);  // cancelled: nothing changes
  EXPECT_EQ(ui.asked, 1);
  EXPECT_EQ(dialog->ChannelList()->GetItemCount(), 2);
  ui.position = 3;  // "Simulated: 2-Cylinder Engine"
  dialog->ProcessWindowEvent(press);
  EXPECT_EQ(daq().engine.number_of_cylinders, 2u);
  EXPECT_EQ(dialog->ChannelList()->GetItemCount(), static_cast<int>(dialog->Rows().size()));
  EXPECT_EQ(dialog->Rows().size(), daq_test::ListLength(daq().daq_channels) + 2 +
                                       daq_test::ListLength(daq().vision_channels) +
                                       daq_test::ListLength(daq().can_input_channels));
  EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 4u);
  EXPECT_EQ(source_.file->number_of_channels >= 4, true) << "the live file was rebuilt";
  EXPECT_NE(daq().virtual_engine.file, nullptr);
}

TEST_F(ConfigureDAQDialog, TheChooserOpensOnTheEntryAfterImportAndItsChoiceIsBuilt) {
  daq().nidaqmx_loaded = 0;
  int opened_on = -1;
  wxSize size, minimum;
  WhenShown<wxSingleChoiceDialog>([&](wxSingleChoiceDialog* chooser) {
    opened_on = chooser->GetSelection();
    size = chooser->GetSize();
    minimum = chooser->GetMinSize();
    chooser->SetSelection(5);  // "Simulated: 4-Cylinder Engine"
    chooser->EndModal(wxID_OK);
  });
  EXPECT_TRUE(wxConfigureDAQDlg::ResetDAQConfig(parent_, &daq(), {}));
  EXPECT_EQ(opened_on, 2);
  // 400 by 300, or as much more height as its contents need at least.
  EXPECT_EQ(size, wxSize(400, std::max(300, minimum.y)));
  EXPECT_EQ(daq().engine.number_of_cylinders, 4u);

  WhenShown<wxSingleChoiceDialog>([](wxSingleChoiceDialog* chooser) { chooser->EndModal(wxID_CANCEL); });
  EXPECT_FALSE(wxConfigureDAQDlg::ResetDAQConfig(parent_, &daq(), {}));
  EXPECT_EQ(daq().engine.number_of_cylinders, 4u) << "cancelled: unchanged";
}

TEST_F(ConfigureDAQDialog, WithoutAUserTheOfferIsDeclinedWithoutAWindow) {
  kordal::gui::SetHeadless(true);
  Apply(7);
  EXPECT_FALSE(wxConfigureDAQDlg::ResetDAQConfig(parent_, &daq(), {}));
  EXPECT_EQ(daq().engine.number_of_cylinders, 6u);
  EXPECT_TRUE(capture_.Contains("No user to choose a hardware template"));
}

TEST_F(ConfigureDAQDialog, DeleteTakesTheSelectedRowsOfEveryGroupInOnePassAndRebuilds) {
  Apply(5);  // eight DAQ channels, then the clock and the trigger
  AddLowSpeedInputs(2);
  Recount();
  auto dialog = Dialog();
  wxListCtrl* list = dialog->ChannelList();
  const int rows = list->GetItemCount();
  const long second_input = RowOf(*dialog, RowKind::kLowSpeedInput) + 1;
  ASSERT_EQ(dialog->Rows()[second_input].channel, "T1");
  Select(list, 0, true);
  Select(list, second_input, true);
  EXPECT_TRUE(Button(dialog.get(), 1005)->IsEnabled());
  // Asked first, naming the channels; No deletes nothing.
  std::vector<std::string> questions;
  bool answer = false;
  kordal::dialogs::SetDeleteConfirmation([&](wxWindow*, const std::string& question) {
    questions.push_back(question);
    return answer;
  });
  MarkRebuild();
  Press(dialog.get(), 1005);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Delete the 2 selected channels?\n\n" + dialog->Rows()[0].channel + ", T1");
  EXPECT_FALSE(Rebuilt());
  EXPECT_EQ(list->GetItemCount(), rows);
  EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 8u);
  answer = true;
  Press(dialog.get(), 1005);
  EXPECT_TRUE(Rebuilt());
  EXPECT_EQ(list->GetItemCount(), rows - 2);
  EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 7u);
  EXPECT_EQ(daq().analogue_count + daq().digital_count, 7u);
  EXPECT_STREQ(daq().ls_input_channels->name, "T0");
  EXPECT_EQ(daq().ls_input_channels->next, nullptr);
  EXPECT_EQ(daq().ls_input_count, 1u);
  EXPECT_EQ(list->GetSelectedItemCount(), 0);
  EXPECT_FALSE(Button(dialog.get(), 1005)->IsEnabled()) << "nothing left selected";

  // The clock and the trigger alone: nothing is asked, nothing changes, nothing is rebuilt.
  Select(list, 7, true);
  Select(list, 8, true);
  MarkRebuild();
  Press(dialog.get(), 1005);
  EXPECT_FALSE(Rebuilt());
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(list->GetItemCount(), rows - 2);
}

TEST_F(ConfigureDAQDialog, EachEditAsksForItsRefillOrRebuildAndAMismatchEditsNothing) {
  Apply(5);
  AddLowSpeedInputs(1);
  daq_test::Append(&daq().vision_channels);
  Recount();
  int runs = 0;
  kordal::dialogs::SetChannelEditorRunner([&](wxWindow*, DAQStructure*, int mode, void* record) {
    ++runs;
    if (mode == kordal::dialogs::kEditLSChannelMode) std::strcpy(static_cast<LSChannel*>(record)->name, "OILT");
    return true;
  });
  auto dialog = Dialog();
  wxListCtrl* list = dialog->ChannelList();
  struct Case {
    long row;
    bool rebuilt;
  };
  // The trigger refills only; the VISION channel rebuilds; a low-speed input's OK through
  // "Edit" refills, so its new name shows.
  const long input = RowOf(*dialog, RowKind::kLowSpeedInput);
  for (const Case& c : {Case{RowOf(*dialog, RowKind::kTrigger), false}, Case{RowOf(*dialog, RowKind::kVision), true},
                        Case{input, false}}) {
    Select(list, c.row, true);
    MarkRebuild();
    Press(dialog.get(), 1006);
    EXPECT_EQ(Rebuilt(), c.rebuilt) << c.row;
    if (list->GetItemCount() > c.row) Select(list, c.row, false);
  }
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(list->GetItemText(input), "OILT");

  // No row selected: nothing. A count that promises a DAQ row more than the list holds: the
  // box, and no editor.
  Press(dialog.get(), 1006);
  EXPECT_EQ(runs, 3);
  ++daq().analogue_count;
  Select(list, 8, true);  // the clock in the table, a ninth DAQ channel by the counts
  int result = 0;
  wxDialog* shown = dialog.get();
  const std::vector<std::string> boxes = dialogs_test::PressInModalRun(*shown, 1006, &result);
  EXPECT_EQ(boxes, std::vector<std::string>{"DAQ channels mismatched to channel numbering"});
  EXPECT_EQ(runs, 3);
}

TEST_F(ConfigureDAQDialog, OfSeveralSelectedRowsOnlyTheFirstIsEdited) {
  Apply(5);
  Recount();
  std::vector<void*> edited;
  kordal::dialogs::SetChannelEditorRunner([&](wxWindow*, DAQStructure*, int, void* record) {
    edited.push_back(record);
    return false;
  });
  auto dialog = Dialog();
  Select(dialog->ChannelList(), 2, true);
  Select(dialog->ChannelList(), 5, true);
  const DAQChannel before = *daq().daq_channels->next->next;
  Press(dialog.get(), 1006);
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_STREQ(static_cast<DAQChannel*>(edited[0])->name, before.name) << "a copy of the third channel";
  EXPECT_EQ(std::memcmp(&before, daq().daq_channels->next->next, sizeof before), 0);
}

TEST_F(ConfigureDAQDialog, AnImportThatChangesTheSetUpRebuildsAndACancelledOneDoesNot) {
  ScriptedUi ui;
  kordal::dialogs::SetHardwareTemplateUi(&ui);
  auto dialog = Dialog();
  MarkRebuild();
  Press(dialog.get(), 1001);
  EXPECT_FALSE(Rebuilt());
  ui.position = 5;  // "Simulated: 4-Cylinder Engine"
  Press(dialog.get(), 1001);
  EXPECT_TRUE(Rebuilt());
}

}  // namespace
