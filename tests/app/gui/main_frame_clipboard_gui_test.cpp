// The main window's clipboard, page set-up, data-dialog and window commands on a real window
// under Xvfb with GTK's own clipboard: Copy Diagram and the copy of the active window's name,
// Paste Diagram onto the current tab (and what it refuses), the page set-up dialog's OK and
// Cancel with the print data that printouts use and the "PrinterSetup/" values the window
// keeps, Correct TDC and Configure Data through fake dialogs, Close All and the clear of every
// diagram.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/clipbrd.h>
#include <wx/cmndata.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <type_traits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "app/mdi/child_frame.h"
#include "app/commands/config_commands.h"
#include "app/main_frame.h"
#include "app/shared/startup_settings.h"
#include "child_window_fixture.h"
#include "diagram/plot_list.h"
#include "dialogs/configure_data_dlg.h"
#include "dialogs/correct_tdc_dlg.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "plot/default_plot.h"
#include "plot/plot_export.h"
#include "plot/plot_window.h"
#include "support/log_capture.h"

namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using namespace kordal::app;

// Answers every dialog with Cancel; the Correct TDC dialog and Configure Data as the test says.
class FakeDialogs : public ConfigDialogRunner {
 public:
  class CorrectTDCStandIn : public CorrectTDCDialog {
   public:
    explicit CorrectTDCStandIn(FakeDialogs& dialogs) : dialogs_(dialogs) {}
    // Runs no event loop of its own: the test's callback takes the place of the time the dialog is
    // on screen. The answer is read after the callback, so a callback may still change it.
    int ShowModal() override {
      if (dialogs_.whileShown) dialogs_.whileShown(this);
      return dialogs_.answer;
    }
    void Close() override { ++dialogs_.closes; }
    // Comes from the test and not from a clock, so the age that the refresh compares with the
    // display interval is exact.
    double GetMsSinceRefresh() const override { return dialogs_.msSinceRefresh; }
    void RefreshPlots() override { ++dialogs_.plotRefreshes; }

   private:
    FakeDialogs& dialogs_;
  };

  int AdvancedConfig(DAQStructure*) override { return kDialogCancel; }
  int ConfigureChannels(DAQStructure*) override { return kDialogCancel; }
  int ConfigureRealtime(DAQStructure*) override { return kDialogCancel; }
  int ConfigureAnalysis(AnalysisSettings*, FileData*) override { return kDialogCancel; }
  int ConfigureCAN(DAQStructure*) override { return kDialogCancel; }
  int ConfigureFiles(DAQStructure*) override { return kDialogCancel; }
  int EditEngine(DataSource*) override { return kDialogCancel; }
  std::unique_ptr<LiveModalDialog> TDCDetermination(DAQStructure*) override { return nullptr; }
  int SyncCheck(DAQStructure*) override { return kDialogCancel; }
  void ExportCANDatabase(DAQStructure*) override {}
  bool ConfigureDAQ(DAQStructure*) override { return false; }
  int ConfigureSimulator(DAQStructure*) override { return kDialogCancel; }
  int ConfigureLSLog(DAQStructure*) override { return kDialogCancel; }
  std::unique_ptr<CorrectTDCDialog> CorrectTDC(DataSource* sources, DAQStructure*) override {
    tdcSources = sources;
    return std::make_unique<CorrectTDCStandIn>(*this);
  }
  // Notes the data set before answering, so a cancelled call is recorded too. A command that never
  // gets as far as a dialog leaves no entry.
  int ConfigureData(DataSource* sources, int32_t data_set) override {
    dataSets.push_back(data_set);
    dataSources = sources;
    return answer;
  }

  // Shared by Correct TDC and Configure Data. It starts as Cancel, so a test that wants diagrams
  // cleared has to ask for OK.
  int answer = kDialogCancel;
  std::function<void(CorrectTDCDialog*)> whileShown;
  double msSinceRefresh = 0.0;
  // Both run on from one dialog to the next; a test that counts per dialog resets them itself.
  int closes = 0, plotRefreshes = 0;
  DataSource* tdcSources = nullptr;
  DataSource* dataSources = nullptr;
  std::vector<int32_t> dataSets;
};

// Gives each test a real main window with menus, a live source to plot and helpers that let the
// event loop settle after each action. The clipboard is the display's own, so its content is
// shared by the tests and has to be cleared between them.
class MainFrameClipboard : public kordal::test::MainFrameTest {
 protected:
  MainFrameClipboard() : MainFrameTest("kordal_clipboard") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    Initialise_Analysis_Types();
    MakeFrameWithMenus(std::nullopt, wxSize(1200, 700), 100);
  }
  // Clipboard content would outlast the test and could be pasted by the next one, so it goes
  // before the window does. If the clipboard cannot be opened, the clearing is skipped and the
  // rest of the tear-down still runs.
  void TearDown() override {
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Clear();
      wxTheClipboard->Close();
    }
    MainFrameTest::TearDown();
  }

  // Sends the menu event straight to the window. The handler runs inside this call, so a command
  // that shows a modal dialog returns only when the dialog has ended; the 30 ms afterwards let
  // queued events run.
  void Command(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame_);
    frame_->ProcessWindowEvent(command);
    RunEventLoopFor(30);
  }
  // Builds a default plot list on the live source, opens a window with it and activates that
  // window, since the copy commands act on the active one. The list is freed here, so callers have
  // nothing to release. The result can be null, which callers check before using it.
  ChildFrame* Diagram() {
    PlotData* plots = CreateDefaultPlot(&live_.source, 0, false, false);
    auto* window = static_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
    FreePlotList(&plots);
    if (window) window->Activate();
    RunEventLoopFor(30);
    return window;
  }
  // The plot windows that are not on their way out, in creation order.
  std::vector<ChildFrame*> Windows() const {
    std::vector<ChildFrame*> windows;
    // A closed wxWidgets frame is deleted later, from the event loop, and can still be among the
    // children until then. Leaving out frames being deleted keeps the counts right straight after
    // a close.
    for (MdiChildFrame* child : frame_->GetChildFrames())
      if (auto* frame = dynamic_cast<ChildFrame*>(child); frame && !frame->IsBeingDeleted()) windows.push_back(frame);
    return windows;
  }
  // The clipboard takes ownership of the object given to SetData, so callers pass a new one and
  // never delete it. A failed ASSERT here leaves only this helper; the calling test goes on.
  void PutOnClipboard(wxDataObject* object) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(object);
    wxTheClipboard->Close();
  }
  // Close(true) cannot be vetoed, but the window is destroyed only later, from the event loop. The
  // weak reference turns null at that moment, which is what the wait looks for; the raw pointer
  // must not be used afterwards.
  void CloseAndWait(ChildFrame* window) {
    wxWeakRef<ChildFrame> gone(window);
    window->Close(true);
    ASSERT_TRUE(RunEventLoopUntil([&] { return !gone; }, test_windows::kWindowGoneMs));
  }

  // The plots are made from the address of its source, so it is a member and not a local of
  // Diagram(): it stays alive through TearDown(), while windows may still be open.
  test_windows::LiveSource live_;
};

// ---- Copy and paste ---------------------------------------------------------------------------

TEST_F(MainFrameClipboard, PasteOfAClosedWindowMakesNothing) {
  ChildFrame* source = Diagram();
  ASSERT_NE(source, nullptr);
  Command(1201);
  EXPECT_EQ(ReadDiagramReference(), source->GetName());
  // The clipboard gives back a name, so once the window is gone there is nothing for that name to
  // find.
  CloseAndWait(source);
  // Making a diagram may mark the project as well. Clearing the mark just before the paste means
  // the last check sees the effect of the paste alone.
  frame_->Projects().ClearModified();
  Command(1203);
  EXPECT_TRUE(Windows().empty());
  EXPECT_FALSE(frame_->Projects().IsModified());
}

TEST_F(MainFrameClipboard, PasteMakesTheCopyOnTheCurrentTabOncePerPaste) {
  frame_->Projects().InsertPage(-1);
  frame_->Projects().InsertPage(-1);
  frame_->Windows().SetTab(0);
  ChildFrame* source = Diagram();
  ASSERT_NE(source, nullptr);
  Command(1201);
  // Changing tabs between copy and paste tells the two possible targets apart: a copy on tab 1
  // follows the current tab, one on tab 0 would follow its source.
  frame_->Windows().SetTab(1);
  frame_->Projects().ClearModified();
  Command(1203);
  // The first paste leaves the clipboard as it was, so the second works too: one source and two
  // copies make the three windows expected below.
  Command(1203);
  const std::vector<ChildFrame*> windows = Windows();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(source->GetTabNumber(), 0);
  for (ChildFrame* copy : windows) {
    if (copy == source) continue;
    EXPECT_EQ(copy->GetTabNumber(), 1);
    EXPECT_EQ(copy->GetTitle(), source->GetTitle() + " - Copy");
    // A paste finds its window by name, so a copy that shared the source's name would make later
    // references ambiguous.
    EXPECT_NE(copy->GetName(), source->GetName());
    EXPECT_NE(copy->GetPlot(), nullptr);
  }
  EXPECT_TRUE(frame_->Projects().IsModified());
}

TEST_F(MainFrameClipboard, OnlyThisProgramsCopyPastes) {
  ChildFrame* source = Diagram();
  ASSERT_NE(source, nullptr);
  const wxString name = source->GetName();
  // Appending a digit can never give this process's own id: 1234 becomes 12340. No second process
  // is needed for this case.
  const std::string other_process = std::to_string(::getpid()) + "0";
  const struct {
    const char* what;
    // A function and not an object, because the clipboard takes over what it is given: each case
    // builds its content just before it is put there.
    std::function<wxDataObject*()> content;
  } refused[] = {
      {"plain text equal to the window's name", [&] { return new wxTextDataObject(name); }},
      {"the name without a process id", [&] { return new kordal::plot::wxCAPlotObject(name); }},
      {"another running program's copy",
       [&] {
         // Carries a valid window name together with a process id, so the refusal has to come from
         // the id being a different one.
         auto* both = new wxDataObjectComposite;
         both->Add(new kordal::plot::wxCAPlotObject(name), true);
         auto* id = new wxCustomDataObject(wxDataFormat(kordal::plot::kDiagramProcessFormat));
         // The length leaves out the terminating null, so the clipboard holds just the digits.
         id->SetData(other_process.size(), other_process.data());
         both->Add(id);
         return both;
       }},
  };
  for (const auto& c : refused) {
    PutOnClipboard(c.content());
    frame_->Projects().ClearModified();
    Command(1203);
    // The one window is the source itself; a wrongly accepted paste would make it two.
    EXPECT_EQ(Windows().size(), 1u) << c.what;
    EXPECT_FALSE(frame_->Projects().IsModified()) << c.what;
  }
}

// A second running program: this test program again, which copies a window name to the
// clipboard as the program's Copy Diagram does and holds it there until the test is done.
class SecondProgram {
 public:
  // Starts the same executable with a filter that selects the one test below. The two processes
  // signal each other through files in the folder: the child creates second_ready, this side
  // creates second_done.
  SecondProgram(const std::filesystem::path& folder, const wxString& window_name)
      : ready_(folder / "second_ready"), done_(folder / "second_done") {
    // All the strings are added before any pointer to them is taken, because a growing vector
    // moves its strings and would leave earlier pointers dangling.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.push_back("KORDAL_SECOND_PROGRAM=" + folder.string());
    environment.push_back("KORDAL_SECOND_PROGRAM_COPIES=" + window_name.utf8_string());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    // posix_spawn takes no count: a null pointer ends the environment, and the argument list below
    // likewise.
    envp.push_back(nullptr);
    // On Linux this link names the running executable, so the start does not depend on the working
    // directory or on how the test was called.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // The child's test has the DISABLED_ prefix, so that an ordinary run skips it; without this
    // flag the filter alone would run nothing.
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=SecondRunningProgram.DISABLED_HoldsACopiedWindowName";
    char* argv[] = {exe.data(), disabled.data(), filter.data(), nullptr};
    // posix_spawn returns 0 on success. The process id is meaningful only then, so the wait and
    // the destructor both check started_ first.
    started_ = posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
  }
  // The file has to come before the wait: it is what ends the child's event loop, and without it
  // waitpid would block until the child's own 30 second limit. Waiting also collects the child, so
  // no zombie process is left.
  ~SecondProgram() {
    if (!started_) return;
    std::ofstream(done_).put('\n');
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // A copy would signal and wait for the same child a second time.
  SecondProgram(const SecondProgram&) = delete;
  SecondProgram& operator=(const SecondProgram&) = delete;

  // True once the second program holds the clipboard.
  bool WaitUntilCopied() {
    // A child that failed to start gives false at once instead of using up the 20 seconds. This
    // program's events keep running during the wait.
    return started_ && RunEventLoopUntil([this] { return std::filesystem::exists(ready_); }, 20000);
  }

 private:
  std::filesystem::path ready_, done_;
  pid_t pid_ = 0;
  bool started_ = false;
};

// The second program's side; it runs only when SecondProgram starts it.
TEST(SecondRunningProgram, DISABLED_HoldsACopiedWindowName) {
  const char* folder = std::getenv("KORDAL_SECOND_PROGRAM");
  const char* name = std::getenv("KORDAL_SECOND_PROGRAM_COPIES");
  ASSERT_TRUE(folder && name) << "started by SecondProgram, which names the folder and the window";
  ASSERT_TRUE(CopyDiagramReference(wxString::FromUTF8(name)));
  // Written only after the copy has succeeded, since the other side takes the file's existence as
  // proof that the clipboard is held.
  std::ofstream(std::filesystem::path(folder) / "second_ready").put('\n');
  // The clipboard's owner answers the other program's requests from its event loop.
  RunEventLoopUntil([&] { return std::filesystem::exists(std::filesystem::path(folder) / "second_done"); }, 30000);
}

TEST_F(MainFrameClipboard, ASecondRunningProgramsCopyPastesNothingHere) {
  ChildFrame* source = Diagram();
  ASSERT_NE(source, nullptr);
  {
    // The block ends the second program before this one copies again. A window of the copied name
    // is open here, so a check of the name alone would wrongly paste it.
    SecondProgram second(home_, source->GetName());
    ASSERT_TRUE(second.WaitUntilCopied());
    // The clipboard holds the other program's copy of a window of the same name.
    ASSERT_TRUE(ClipboardHoldsDiagram());
    frame_->Projects().ClearModified();
    Command(1203);
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_FALSE(frame_->Projects().IsModified());
  }
  // This program's own copy still pastes.
  Command(1201);
  Command(1203);
  EXPECT_EQ(Windows().size(), 2u);
}

TEST_F(MainFrameClipboard, AClipboardHeldOpenIsLeftAlone) {
  ChildFrame* source = Diagram();
  ASSERT_NE(source, nullptr);
  Command(1201);
  // Holding the clipboard open here keeps the commands from opening it, so both the paste and the
  // copy have to give up without a change.
  ASSERT_TRUE(wxTheClipboard->Open());
  Command(1203);
  Command(1196);
  wxTheClipboard->Close();
  EXPECT_EQ(Windows().size(), 1u);
  // The reference copied before the clipboard was held is still there, so one more paste makes the
  // second window.
  Command(1203);
  EXPECT_EQ(Windows().size(), 2u);
}

TEST_F(MainFrameClipboard, CopyOfTheActiveWindowsNamePastesThatWindow) {
  Diagram();
  // The second diagram is the active one; the first is there so that taking just any window's name
  // would show.
  ChildFrame* active = Diagram();
  ASSERT_NE(active, nullptr);
  ASSERT_EQ(frame_->GetActiveChild(), active);
  // Replaces whatever was there, so the name read back below can only come from the command.
  PutOnClipboard(new wxTextDataObject("untouched"));
  Command(1196);
  EXPECT_EQ(ReadDiagramReference(), active->GetName());
  Command(1203);
  const std::vector<ChildFrame*> windows = Windows();
  ASSERT_EQ(windows.size(), 3u);
  // The list is in creation order, so its last entry is the pasted window.
  EXPECT_EQ(windows.back()->GetTitle(), active->GetTitle() + " - Copy");
}

TEST_F(MainFrameClipboard, CopyWithoutAnActiveWindowLeavesTheClipboard) {
  PutOnClipboard(new wxTextDataObject("untouched"));
  for (int id : {1196, 1201}) {
    Command(id);
    // Data can be read only between Open and Close, and the clipboard must be closed again before
    // the next command needs it.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text)) << id;
    wxTheClipboard->Close();
    EXPECT_EQ(text.GetText(), "untouched") << id;
  }
}

// ---- Page set-up ------------------------------------------------------------------------------

struct PageChoice {
  wxPaperSize paper;
  wxPrintOrientation orientation;
  wxPoint topLeft, bottomRight;
};

// A page set-up dialog that picks `choice`, answering OK or Cancel; records the paper it opened on.
kordal::app::MainCommands::PageSetupDialog ChoosingDialog(const PageChoice& choice, bool ok, std::vector<wxPaperSize>* opened) {
  // Captures by value, because the choice is often a temporary that is gone before the dialog is
  // asked for. Only the pointer to the record is copied, so that vector must outlive the installed
  // dialog.
  return [=](wxWindow*, wxPageSetupDialogData& data) {
    // Read before the choice overwrites it, so the entry is the paper the program offered.
    opened->push_back(data.GetPrintData().GetPaperId());
    data.GetPrintData().SetPaperId(choice.paper);
    data.GetPrintData().SetOrientation(choice.orientation);
    data.SetMarginTopLeft(choice.topLeft);
    data.SetMarginBottomRight(choice.bottomRight);
    // The data is already changed when this says Cancel, so the caller must not let the changes
    // through on false.
    return ok;
  };
}

TEST_F(MainFrameClipboard, CancelledPageSetupKeepsWhatThePrintoutUses) {
  // A reference and not a copy, so the checks after the command see the current values.
  const wxPrintData& printout = kordal::plot::GetExportEnvironment().PrintData();
  ASSERT_EQ(printout.GetPaperId(), wxPAPER_A4);  // the stored defaults of a fresh start
  ASSERT_EQ(printout.GetOrientation(), wxLANDSCAPE);
  std::vector<wxPaperSize> opened;
  frame_->Commands().SetPageSetupDialog(ChoosingDialog({wxPAPER_A3, wxPORTRAIT, {20, 25}, {30, 35}}, false, &opened));
  Command(111);
  EXPECT_EQ(opened, std::vector<wxPaperSize>{wxPAPER_A4});
  EXPECT_EQ(printout.GetPaperId(), wxPAPER_A4);
  EXPECT_EQ(printout.GetOrientation(), wxLANDSCAPE);
  EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetPrintData().GetPaperId(), wxPAPER_A4);
  EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetMarginTopLeft(), wxPoint(10, 10));
  EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetMarginBottomRight(), wxPoint(10, 10));
}

TEST_F(MainFrameClipboard, PageSetupOKSetsBothRecordsAndTheWindowKeepsThem) {
  std::vector<wxPaperSize> opened;
  frame_->Commands().SetPageSetupDialog(ChoosingDialog({wxPAPER_A3, wxPORTRAIT, {20, 25}, {30, 35}}, true, &opened));
  Command(111);
  const wxPrintData& printout = kordal::plot::GetExportEnvironment().PrintData();
  EXPECT_EQ(printout.GetPaperId(), wxPAPER_A3);
  EXPECT_EQ(printout.GetOrientation(), wxPORTRAIT);
  EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetPrintData().GetPaperId(), wxPAPER_A3);
  EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetMarginTopLeft(), wxPoint(20, 25));
  EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetMarginBottomRight(), wxPoint(30, 35));
  // The next dialog opens on the paper chosen.
  frame_->Commands().SetPageSetupDialog(ChoosingDialog({wxPAPER_A3, wxPORTRAIT, {20, 25}, {30, 35}}, false, &opened));
  Command(111);
  EXPECT_EQ(opened, (std::vector<wxPaperSize>{wxPAPER_A4, wxPAPER_A3}));

  wxWeakRef<MainFrame> gone(frame_);
  frame_->Destroy();
  // Destroy only starts the removal, and the pointer must not be used again. The wait below lasts
  // until the window is really gone, so that its settings have been written before they are read.
  frame_ = nullptr;
  ASSERT_TRUE(RunEventLoopUntil([&] { return !gone; }, test_windows::kWindowGoneMs));
  {
    // The file as written: no holder of the registry is left to share its view.
    auto stored = OpenRegistry();
    // No real setting is -1 here, so a missing key fails the comparison instead of passing as a
    // default.
    EXPECT_EQ(stored->Read("PrinterSetup/PaperId", -1L), static_cast<long>(wxPAPER_A3));
    EXPECT_EQ(stored->Read("PrinterSetup/Orientation", -1L), static_cast<long>(wxPORTRAIT));
    EXPECT_EQ(stored->Read("PrinterSetup/MarginTopLeft", wxString()), "20 25");
    EXPECT_EQ(stored->Read("PrinterSetup/MarginBottomRight", wxString()), "30 35");
  }
  // The next start prints with them.
  MakeFrame(wxSize(800, 600));
  EXPECT_EQ(kordal::plot::GetExportEnvironment().PrintData().GetPaperId(), wxPAPER_A3);
  EXPECT_EQ(kordal::plot::GetExportEnvironment().PrintData().GetOrientation(), wxPORTRAIT);
  EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetMarginBottomRight(), wxPoint(30, 35));
}

// Answers GTK's page set-up dialog with `response` once it is up; a dialog of the widget
// library's own (where GTK's printing is missing) is cancelled instead, and counts as not seen.
struct DialogAnswer {
  // The timer keeps a pointer to this record, so it must stay alive until the callback has removed
  // itself.
  int response;
  bool gtkDialogSeen = false;
  int polls = 0;
};

// Called every 100 ms from inside the modal loop until it has ended a dialog. Returning
// G_SOURCE_CONTINUE keeps the timer for another look, G_SOURCE_REMOVE stops it.
gboolean AnswerPageSetup(gpointer data) {
  auto* answer = static_cast<DialogAnswer*>(data);
  ++answer->polls;
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* window = windows; window; window = window->next)
    if (std::string(G_OBJECT_TYPE_NAME(window->data)) == "GtkPageSetupUnixDialog" &&
        gtk_widget_get_visible(GTK_WIDGET(window->data)))
      dialog = GTK_WIDGET(window->data);
  // The list belongs to the caller but the windows in it do not, so freeing it leaves the dialog
  // found above valid.
  g_list_free(windows);
  if (dialog) {
    answer->gtkDialogSeen = true;
    gtk_dialog_response(GTK_DIALOG(dialog), answer->response);
    return G_SOURCE_REMOVE;
  }
  // Without this way out, a dialog of another kind would stay open and the command would never
  // return.
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* other = dynamic_cast<wxDialog*>(window); other && other->IsModal()) {
      other->EndModal(wxID_CANCEL);
      return G_SOURCE_REMOVE;
    }
  return G_SOURCE_CONTINUE;
}

TEST_F(MainFrameClipboard, ProgramsPageSetupDialogIsGTKs) {
  const wxPrintData& printout = kordal::plot::GetExportEnvironment().PrintData();
  // Cancel comes first, while the defaults still apply. After OK the paper is what GTK reports, so
  // exact values are checked for Cancel alone.
  for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK}) {
    DialogAnswer answer{response};
    // Has to be set before the command, which blocks in the dialog: only a timer that is already
    // running can answer it.
    g_timeout_add(100, AnswerPageSetup, &answer);
    Command(111);
    EXPECT_TRUE(answer.gtkDialogSeen) << response;
    // Whatever GTK answers, the printouts and the window's page set-up agree on the paper.
    EXPECT_EQ(printout.GetPaperId(), frame_->Commands().GetPageSetupData()->GetPrintData().GetPaperId()) << response;
    // GTK's dialog offers no margins: the stored ones pass through it.
    EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetMarginTopLeft(), wxPoint(10, 10)) << response;
    EXPECT_EQ(frame_->Commands().GetPageSetupData()->GetMarginBottomRight(), wxPoint(10, 10)) << response;
    if (response == GTK_RESPONSE_CANCEL) {
      EXPECT_EQ(printout.GetPaperId(), wxPAPER_A4);
      EXPECT_EQ(printout.GetOrientation(), wxLANDSCAPE);
    }
  }
}

// ---- Correct TDC, Configure Data, Close All, clear ---------------------------------------------

class DataCommands : public MainFrameClipboard {
 protected:
  // A data file's source: the source list tells it apart from the acquisition's own.
  void AddDataSet() { frame_->Projects().CreateDAQDataSource()->acquisition = false; }
  void SetUp() override {
    MainFrameClipboard::SetUp();
    auto dialogs = std::make_unique<FakeDialogs>();
    // The commands take ownership of the fakes in the next step; this plain pointer stays usable
    // only until another runner is set.
    dialogs_ = dialogs.get();
    frame_->Commands().SetConfigDialogs(std::move(dialogs));
    daq_ = frame_->GetDAQ();
    daq_->daq_source = frame_->Projects().CreateDAQDataSource();
  }
  // A diagram left without plots: the next clear of every diagram closes it.
  wxWeakRef<ChildFrame> EmptiedDiagram() {
    ChildFrame* window = Diagram();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to return
    // one.
    EXPECT_NE(window, nullptr);
    // The exchange hands the window's old list to the caller, who then has to free it.
    PlotData* old = window->GetPlot()->State().ExchangePlotList(nullptr);
    FreePlotList(&old);
    return wxWeakRef<ChildFrame>(window);
  }

  FakeDialogs* dialogs_ = nullptr;
  DAQStructure* daq_ = nullptr;
};

TEST_F(DataCommands, CorrectTDCIsRefreshedWhileShownAndClearsOnlyOnOK) {
  // The threshold for the two ages below: 40 ms is under 100 and is left alone, 250 ms is over it
  // and brings a refresh.
  daq_->display_interval.store(100);
  for (int answer : {kDialogCancel, kDialogOk}) {
    wxWeakRef<ChildFrame> emptied = EmptiedDiagram();
    dialogs_->answer = answer;
    dialogs_->plotRefreshes = 0;
    CorrectTDCDialog* reference = nullptr;
    dialogs_->whileShown = [&](CorrectTDCDialog* shown) {
      reference = frame_->Windows().GetCorrectTDCDialog();
      EXPECT_EQ(reference, shown);
      dialogs_->msSinceRefresh = 40.0;  // younger than the display interval: left alone
      frame_->Windows().RefreshDiagrams(false);
      EXPECT_EQ(dialogs_->plotRefreshes, 0);
      dialogs_->msSinceRefresh = 250.0;
      frame_->Windows().RefreshDiagrams(false);
      EXPECT_GE(dialogs_->plotRefreshes, 1);
    };
    Command(1224);
    EXPECT_NE(reference, nullptr);
    // The window has to drop its reference when the dialog ends, or the next refresh would call a
    // destroyed object.
    EXPECT_EQ(frame_->Windows().GetCorrectTDCDialog(), nullptr);
    EXPECT_EQ(dialogs_->tdcSources, frame_->Projects().GetDataSources());
    RunEventLoopFor(100);
    // Only OK clears the diagrams, which closes the one without plots.
    EXPECT_EQ(!emptied, answer == kDialogOk) << answer;
    // The round answered with Cancel leaves its diagram open; closing it here keeps it out of the
    // OK round.
    if (emptied) CloseAndWait(emptied.get());
  }
  // One close for each of the two rounds, so the command closes the dialog after Cancel and after
  // OK alike.
  EXPECT_EQ(dialogs_->closes, 2);
  // No tick reaches a dialog that is gone.
  const int refreshes = dialogs_->plotRefreshes;
  frame_->Windows().RefreshDiagrams(true);
  EXPECT_EQ(dialogs_->plotRefreshes, refreshes);
}

TEST_F(DataCommands, ConfigureDataOpensOnTheCommandsDataSet) {
  // The three data sets have indexes 0 to 2. Command 221 stands for index 0, so 223 opens index 2,
  // and 224 would be index 3 and records nothing; 1225 opens index 0.
  for (int i = 0; i < 3; ++i) AddDataSet();
  wxWeakRef<ChildFrame> emptied = EmptiedDiagram();
  Command(1225);
  Command(223);
  Command(224);  // a fourth data set does not exist
  EXPECT_EQ(dialogs_->dataSets, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(dialogs_->dataSources, frame_->Projects().GetDataSources());
  RunEventLoopFor(50);
  EXPECT_TRUE(emptied);  // cancelled: nothing cleared
  dialogs_->answer = kDialogOk;
  Command(221);
  // Taking the last entry of an empty vector is undefined, so the test has to stop here if nothing
  // was recorded.
  ASSERT_FALSE(dialogs_->dataSets.empty());
  EXPECT_EQ(dialogs_->dataSets.back(), 0);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !emptied; }, test_windows::kWindowGoneMs));
}

TEST_F(DataCommands, ProgramsDataDialogsEndOnACloseRequest) {
  // Without a runner the commands show the program's own dialogs. The fakes are given up here, so
  // dialogs_ must not be used in the rest of this test.
  frame_->Commands().SetConfigDialogs(nullptr);
  AddDataSet();
  wxWeakRef<ChildFrame> emptied = EmptiedDiagram();
  LogCapture log;
  // Correct TDC and Configure Data are the program's own dialogs: a close request ends each
  // without a change.
  auto close_when_shown = [](bool* shown, auto* kind) {
    // Queued before the command, as the command blocks in the modal loop, which then runs this.
    // The null pointer passed as kind only carries the dialog's type and is never followed.
    wxTheApp->CallAfter([shown, kind] {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<std::remove_pointer_t<decltype(kind)>*>(window); dialog && dialog->IsModal()) {
          *shown = true;
          dialog->Close();
        }
    });
  };
  bool correct_shown = false, data_shown = false;
  close_when_shown(&correct_shown, static_cast<CorrectTDC*>(nullptr));
  Command(1224);
  close_when_shown(&data_shown, static_cast<ConfigureDataDlg*>(nullptr));
  Command(1225);
  EXPECT_TRUE(correct_shown);
  EXPECT_TRUE(data_shown);
  EXPECT_EQ(log.LevelOf("The Configure Data dialog is not part of this build"), 0);
  EXPECT_EQ(frame_->Windows().GetCorrectTDCDialog(), nullptr);
  RunEventLoopFor(50);
  EXPECT_TRUE(emptied);
}

TEST_F(DataCommands, ClearOfEveryDiagramClearsAndRefreshes) {
  ChildFrame* kept = Diagram();
  wxWeakRef<ChildFrame> emptied = EmptiedDiagram();
  Command(1215);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !emptied; }, test_windows::kWindowGoneMs));
  EXPECT_EQ(Windows(), std::vector<ChildFrame*>{kept});
  // A clear must not leave the render timer paused; a window without a timer counts as not paused.
  EXPECT_EQ(frame_->Windows().GetRenderTimer() ? frame_->Windows().GetRenderTimer()->pauseCounter : 0u, 0u);
}

TEST_F(DataCommands, CloseAllClosesTheCurrentTabsWindowsOnly) {
  frame_->Projects().InsertPage(-1);
  frame_->Projects().InsertPage(-1);
  frame_->Windows().SetTab(0);
  ChildFrame* first = Diagram();
  ChildFrame* second = Diagram();
  frame_->Windows().SetTab(1);
  // Held weakly, so that if Close All wrongly took this window too, the check would fail instead
  // of following a dangling pointer.
  wxWeakRef<ChildFrame> other_tab(Diagram());
  frame_->Windows().SetTab(0);
  frame_->Projects().ClearModified();
  Command(1210);
  ASSERT_TRUE(RunEventLoopUntil([&] { return Windows().size() == 1; }, test_windows::kWindowGoneMs));
  EXPECT_TRUE(other_tab);
  EXPECT_EQ(Windows(), std::vector<ChildFrame*>{other_tab.get()});
  // Both windows are gone by now. Only the pointer values are compared, to show that the two
  // diagrams had been made.
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_TRUE(frame_->Projects().IsModified());
}

}  // namespace
