// The main window's event table on a real window under Xvfb: every row's event kind and id
// reaches the handler it names (a hook records which one ran), ids beside a block reach none,
// the active child window answers its commands first, mouse events are consumed, the DPI event
// goes on, Exit from the menu can be refused while the task-bar icon's Exit forces; menus
// rebuilt as they open, ribbon clicks, the tools of an empty desktop, new dyno windows and the
// options dialog's remote request.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/weakref.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared/app_options.h"
#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "app/run/run_events.h"
#include "app/shared/startup_settings.h"
#include "app/startup/task_bar_icon.h"
#include "child_window_fixture.h"
#include "diagram/plot_list.h"
#include "gui_support.h"
#include "plot/default_plot.h"
#include "plot/plot_window.h"
#include "util/gui/messages.h"
#include "util/gui/resource_bundle.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using namespace kordal::app;

// Records the file dialogs; answers every one with Cancel.
struct RecordingUi : ProjectUi {
  // Requests in the order they were asked. Tests read the count and the entries through ui_ after
  // a command has run.
  std::vector<FileDialogRequest> dialogs;
  // The request is copied before the answer goes back, so its title and save flag can still be
  // compared once the command that asked has finished.
  std::optional<FileChoice> ChooseFile(wxWindow*, const FileDialogRequest& request, ExportOptions*) override {
    dialogs.push_back(request);
    return std::nullopt;
  }
  // A plain No without a message box, so that a question put through this interface cannot hold up
  // a test.
  int Ask(wxWindow*, const wxString&, const wxString&, int, bool) override { return wxNO; }
  std::optional<ChannelSelection> SelectChannels(wxWindow*, const ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString&, const wxString&, const wxString&) override {
    return std::nullopt;
  }
};

// One handler call seen by the hook. The name is copied into a string, so comparing it with a
// literal compares text, not addresses.
struct Ran {
  std::string handler;
  int id;
};

// Shared fixture. Each test calls Build() itself, because the ribbon choice has to be stored
// before the window exists, and then installs the hooks it needs.
class EventTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    // Process id and test name together keep test processes that run side by side out of each
    // other's settings.
    home_ = fs::temp_directory_path() / ("kordal_m4_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run with the same process id would bring its old settings
    // along, so it goes first.
    fs::remove_all(home_);
    fs::create_directories(home_);
    // Has to come before Build(), which writes the "Interface" setting through OpenRegistry().
    SetRegistryFile((home_ / "KordalRT.conf").string());
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
  }
  void TearDown() override {
    // Null when a test never built the window or has already seen it destroyed; the exit test
    // resets the pointer for this reason.
    if (frame_) {
      // Destroy() on a top-level window only schedules the deletion, which happens later in the
      // event loop. The weak reference turns null when the object is really gone, so the loop runs
      // until then and the settings directory is not removed under a living window.
      wxWeakRef<MainFrame> gone(frame_);
      frame_->Destroy();
      RunEventLoopUntil([&] { return !gone; }, kordal::app::test_windows::kWindowGoneMs);
    }
    SetRegistryFile("");
    fs::remove_all(home_);
  }

  // The main window as start-up builds it up to the menu bar; "Interface" 2 gives the ribbon.
  void Build(bool ribbon = false) {
    // The setting is written and flushed to the file before the frame and its menu bar are
    // created; written later, it could not decide which of the two interfaces they build.
    if (ribbon) {
      auto registry = OpenRegistry();
      registry->Write("Interface", 2L);
      registry->Flush();
    }
    frame_ = new MainFrame(nullptr, wxID_ANY, "KordalRT", wxPoint(0, 0), wxSize(1200, 700), wxDEFAULT_FRAME_STYLE);
    frame_->SetMenuBar(frame_->Commands().CreateMenuBar());
    auto ui = std::make_unique<RecordingUi>();
    // The raw pointer is taken before the move, which leaves the unique_ptr empty. Ownership goes
    // to the project commands, so ui_ may only be used while the frame lives.
    ui_ = ui.get();
    frame_->Projects().SetProjectUi(std::move(ui));
    frame_->Show();
    RunEventLoopFor(100);
  }

  // Records every handler the table runs, and keeps it from running.
  void Record() {
    // Entries pile up in ran_ across events, so a test clears the vector before each event it
    // wants to judge on its own.
    frame_->Commands().SetEventTableHookForTesting([this](const char* handler, wxEvent& event) {
      ran_.push_back({handler, event.GetId()});
      // True stops the real handler, so a test can send Exit or Print without closing or printing.
      // The DPI test installs a hook that returns false instead, and there the handler runs.
      return true;
    });
  }

  // A live file the diagrams and data lists can show.
  DataSource* Source() {
    // Created at the first request and then shared by the diagrams and data lists of the test.
    if (!live_) live_ = std::make_unique<test_windows::LiveSource>();
    return &live_->source;
  }
  ChildFrame* Diagram() {
    // The plot list belongs to this helper. It is freed directly after the call and before the
    // null check, so it is released even when no window was made.
    PlotData* plots = CreateDefaultPlot(Source(), 0, false, false);
    auto* window = static_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
    FreePlotList(&plots);
    if (!window) return nullptr;
    // Activation may take some turns of the event loop. Tests rely on GetActiveChild() being this
    // window when the helper returns.
    window->Activate();
    RunEventLoopFor(30);
    return window;
  }
  ChildFrame* DataList() {
    // Runs the same steps as Diagram(), including the early release of the list, but with other
    // plot arguments and the data list factory.
    PlotData* plots = CreateDefaultPlot(Source(), 1, false, true);
    ChildFrame* window = frame_->Windows().NewDataListFrame(plots);
    FreePlotList(&plots);
    if (!window) return nullptr;
    window->Activate();
    RunEventLoopFor(30);
    return window;
  }
  ChildFrame* Dyno() {
    // The window is made through its menu command, not by a direct call. A hook from Record()
    // would swallow that command, so this helper has to be called before Record().
    wxCommandEvent command(wxEVT_MENU, 1208);
    frame_->ProcessWindowEvent(command);
    RunEventLoopFor(30);
    // The newest window carries the counter's number.
    const wxString name = wxString::Format("dyno_%u", frame_->Windows().GetWindowNameCounter());
    // The command returns no window, so the new one is looked up by name: with the counter at 7
    // after the command, the child called "dyno_7" is taken. If no child has that name the result
    // is null, which callers check where they depend on it.
    for (MdiChildFrame* child : frame_->GetChildFrames())
      if (child->GetName() == name) {
        child->Activate();
        RunEventLoopFor(30);
        return dynamic_cast<ChildFrame*>(child);
      }
    return nullptr;
  }

  fs::path home_;
  // Not owned by the fixture: wxWidgets deletes the window after Destroy(). A test that lets the
  // window close itself must set this to null, or TearDown() would use a deleted object.
  MainFrame* frame_ = nullptr;
  RecordingUi* ui_ = nullptr;
  std::vector<Ran> ran_;
  // Released only with the fixture itself, after TearDown() has waited for the frame, so the
  // windows that show this source go before it does.
  std::unique_ptr<test_windows::LiveSource> live_;
};

// ---- The rows ---------------------------------------------------------------------------------

enum class Kind { kCommand, kClose, kSize, kMove, kKey, kMouse, kDpi, kMenuOpen, kBook, kRibbon };

// One row the table should have. The id block includes both ends, and kind picks the event class
// to construct, which the numeric type alone does not tell.
struct Expected {
  wxEventType type;
  Kind kind;
  int first;  // wxID_ANY: any id
  int last;
  const char* handler;
};

// Builds an event of the class the row's handler expects. The menu is used by the menu-open case
// alone. A new Kind needs its own case here, because the result is used without a null check.
std::unique_ptr<wxEvent> MakeEvent(const Expected& row, int id, wxMenu* menu) {
  std::unique_ptr<wxEvent> event;
  switch (row.kind) {
    case Kind::kCommand: event = std::make_unique<wxCommandEvent>(row.type, id); break;
    case Kind::kClose: event = std::make_unique<wxCloseEvent>(row.type, id); break;
    case Kind::kSize: event = std::make_unique<wxSizeEvent>(wxSize(10, 10), id); break;
    case Kind::kMove: event = std::make_unique<wxMoveEvent>(wxPoint(10, 10), id); break;
    case Kind::kKey: event = std::make_unique<wxKeyEvent>(row.type); break;
    case Kind::kMouse: event = std::make_unique<wxMouseEvent>(row.type); break;
    case Kind::kDpi: event = std::make_unique<wxDPIChangedEvent>(wxSize(96, 96), wxSize(192, 192)); break;
    case Kind::kMenuOpen: event = std::make_unique<wxMenuEvent>(row.type, id, menu); break;
    case Kind::kBook: event = std::make_unique<wxBookCtrlEvent>(row.type, id); break;
    case Kind::kRibbon: event = std::make_unique<wxRibbonButtonBarEvent>(row.type, id); break;
  }
  // The key, mouse and DPI constructors above take no id, so it is set here for every kind; the
  // test then compares it with the id the hook saw.
  event->SetId(id);
  return event;
}

// Filled at run time, since wxWidgets hands out event type numbers while the program runs and they
// are no compile-time constants. The list is kept by hand and must match the real table row by
// row, with the same block edges.
std::vector<Expected> ExpectedRows() {
  std::vector<Expected> rows = {
      {wxEVT_CLOSE_WINDOW, Kind::kClose, wxID_ANY, wxID_ANY, "OnClose"},
      {wxEVT_SIZE, Kind::kSize, wxID_ANY, wxID_ANY, "OnSize"},
      {wxEVT_MOVE, Kind::kMove, wxID_ANY, wxID_ANY, "OnMove"},
      {wxEVT_CHAR, Kind::kKey, wxID_ANY, wxID_ANY, "OnKeyDown"},
      {wxEVT_KEY_DOWN, Kind::kKey, wxID_ANY, wxID_ANY, "OnKeyDown"},
      {wxEVT_DPI_CHANGED, Kind::kDpi, wxID_ANY, wxID_ANY, "OnDPIChanged"},
      {wxEVT_MENU_OPEN, Kind::kMenuOpen, wxID_ANY, wxID_ANY, "OnMenuOpen"},
      {wxEVT_NOTEBOOK_PAGE_CHANGED, Kind::kBook, 1399, 1399, "OnPageChanged"},
      {wxEVT_SLIDER, Kind::kCommand, 1397, 1397, "OnCycleSlider"},
      {wxEVT_TEXT_ENTER, Kind::kCommand, 1398, 1398, "OnCycleEntered"},
      {wxEVT_RIBBONBUTTONBAR_CLICKED, Kind::kRibbon, wxID_ANY, wxID_ANY, "OnRibbonButton"},
      {wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, Kind::kRibbon, 1198, 1198, "OnCopyDropdown"},
      {wxEVT_CRASH_REPORTS_UPLOADED, Kind::kCommand, wxID_ANY, wxID_ANY, "OnCrashReportsUploaded"},
      {wxEVT_DAQ_FINISHED, Kind::kCommand, wxID_ANY, wxID_ANY, "OnDAQFinished"},
      {wxEVT_DAQ_FINISHED_CLOSE, Kind::kCommand, wxID_ANY, wxID_ANY, "OnDAQFinishedClose"},
      {wxEVT_GO_OFFLINE, Kind::kCommand, wxID_ANY, wxID_ANY, "OnGoOffline"},
      {wxEVT_GO_ONLINE, Kind::kCommand, wxID_ANY, wxID_ANY, "OnGoOnline"},
      {wxEVT_RECORDING_FINISHED, Kind::kCommand, wxID_ANY, wxID_ANY, "OnRecordingFinished"},
      {wxEVT_START_RECORDING, Kind::kCommand, wxID_ANY, wxID_ANY, "OnStartRecording"},
      {wxEVT_STOP_RECORDING, Kind::kCommand, wxID_ANY, wxID_ANY, "OnStopRecording"},
      {wxEVT_REMOTE_STATE, Kind::kCommand, wxID_ANY, wxID_ANY, "OnRemoteState"},
      {wxEVT_RECORDING_PROGRESS, Kind::kCommand, wxID_ANY, wxID_ANY, "OnRecordingProgress"},
      {wxEVT_USER_CLEAR_MESSAGE_BOX, Kind::kCommand, wxID_ANY, wxID_ANY, "OnUserClearMessage"},
      {wxEVT_USER_MESSAGE_BOX, Kind::kCommand, wxID_ANY, wxID_ANY, "OnUserMessage"},
      {wxEVT_USER_POPUP_MESSAGE, Kind::kCommand, wxID_ANY, wxID_ANY, "OnUserPopup"},
  };
  // Twenty mouse event types lead to the same handler, each through a row of its own for any id.
  for (wxEventType mouse :
       {wxEVT_LEFT_DOWN,     wxEVT_LEFT_UP,      wxEVT_LEFT_DCLICK,  wxEVT_MIDDLE_DOWN,  wxEVT_MIDDLE_UP,
        wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,     wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
        wxEVT_AUX1_UP,       wxEVT_AUX1_DCLICK,  wxEVT_AUX2_DOWN,    wxEVT_AUX2_UP,      wxEVT_AUX2_DCLICK,
        wxEVT_MOTION,        wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL,   wxEVT_MAGNIFY})
    rows.push_back({mouse, Kind::kMouse, wxID_ANY, wxID_ANY, "OnMouse"});
  // Menu commands, with both ends of a block included: {121, 220} covers a hundred ids and {321,
  // 421} a hundred and one. Rows that share a handler stay apart when another id lies between
  // them: 106 and 108 both save the acquisition, while 107 saves the project, so one block 106 to
  // 108 would catch the wrong command.
  const struct {
    int first, last;
    const char* handler;
  } commands[] = {
      {101, 101, "OnNewProject"},
      {102, 102, "OnOpenDataFiles"},
      {103, 103, "OnOpenProject"},
      {105, 105, "OnCloseProject"},
      {106, 106, "OnSaveAcquisitionAs"},
      {108, 108, "OnSaveAcquisitionAs"},
      {107, 107, "OnSaveProject"},
      {109, 109, "OnSaveProject"},
      {110, 110, "OnSaveAll"},
      {111, 111, "OnPageSetup"},
      {112, 112, "OnPrintPreview"},
      {113, 113, "OnPrint"},
      {114, 114, "OnImportExport"},
      {115, 115, "OnProperties"},
      {118, 118, "OnExit"},
      {119, 119, "OnExitWithoutSaving"},
      {120, 120, "OnCloseAllFiles"},
      {121, 220, "OnCloseFile"},
      {221, 320, "OnConfigureData"},
      {321, 421, "OnRecalculate"},
      {422, 422, "OnReloadAllFiles"},
      {423, 423, "OnReloadClosedFiles"},
      {424, 523, "OnReloadFile"},
      {524, 623, "OnReplaceFile"},
      {624, 624, "OnExportData"},
      {625, 725, "OnRemoveFile"},
      {726, 825, "OnExportData"},
      {826, 925, "OnSelectWindow"},
      {926, 1125, "OnChangeSources"},
      {1126, 1155, "OnRecentProject"},
      {1156, 1185, "OnInertCommand"},
      {1400, 1403, "OnPageCommand"},
      {5231, 5231, "OnTileHorizontally"},
      {5232, 5232, "OnTileVertically"},
      {1210, 1210, "OnCloseAll"},
      {1196, 1196, "OnCopyActiveDiagram"},
      {1198, 1198, "OnCopyFigureVector"},
      {1199, 1199, "OnCopyFigureBitmap"},
      {1200, 1200, "OnCopyData"},
      {1201, 1201, "OnCopyDiagram"},
      {1203, 1203, "OnPasteDiagram"},
      {1207, 1207, "OnNewDiagram"},
      {1208, 1208, "OnNewDynoInterface"},
      {1215, 1215, "OnClearDiagrams"},
      {1219, 1219, "OnFullScreen"},
      {1220, 1220, "OnToggleLinkedXAxes"},
      {1224, 1224, "OnCorrectTDC"},
      {1225, 1225, "OnConfigureData"},
      {1227, 1227, "OnEditEngine"},
      {1231, 1231, "OnConfigureSimulator"},
      {1242, 1242, "OnConfigureAnalysis"},
      {1243, 1243, "OnConfigureAnalysisChannels"},
      {1246, 1246, "OnBatchProcess"},
      {1247, 1247, "OnBuildReport"},
      {1186, 1195, "OnHardwareType"},
      {1251, 1251, "OnAdvancedConfigureDAQ"},
      {1252, 1252, "OnConfigureDAQCommand"},
      {1253, 1253, "OnConfigureFile"},
      {1254, 1254, "OnConfigureRealtimeAnalysis"},
      {1256, 1256, "OnConfigureCANbus"},
      {1257, 1257, "OnExportCANDatabase"},
      {1259, 1259, "OnScanForHardware"},
      {1260, 1260, "OnUploadRemoteConfig"},
      {1271, 1271, "OnTDCDetermination"},
      {1272, 1272, "OnSyncCheck"},
      {1221, 1221, "OnDiagramDefaults"},
      {1268, 1268, "OnConfigureAlarms"},
      {1248, 1248, "OnOnline"},
      {1249, 1249, "OnRecord"},
      {1250, 1250, "OnClearAcquisitionData"},
      {1255, 1255, "OnForceResync"},
      {1264, 1264, "OnConfigureLSLogging"},
      {1265, 1265, "OnStartLSLogging"},
      {1266, 1266, "OnStopLSLogging"},
      {1261, 1261, "OnExportHardwareLog"},
      {1262, 1262, "OnReloadAcquisition"},
      {1267, 1267, "OnResetAlarms"},
      {1296, 1296, "OnAbout"},
      {1299, 1299, "OnCheckForUpdates"},
      {1300, 1300, "OnUploadCrashReports"},
      {1301, 1301, "OnUploadDAQDebug"},
      {1302, 1302, "OnUploadHardwareLog"},
      {1303, 1303, "OnUploadAllSettings"},
      {1304, 1304, "OnRelayout"},
      {1327, 1377, "OnStatusQuantity"},
  };
  // These rows differ in ids and handler only; type and kind are the same for the whole list and
  // are added here.
  for (const auto& c : commands) rows.push_back({wxEVT_MENU, Kind::kCommand, c.first, c.last, c.handler});
  return rows;
}

TEST_F(EventTableTest, EveryRowReachesTheHandlerItNames) {
  Build();
  Record();
  // The menu-open rows need a real menu to carry; the first one of the bar serves.
  wxMenu* file_menu = frame_->GetMenuBar()->GetMenu(0);
  for (const Expected& row : ExpectedRows()) {
    // A block at both its edges; a row for any id with the frame's own.
    const int ids[] = {row.first == wxID_ANY ? frame_->GetId() : row.first, row.last == wxID_ANY ? 0 : row.last};
    // The block 121 to 220 is tried with 121 and 220, a single id such as 118 twice with the same
    // value, and a row for any id with the frame's id and with 0. No child window is open in this
    // test, so none can answer a command before the frame does.
    for (int id : ids) {
      ran_.clear();
      std::unique_ptr<wxEvent> event = MakeEvent(row, id, file_menu);
      event->SetEventObject(frame_);
      frame_->ProcessWindowEvent(*event);
      // Stops the test on failure because the next lines index ran_[0]. Exactly one entry also
      // shows that no second row took the same event.
      ASSERT_EQ(ran_.size(), 1u) << row.handler << " " << id;
      EXPECT_EQ(ran_[0].handler, row.handler) << id;
      EXPECT_EQ(ran_[0].id, id) << row.handler;
    }
  }
  // No row of the table goes untested here (handler names compared by their text: equal
  // literals of two files need not share an address, and under AddressSanitizer do not).
  const std::vector<Expected> expected = ExpectedRows();
  // The check above goes from the list to the table and would miss a row that exists only in the
  // table. This one goes the other way: each real row needs a listed partner with equal type,
  // edges and handler, so a row added to the table without an entry in ExpectedRows() fails here.
  for (const kordal::app::EventRow& row : kordal::app::MainCommands::EventTable()) {
    bool found = false;
    for (const Expected& e : expected)
      found = found || (e.type == row.type() && e.first == row.first && e.last == row.last &&
                        std::string_view(row.handler) == e.handler);
    EXPECT_TRUE(found) << row.handler << " " << row.first << "-" << row.last;
  }
}

TEST_F(EventTableTest, IdsBesideABlockReachNoRow) {
  Build();
  Record();
  // Gaps and outer edges of the menu blocks: 104 lies between 103 and 105, while 1326 and 1378
  // enclose 1327 to 1377. 1399 sits just below the page commands and is also the notebook's id,
  // but that row is for page changes, so a menu command with the same number must not reach it.
  for (int id : {104, 116, 117, 1197, 1326, 1378, 1399, 1404, 1294, 1295}) {
    ran_.clear();
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame_);
    frame_->ProcessWindowEvent(command);
    EXPECT_TRUE(ran_.empty()) << id << " ran " << (ran_.empty() ? "" : ran_[0].handler);
  }
}

TEST_F(EventTableTest, TheActiveChildAnswersItsCommandsFirst) {
  Build();
  // A dyno window: its rows answer these commands without printing or copying anything.
  ASSERT_NE(Dyno(), nullptr);
  ASSERT_NE(frame_->GetActiveChild(), nullptr);
  // Installed only now, because the hook would have kept the command that opens the dyno window
  // from running.
  Record();
  // The frame's table has a row for each of these ids, so an empty record means the active child
  // took the command before that table was searched.
  for (int id : {112, 113, 1198, 1199, 1200, 1201}) {
    ran_.clear();
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame_);
    frame_->ProcessWindowEvent(command);
    EXPECT_TRUE(ran_.empty()) << id;
  }
  // A command the child does not know still reaches the main window.
  ran_.clear();
  wxCommandEvent relayout(wxEVT_MENU, 1304);
  frame_->ProcessWindowEvent(relayout);
  // This also proves that the hook was working during the loop above, where success meant that
  // nothing was recorded.
  ASSERT_EQ(ran_.size(), 1u);
  EXPECT_EQ(ran_[0].handler, "OnRelayout");
}

TEST_F(EventTableTest, WithoutAChildTheForwardedCommandsDoNothing) {
  Build();
  // Precondition for the whole test: with an active child these commands would go to it instead.
  ASSERT_EQ(frame_->GetActiveChild(), nullptr);
  // The handlers really run here, as no hook is installed. The flag is compared with its earlier
  // value, so the test does not depend on whether a fresh project counts as modified.
  const bool modified = frame_->Projects().IsModified();
  for (int id : {112, 113, 1198, 1199, 1200, 1201}) {
    wxCommandEvent command(wxEVT_MENU, id);
    // True means a handler took the event and did not skip it, so the command is used up even
    // though there is no window to pass it to.
    EXPECT_TRUE(frame_->ProcessWindowEvent(command)) << id;
  }
  EXPECT_EQ(frame_->Projects().IsModified(), modified);
  EXPECT_TRUE(frame_->GetChildFrames().empty());
}

TEST_F(EventTableTest, MouseOverTheMainWindowIsConsumedAndTheDpiChangeGoesOn) {
  Build();
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOUSEWHEEL, wxEVT_MOTION}) {
    wxMouseEvent mouse(type);
    mouse.SetEventObject(frame_);
    // The return value and the skip flag are two views of the same rule: a handler ran and did not
    // ask for the search to go on.
    EXPECT_TRUE(frame_->ProcessWindowEvent(mouse));
    EXPECT_FALSE(mouse.GetSkipped());
  }
  std::vector<std::string> order;
  // Unlike the hook of Record(), this one returns false. The real handler has to run, since the
  // skip flag checked at the end is set during handling.
  frame_->Commands().SetEventTableHookForTesting([&](const char* handler, wxEvent&) {
    order.push_back(handler);
    return false;
  });
  wxDPIChangedEvent dpi(wxSize(96, 96), wxSize(192, 192));
  dpi.SetEventObject(frame_);
  frame_->ProcessWindowEvent(dpi);
  EXPECT_EQ(order, std::vector<std::string>{"OnDPIChanged"});
  // Skipped: the base frame's own handling sees it too.
  EXPECT_TRUE(dpi.GetSkipped());
}

TEST_F(EventTableTest, ExitFromTheMenuCanBeRefusedTheTrayExitForces) {
  Build();
  // A finishing acquisition refuses a close that may be refused.
  frame_->GetDAQ()->daq_status.store(DAQ_FINISHING);
  // Turns null as soon as the frame is destroyed, which makes it possible to ask whether frame_
  // may still be used.
  wxWeakRef<MainFrame> alive(frame_);
  wxCommandEvent exit(wxEVT_MENU, 118);
  frame_->ProcessWindowEvent(exit);
  // Deletion would come with a delay, so the loop gets time to carry it out; checking at once
  // would pass even if the close had been accepted.
  RunEventLoopFor(50);
  // Must hold before frame_ is used again below.
  ASSERT_TRUE(alive);
  EXPECT_FALSE(frame_->IsBeingDeleted());
  // The refused close is not forgotten: it leaves this marker in the acquisition state.
  EXPECT_EQ(frame_->GetDAQ()->close_pending.load(), 1);

  frame_->GetDAQ()->daq_status.store(DAQ_OFFLINE);
  {
    // The icon is given the frame's pointer, so the inner block ends its life before the loop
    // below deletes the frame.
    TheTaskBarIcon icon(frame_);
    wxCommandEvent tray_exit(wxEVT_MENU, kTaskBarExitId);
    // Sent to the icon itself, which is an event handler of its own and not a child window of the
    // frame.
    icon.ProcessEvent(tray_exit);
  }
  EXPECT_TRUE(RunEventLoopUntil([&] { return !alive; }, kordal::app::test_windows::kWindowGoneMs));
  // The window is gone, and TearDown() must not call Destroy() on it.
  frame_ = nullptr;
}

// ---- Menus opening ----------------------------------------------------------------------------

struct BuilderCall {
  std::string builder;
  // 0 without an active child, 1 for a diagram, 2 for a data list and 3 for a dyno window, as the
  // test below expects.
  int kind;
  // Title of the active child window, empty when there is none.
  wxString title;
};

TEST_F(EventTableTest, TheEditMenuIsBuiltForTheActiveWindowsKind) {
  Build();
  std::vector<BuilderCall> calls;
  frame_->Commands().SetMenuBuilderHookForTesting([&](const char* builder, int kind, const wxString& title) {
    calls.push_back({builder, kind, title});
  });
  wxMenu* edit = frame_->GetMenuBar()->GetMenu(1);
  // Sends one menu-open event for the Edit menu, as if the user had pulled it down. Earlier calls
  // are dropped first, so the size check after each use counts this opening alone. The event must
  // not be skipped, as the frame deals with its own menus itself.
  auto open = [&] {
    calls.clear();
    wxMenuEvent event(wxEVT_MENU_OPEN, 0, edit);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
    EXPECT_FALSE(event.GetSkipped());
  };
  open();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].builder, "CreateEditMenu");
  EXPECT_EQ(calls[0].kind, 0);
  EXPECT_TRUE(calls[0].title.empty());

  // Holds functions and not finished windows: each window is made in its own turn and becomes the
  // active one, so the kind changes from 1 to 2 to 3 while the older windows stay open.
  const struct {
    std::function<ChildFrame*()> make;
    int kind;
  } windows[] = {{[&] { return Diagram(); }, 1}, {[&] { return DataList(); }, 2}, {[&] { return Dyno(); }, 3}};
  for (const auto& w : windows) {
    ChildFrame* window = w.make();
    ASSERT_NE(window, nullptr);
    // Without this check a wrong kind could come from a failed activation instead of the menu
    // code.
    ASSERT_EQ(frame_->GetActiveChild(), window);
    open();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, w.kind);
    EXPECT_EQ(calls[0].title, window->GetTitle());
  }
}

TEST_F(EventTableTest, TheDiagramMenuWithoutAChildCallsOnlyTheViewBuilder) {
  Build();
  std::vector<std::string> calls;
  frame_->Commands().SetMenuBuilderHookForTesting([&](const char* builder, int, const wxString&) { calls.push_back(builder); });
  wxMenu* diagram = frame_->GetMenuBar()->GetMenu(2);
  wxMenuEvent event(wxEVT_MENU_OPEN, 0, diagram);
  frame_->ProcessWindowEvent(event);
  EXPECT_EQ(calls, std::vector<std::string>{"CreateViewMenu"});

  // Only the side effect counts: the new diagram is now the active child.
  Diagram();
  calls.clear();
  wxMenuEvent again(wxEVT_MENU_OPEN, 0, diagram);
  frame_->ProcessWindowEvent(again);
  // The comparison includes the order: the menu is built first and updated for the window
  // afterwards.
  EXPECT_EQ(calls, (std::vector<std::string>{"CreateViewMenu", "UpdateMenu"}));
}

TEST_F(EventTableTest, EachMenuOfTheBarHasItsBuilderAPopupNone) {
  Build();
  std::vector<std::string> calls;
  frame_->Commands().SetMenuBuilderHookForTesting([&](const char* builder, int, const wxString&) { calls.push_back(builder); });
  // Listed in the order of the menu bar, since the loop uses the same index for both. A menu added
  // or moved in the bar needs the same change here and in the loop's limit.
  const char* builders[] = {"CreateFileMenu",     "CreateEditMenu", "CreateViewMenu",   "CreateDataMenu",
                            "CreateAnalysisMenu", "CreateDAQMenu",  "CreateWindowMenu", "CreateHelpMenu"};
  // Runs before a child window exists. With a diagram active, the menu at index 2 would report a
  // second call, "UpdateMenu", and the comparison with a single name would fail.
  for (int i = 0; i < 8; ++i) {
    calls.clear();
    wxMenuEvent event(wxEVT_MENU_OPEN, 0, frame_->GetMenuBar()->GetMenu(i));
    frame_->ProcessWindowEvent(event);
    EXPECT_EQ(calls, std::vector<std::string>{builders[i]}) << i;
  }
  // A diagram's context menu is its own.
  ChildFrame* window = Diagram();
  // The loop leaves its last builder in the list, which would hide the empty result wanted here.
  calls.clear();
  // Belongs to no menu bar, so none of the builders may claim it, and the skipped event stays
  // available to other handlers.
  wxMenu context;
  context.Append(1305, "Rescale X-Axis");
  wxMenuEvent popup(wxEVT_MENU_OPEN, 0, &context);
  popup.SetEventObject(window->GetPlot());
  frame_->ProcessWindowEvent(popup);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(popup.GetSkipped());
}

// ---- Ribbon -----------------------------------------------------------------------------------

void Click(MainFrame* frame, int id) {
  // Imitates a ribbon button without pressing one. The frame handles the event before this
  // function returns, so callers can check the effect at once.
  wxRibbonButtonBarEvent click(wxEVT_RIBBONBUTTONBAR_CLICKED, id);
  click.SetEventObject(frame);
  frame->ProcessWindowEvent(click);
}

TEST_F(EventTableTest, RibbonSaveProjectWithoutANameOpensSaveAs) {
  Build(true);
  ASSERT_NE(frame_->Commands().GetRibbon(), nullptr);
  // A project that already had a path would not need to ask for one, and the dialog counts below
  // would mean nothing.
  ASSERT_TRUE(frame_->Projects().GetProjectPath().empty());
  Click(frame_, 107);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  // A copy, not a reference: the next click appends to the same vector, which may move its
  // elements.
  const FileDialogRequest save_as = ui_->dialogs[0];
  Click(frame_, 109);
  ASSERT_EQ(ui_->dialogs.size(), 2u);
  // Button 109 has to ask with the same title and save flag as button 107.
  EXPECT_EQ(ui_->dialogs[1].title, save_as.title);
  EXPECT_EQ(ui_->dialogs[1].save, save_as.save);
  // Open Project asks for a file of its own.
  Click(frame_, 103);
  ASSERT_EQ(ui_->dialogs.size(), 3u);
  EXPECT_NE(ui_->dialogs[2].title, save_as.title);
}

TEST_F(EventTableTest, RibbonXAxisLogTogglesADiagramAndLeavesADataListAlone) {
  Build(true);
  ChildFrame* window = Diagram();
  kordal::plot::wxCAPlot* plot = window->GetPlot();
  ASSERT_NE(plot, nullptr);
  // The starting state is read and not assumed, so the test holds whichever scale a default plot
  // begins with.
  const bool first = plot->IsXAxisLog();
  Click(frame_, 1316);
  EXPECT_NE(plot->IsXAxisLog(), first);
  Click(frame_, 1316);
  EXPECT_EQ(plot->IsXAxisLog(), first);

  ChildFrame* list = DataList();
  ASSERT_EQ(frame_->GetActiveChild(), list);
  Click(frame_, 1316);  // nothing to switch, and nothing breaks
  EXPECT_EQ(plot->IsXAxisLog(), first);
}

TEST_F(EventTableTest, RibbonDiagramCommandsNeedAPlotWindowOfTheCurrentTab) {
  Build(true);
  ChildFrame* window = Diagram();
  kordal::plot::wxCAPlot* plot = window->GetPlot();
  const bool first = plot->IsXAxisLog();
  // On another tab the window is not the tab's: the click is consumed without effect.
  window->SetTabNumber(1);
  // The window now has tab 1 while the current tab is still 0, so the active diagram must stay
  // unchanged.
  Click(frame_, 1316);
  EXPECT_EQ(plot->IsXAxisLog(), first);
  window->SetTabNumber(0);
  // The tab is right again, so the name alone is what rules the window out: it no longer begins
  // with "frame_" as a diagram's does.
  window->SetName("other_1");
  Click(frame_, 1316);
  EXPECT_EQ(plot->IsXAxisLog(), first);
}

TEST_F(EventTableTest, RibbonButtonsWithoutADispatchRowRunTheirMenuCommand) {
  Build(true);
  // A dyno window: its rows answer Print and Print Preview without a dialog.
  ASSERT_NE(Dyno(), nullptr);
  std::vector<int> reached;
  for (int id : {112, 113, 1220, 1225}) {
    // The active child's table or this window's sees a menu command of that id.
    auto* child = frame_->GetActiveChild();
    // Skip() lets the command travel on to its usual handler, so the spy only watches. It is a
    // named variable because Unbind() finds the binding by the same functor object that was given
    // to Bind().
    auto spy = [&reached](wxCommandEvent& event) {
      reached.push_back(event.GetId());
      event.Skip();
    };
    // Handlers added with Bind() are tried before the static event table of the same window, so
    // the spy sees the command even if the child answers it itself.
    child->Bind(wxEVT_MENU, spy, id);
    Click(frame_, id);
    child->Unbind(wxEVT_MENU, spy, id);
  }
  // Each id appears once and in click order, so a click neither gets lost nor runs its command
  // twice.
  EXPECT_EQ(reached, (std::vector<int>{112, 113, 1220, 1225}));
}

TEST_F(EventTableTest, RibbonPropertiesRunsTheOptionsDialog) {
  Build(true);
  AppOptions options;
  int shown = 0;
  // The function stands in for the dialog, so nothing modal opens. The options object is passed by
  // address and has to live until the click has been handled.
  frame_->Commands().SetPropertiesDialogForTesting(&options, [&](AppOptions*) {
    ++shown;
    return wxID_CANCEL;
  });
  Click(frame_, 115);
  EXPECT_EQ(shown, 1);
}

// ---- Tool states ------------------------------------------------------------------------------

TEST_F(EventTableTest, ToolStatesWithoutAChildDisableAndReleaseTheDiagramTools) {
  Build();
  wxToolBar* bar = frame_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  const int tools[] = {1198, 113, 112, 1316, 1317, 1313, 1314, 1311, 1218, 1209, 1305, 1308, 1306, 1309, 1307};
  for (int id : tools) {
    // Not each listed id has to be on the bar; those that are missing are passed over here and
    // below.
    if (!bar->FindById(id)) continue;
    // Every tool found is first put into the opposite of the expected state, so that a disabled
    // and released tool afterwards is the work of UpdateToolStates(). Only tools that can be
    // toggled are pressed.
    bar->EnableTool(id, true);
    if (bar->FindById(id)->CanBeToggled()) bar->ToggleTool(id, true);
  }
  frame_->Commands().UpdateToolStates();
  int present = 0;
  for (int id : tools) {
    wxToolBarToolBase* tool = bar->FindById(id);
    if (!tool) continue;
    ++present;
    EXPECT_FALSE(tool->IsEnabled()) << id;
    EXPECT_FALSE(tool->IsToggled()) << id;
  }
  // If none of the ids were on the bar, the loop would check nothing and still pass.
  EXPECT_GT(present, 0);
}

// The pixels of a bitmap, for telling two tool images apart.
std::string Pixels(const wxBitmap& bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk()) return {};
  // wxImage keeps three bytes per pixel, red, green and blue, and holds alpha separately, so a 16
  // by 16 image gives 768 bytes. Images that differ only in transparency would compare equal. The
  // explicit length matters because pixel data may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(image.GetData()),
                     static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3);
}

TEST_F(EventTableTest, LinkedXAxesFromTheToolBarTogglesTheFlagAndTheToolImage) {
  Build();
  wxToolBar* bar = frame_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->FindById(1220), nullptr);
  // The reference images are made at the size the tool really shows; at another size the scaled
  // pixels would differ even for the right image.
  const wxSize size = bar->FindById(1220)->GetNormalBitmap().GetSize();
  const std::string unlocked = Pixels(kordal::gui::BundleFromResources("ZOOM_LOCK").GetBitmap(size));
  const std::string locked = Pixels(kordal::gui::BundleFromResources("ZOOM_LOCKED").GetBitmap(size));
  // With two equal images the comparison in the loop could not tell the states apart.
  ASSERT_NE(unlocked, locked);
  ASSERT_FALSE(frame_->Windows().IsZoomLocked());
  // The first round switches the link on and the second switches it off again, starting from the
  // unlocked state asserted above.
  for (bool expected : {true, false}) {
    wxCommandEvent tool(wxEVT_MENU, 1220);
    tool.SetEventObject(bar);
    frame_->ProcessWindowEvent(tool);
    EXPECT_EQ(frame_->Windows().IsZoomLocked(), expected);
    EXPECT_EQ(Pixels(bar->FindById(1220)->GetNormalBitmap()), expected ? locked : unlocked) << expected;
  }
}

TEST_F(EventTableTest, LinkedXAxesFromTheRibbonTogglesTheFlag) {
  Build(true);
  ASSERT_NE(frame_->Commands().GetRibbon(), nullptr);
  Click(frame_, 1220);
  EXPECT_TRUE(frame_->Windows().IsZoomLocked());
  Click(frame_, 1220);
  EXPECT_FALSE(frame_->Windows().IsZoomLocked());
}

// The tool states belong to the tool bar: with the ribbon in its place the ribbon shows the
// same after as before.
TEST_F(EventTableTest, ToolStatesWithTheRibbonChangeNothing) {
  Build(true);
  ASSERT_EQ(frame_->GetToolBar(), nullptr);
  wxRibbonBar* ribbon = frame_->Commands().GetRibbon();
  ASSERT_NE(ribbon, nullptr);
  // Gives the ribbon time to finish its first painting, since a late repaint would look like a
  // change between the two captures.
  RunEventLoopFor(200);
  const wxRect area = ribbon->GetScreenRect();
  const wxImage before = kordal::test::CaptureScreen(area);
  ASSERT_TRUE(before.IsOk());
  frame_->Commands().UpdateToolStates();
  // Forces a fresh drawing, so that a state changed without a repaint would still become visible
  // in the second capture.
  ribbon->Refresh();
  ribbon->Update();
  RunEventLoopFor(200);
  const wxImage after = kordal::test::CaptureScreen(area);
  ASSERT_TRUE(after.IsOk());
  ASSERT_EQ(after.GetSize(), before.GetSize());
  // Both views below use this one length, which is valid for the second image only because the
  // sizes were asserted equal.
  const size_t bytes = static_cast<size_t>(before.GetWidth()) * before.GetHeight() * 3;
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(after.GetData()), bytes),
            std::string_view(reinterpret_cast<const char*>(before.GetData()), bytes));
}

// ---- New dyno windows -------------------------------------------------------------------------

TEST_F(EventTableTest, NewDynoWindowsShareTheWindowCounter) {
  Build();
  // Names are checked relative to this value, as the counter need not begin at zero. Starting from
  // 4, the windows become dyno_5, dyno_6, frame_7 and dyno_8: diagrams and dyno windows draw from
  // one sequence, so a number is not repeated across the two kinds.
  const uint32_t start = frame_->Windows().GetWindowNameCounter();
  ChildFrame* first = Dyno();
  ChildFrame* second = Dyno();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetName(), wxString::Format("dyno_%u", start + 1));
  EXPECT_EQ(second->GetName(), wxString::Format("dyno_%u", start + 2));
  EXPECT_EQ(second->GetViewKind(), 3);
  EXPECT_EQ(second->GetTitle(), "Dyno Interface");
  EXPECT_TRUE(second->IsShown());
  EXPECT_TRUE(frame_->Projects().IsModified());

  ChildFrame* diagram = Diagram();
  ChildFrame* third = Dyno();
  EXPECT_EQ(diagram->GetName(), wxString::Format("frame_%u", start + 3));
  EXPECT_EQ(third->GetName(), wxString::Format("dyno_%u", start + 4));
}

TEST_F(EventTableTest, NewDynoWindowGoesOnTheCurrentTab) {
  Build();
  // Chosen before the window is made, which takes over the tab that is current at that moment.
  frame_->Windows().SetTab(2);
  ChildFrame* window = Dyno();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTabNumber(), 2);
}

// ---- Properties -------------------------------------------------------------------------------

TEST_F(EventTableTest, PropertiesAsksTheRemoteUnitToReconnectOnlyWhenItsEndpointChanged) {
  Build();
  const struct {
    const char* name;
    int answer;
    const char* address;
    uint32_t port;
    // Value expected in update_remote_request afterwards: 1 when a reconnect is asked for, 0 when
    // it is not.
    uint8_t request;
  } cases[] = {
      {"unchanged", wxID_OK, "127.0.0.1", 22221, 0}, {"address", wxID_OK, "10.0.0.7", 22221, 1},
      {"address case", wxID_OK, "Remote", 22221, 1}, {"port", wxID_OK, "127.0.0.1", 22222, 1},
      {"cancelled", wxID_CANCEL, "10.0.0.7", 1, 0},
  };
  for (const auto& c : cases) {
    AppOptions options;
    // Only the case about letter case starts from "remote", which the dialog turns into "Remote".
    // That counts as a new address, so the comparison distinguishes upper and lower case.
    options.SetRemoteAddress(c.name == std::string("address case") ? "remote" : "127.0.0.1");
    options.remotePort = 22221;
    // An earlier case may have left the request at 1, which would make a later one seem to ask for
    // a reconnect.
    frame_->GetDAQ()->update_remote_request.store(0);
    // The edits are made even when the answer is Cancel. In the "cancelled" case address and port
    // both differ, and still no request may follow, so the answer counts as well as the values.
    frame_->Commands().SetPropertiesDialogForTesting(&options, [&](AppOptions* edited) {
      edited->SetRemoteAddress(c.address);
      edited->remotePort = c.port;
      return c.answer;
    });
    wxCommandEvent command(wxEVT_MENU, 115);
    frame_->ProcessWindowEvent(command);
    EXPECT_EQ(frame_->GetDAQ()->update_remote_request.load(), c.request) << c.name;
  }
}

// ---- Window menu ------------------------------------------------------------------------------

TEST_F(EventTableTest, WindowEntriesCountPlotWindowsOnATabAndStopAtTheLast) {
  Build();
  ChildFrame* first = Dyno();
  ChildFrame* pageless = Dyno();
  // Lies between the two listed windows in creation order, so counting it by mistake would shift
  // the second entry.
  pageless->SetTabNumber(-1);  // on no tab: not listed
  frame_->Windows().SetTab(1);
  ChildFrame* second = Dyno();
  frame_->Windows().SetTab(0);
  // Starts on the first window and its tab, so that the switch made by the next command can be
  // seen.
  first->Activate();
  RunEventLoopFor(30);

  // Entries count from 826, so 827 is index 1. The window without a tab is passed over, which
  // makes index 1 the third window created, and choosing it also brings its tab 1 to the front.
  wxCommandEvent entry1(wxEVT_MENU, 827);
  frame_->ProcessWindowEvent(entry1);
  RunEventLoopFor(30);
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 1);
  EXPECT_EQ(frame_->GetActiveChild(), second);

  wxCommandEvent entry0(wxEVT_MENU, 826);
  frame_->ProcessWindowEvent(entry0);
  RunEventLoopFor(30);
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 0);
  EXPECT_EQ(frame_->GetActiveChild(), first);

  // Past the two listed windows, and the block's last entry: nothing changes.
  for (int id : {828, 925}) {
    // 828 is index 2 and 925 is index 99, while only the indexes 0 and 1 have a window; both the
    // tab and the active child have to stay as they were.
    wxCommandEvent beyond(wxEVT_MENU, id);
    frame_->ProcessWindowEvent(beyond);
    RunEventLoopFor(30);
    EXPECT_EQ(frame_->Windows().GetCurrentTab(), 0) << id;
    EXPECT_EQ(frame_->GetActiveChild(), first) << id;
  }
}

}  // namespace
