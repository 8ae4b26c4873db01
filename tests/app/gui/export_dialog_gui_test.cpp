// The export file dialog's check boxes on GTK's own file chooser under Xvfb: the hook is taken
// by the toolkit, its four boxes show under the type list (a screenshot with
// KORDAL_SCREENSHOT_DIR), a type change sets the boxes and the name's extension, a repeated
// update of one type changes nothing, and the program's file dialog hands the boxes' state
// back after OK.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "app/projects/export_dialog_hook.h"
#include "app/projects/project_commands.h"
#include "gui_support.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using namespace kordal::app;

constexpr const char* kWildcard =
    "AVL I-File (*.*)|*.*|ASCII CSV (*.csv;*.txt)|*.csv;*.txt|MATLAB 6.0 (*.mat)|*.mat|ATIMAT (*.mat)|*.mat";

auto Boxes(const ExportOptions& o) {
  return std::tuple(o.rawData, o.cycleAnalysis, o.crankAngleAnalysis, o.statistics, o.statisticsEnabled);
}

GtkWidget* ShownFileChooser() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_FILE_CHOOSER(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
  g_list_free(windows);
  return found;
}

// Once the program's file dialog shows, picks its type `type` and accepts it as the user would.
// The toolkit keeps its file dialog out of its own window list: GTK's chooser is looked for.
void ChooseTypeOnceShown(wxTimer& timer, int type) {
  timer.Bind(wxEVT_TIMER, [&timer, type](wxTimerEvent&) {
    GtkWidget* chooser = ShownFileChooser();
    if (!chooser) {
      timer.StartOnce(100);
      return;
    }
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), GTK_FILE_FILTER(g_slist_nth_data(filters, type)));
    g_slist_free(filters);
    RunEventLoopFor(300);
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  });
  timer.StartOnce(300);
}

// Runs `inside` once the modal dialog `dialog` is shown, then ends it with `answer`.
void WhileShown(wxDialog& dialog, const std::function<void()>& inside, int answer) {
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    RunEventLoopFor(300);
    inside();
    dialog.EndModal(answer);
  });
  timer.StartOnce(200);
  dialog.ShowModal();
}

class ExportDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A toolkit report goes to the test's output, not to a box nobody closes.
    previous_ = wxLog::SetActiveTarget(&stderr_);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    folder_ = fs::temp_directory_path() / ("kordal_export_dialog_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    wxLog::SetActiveTarget(previous_);
    fs::remove_all(folder_);
  }
  fs::path folder_;
  wxLogStderr stderr_;
  wxLog* previous_ = nullptr;
};

TEST_F(ExportDialog, TheBoxesFollowTheFileType) {
  std::optional<ExportDialogHook> hook;
  wxFileDialog dialog(nullptr, "Save As", folder_.string(), "run.mat", kWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  ASSERT_TRUE(dialog.SetCustomizeHook(hook.emplace(dialog))) << "GTK's chooser takes the hook";
  const ExportOptions raw = {true, true, false, false, false};
  const ExportOptions results = {false, true, false, true, true};
  bool ran = false;
  WhileShown(
      dialog,
      [&] {
        ran = true;
        // Opened on type 0 with a MATLAB name.
        EXPECT_EQ(hook->LastFilter(), 0);
        EXPECT_EQ(Boxes(hook->Options()), Boxes(raw));
        EXPECT_EQ(dialog.GetFilename(), "run.dat");
        // The native dialog is no window of the toolkit's: the whole screen is taken.
        if (const char* shots = std::getenv("KORDAL_SCREENSHOT_DIR"))
          kordal::test::CaptureScreen(wxRect(0, 0, 1920, 1080))
              .SaveFile(wxString::FromUTF8(shots) + "/export_dialog.png", wxBITMAP_TYPE_PNG);
        dialog.SetFilterIndex(1);
        EXPECT_TRUE(RunEventLoopUntil([&] { return hook->LastFilter() == 1; }));
        EXPECT_EQ(Boxes(hook->Options()), Boxes(results));
        EXPECT_TRUE(RunEventLoopUntil([&] { return dialog.GetFilename() == "run.csv"; })) << dialog.GetFilename();
        // Within one type the name and the boxes stay as they are.
        dialog.SetFilename("mine.mat");
        RunEventLoopFor(100);
        hook->UpdateCustomControls();
        EXPECT_EQ(dialog.GetFilename(), "mine.mat");
        EXPECT_EQ(Boxes(hook->Options()), Boxes(results));
        dialog.SetFilterIndex(0);
        EXPECT_TRUE(RunEventLoopUntil([&] { return hook->LastFilter() == 0; }));
        EXPECT_EQ(Boxes(hook->Options()), Boxes(raw)) << "Statistics greyed again";
      },
      wxID_CANCEL);
  EXPECT_TRUE(ran);
}

// The program's dialog: the boxes as they were at OK come back, and with them the writer's flags.
TEST_F(ExportDialog, TheProgramsDialogHandsBackTheBoxes) {
  std::unique_ptr<ProjectUi> ui = MakeProjectUi();
  ExportOptions options;
  wxTimer timer;
  // Set to the CSV type (the list's second).
  ChooseTypeOnceShown(timer, 1);
  const FileDialogRequest request{"Save As", folder_.string(), "run.dat", kWildcard, true, 0};
  const std::optional<FileChoice> choice = ui->ChooseFile(nullptr, request, &options);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->filter, 1);
  EXPECT_EQ(Boxes(options), Boxes(ExportOptions{false, true, false, true, true}));
  EXPECT_EQ(ExportOptionBits(options), 0x220u);
}

// Import and Export's CSV / MATLAB list has no boxes; the name still takes the extension of
// the type the user picks, so a MATLAB export is not saved under the ".csv" it was offered.
TEST_F(ExportDialog, AnExportWithoutBoxesNamesItsFileByTheChosenType) {
  std::unique_ptr<ProjectUi> ui = MakeProjectUi();
  const std::optional<ExportList> list = ExportListFor(114);
  ASSERT_TRUE(list);
  wxTimer timer;
  ChooseTypeOnceShown(timer, 1);  // MATLAB
  FileDialogRequest request{"Save As", folder_.string(), "DAQ.csv", list->wildcard, true, 0};
  request.formats = list->codes;
  const std::optional<FileChoice> choice = ui->ChooseFile(nullptr, request, nullptr);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->filter, 1);
  EXPECT_EQ(fs::path(choice->path.utf8_string()).filename(), "DAQ.mat");
}

}  // namespace
