// While live diagrams keep the GUI thread busy (their redraws take longer than the render timer's period, as five
// diagrams online on a loaded machine do), the toolkit still does its idle work: events posted with CallAfter are
// handled, and the lists of the windows a user works in meanwhile show their rows at once, without the pointer passing
// over them: the Select Channels dialog's Y-Axis list after Add and after Remove, the CSV wizard's file list after files
// are added. The rows are read back from the screen.
#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/mdi/render_timer.h"
#include "dialogs/csv_import_dlg.h"
#include "dialogs/select_channels/select_channels_dlg.h"
#include "gui_support.h"
#include "project/csv_import.h"
#include "tests/dialogs/gui/list_dialog_input.h"
#include "tests/dialogs/source_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"
#include "util/gui/file_list.h"
#include "util/gui/window_helpers.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::CaptureScreen;
using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;

const char* const kStatisticNames[] = {"SUM", "AVG", "MIN", "MAX", "SD", "COV", "LNV", "KUR", "SKW", "RNG", "DIFF"};
constexpr int kSlowPaintMs = 40;  // a redraw of the live diagrams
constexpr int kTickMs = 10;       // the render timer's pace online

// The rows a list shows on the screen: bands of pixel rows with something other than the list's background (a row's
// text, or the highlight of a selected row), in the list's own window below its header.
int RowsOnScreen(wxListCtrl* list) {
  wxWindow* rows = list;
  for (wxWindow* child : list->GetChildren())
    if (child->GetSize().y > rows->GetSize().y / 2) rows = child;
  const wxRect area = rows->GetScreenRect();
  const wxImage image = CaptureScreen(area);
  if (!image.IsOk()) return -1;
  int bands = 0;
  bool in_band = false;
  for (int y = 0; y < image.GetHeight(); ++y) {
    bool marked = false;
    for (int x = 4; x < image.GetWidth() - 4 && !marked; ++x)
      marked = std::min({image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}) < 200;
    if (marked && !in_band) ++bands;
    in_band = marked;
  }
  return bands;
}

// The list shows `count` rows within a second or two.
bool ShowsRows(wxListCtrl* list, int count) {
  return RunEventLoopUntil([&] { return RowsOnScreen(list) == count; }, 2000);
}

class BusyDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    // The live display, in the screen's bottom right corner, apart from the windows the tests read.
    display_ = new wxFrame(nullptr, wxID_ANY, "live diagrams", wxPoint(1500, 760), wxSize(400, 300));
    auto* diagrams = new wxPanel(display_);
    diagrams->Bind(wxEVT_PAINT, [this, diagrams](wxPaintEvent&) {
      wxPaintDC dc(diagrams);
      wxMilliSleep(kSlowPaintMs);
      ++redraws_;
    });
    display_->Show();
    RunEventLoopFor(300);
    timer_ = std::make_unique<kordal::app::RenderTimer>([diagrams] { diagrams->Refresh(); });
    timer_->Start(kTickMs, wxTIMER_CONTINUOUS);
  }
  void TearDown() override {
    timer_.reset();
    display_->Destroy();
    RunEventLoopFor(100);
    kordal::gui::SetDisplaySizeSource(nullptr);
  }

  wxFrame* display_ = nullptr;
  std::unique_ptr<kordal::app::RenderTimer> timer_;
  int redraws_ = 0;
};

TEST_F(BusyDisplay, PostedWorkIsHandledAndTheDiagramsGoOnDrawing) {
  RunEventLoopFor(300);
  const int before = redraws_;
  // Shared with the posted call, which may come after the test when the idle work never runs.
  auto handled = std::make_shared<bool>(false);
  display_->CallAfter([handled] { *handled = true; });
  EXPECT_TRUE(RunEventLoopUntil([&] { return *handled; }, 3000));
  RunEventLoopFor(500);
  EXPECT_GE(redraws_ - before, 5) << "the diagrams are still redrawn";
}

class BusySelectChannels : public BusyDisplay {
 protected:
  void SetUp() override {
    BusyDisplay::SetUp();
    sources_.Add("engine.ifl", 0,
                 {{"CYL1", ABSCISSA_CRANKANGLE}, {"CYL2", ABSCISSA_CRANKANGLE}, {"CYL3", ABSCISSA_CRANKANGLE}});
    dialog_ = std::make_unique<SelectChannelsDlg>(nullptr, sources_.head(), &plots_, kStatisticNames, 2, 7, 1, false);
    dialog_->Move(20, 20);
    dialog_->Show();
    RunEventLoopFor(500);
  }
  void TearDown() override {
    dialog_.reset();
    FreePlotList(&plots_);
    BusyDisplay::TearDown();
  }

  // Adds the available row of the tree's channel `name`, as a click on the row and on Add does.
  void Add(const char* name) {
    wxTreeCtrl* tree = dialog_->channel_tree;
    tree->SelectItem(select_channels_test::FindTreeItem(tree, dialog_->tree_root, name));
    wxListCtrl* available = dialog_->available_list;
    for (long row = 0; row < available->GetItemCount(); ++row)
      available->SetItemState(row, row == 0 ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    Press(dialog_->add_button);
  }
  static void Press(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }

  // The channels have no data behind them: the dialog's notes about that stay here.
  LogCapture log_;
  select_channels_test::SourceList sources_;
  PlotData* plots_ = nullptr;
  std::unique_ptr<SelectChannelsDlg> dialog_;
};

TEST_F(BusySelectChannels, TheYAxisListShowsAddedAndRemainingRowsAtOnce) {
  wxListCtrl* selected = dialog_->selected_list;
  Add("CYL1");
  Add("CYL2");
  ASSERT_EQ(selected->GetItemCount(), 2);
  EXPECT_TRUE(ShowsRows(selected, 2)) << "rows on the screen: " << RowsOnScreen(selected);
  Add("CYL3");
  EXPECT_TRUE(ShowsRows(selected, 3)) << "rows on the screen: " << RowsOnScreen(selected);

  selected->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Press(dialog_->remove_button);
  ASSERT_EQ(selected->GetItemCount(), 2);
  EXPECT_TRUE(ShowsRows(selected, 2)) << "rows on the screen: " << RowsOnScreen(selected);
}

TEST_F(BusyDisplay, TheCsvWizardsFileListShowsTheFilesAdded) {
  const fs::path folder = kordal::test::UniqueTempPath("busy_csv");
  fs::create_directories(folder);
  wxArrayString files;
  for (const char* name : {"first.csv", "second.csv"}) {
    std::ofstream((folder / name).string()) << "Angle,CYLPR1\ndeg,bar\n0,1\n";
    files.Add(wxString((folder / name).string()));
  }
  auto wizard = std::make_unique<CSVImport>(nullptr, kordal::project::kCsvAllCycles, nullptr, folder.string());
  wizard->Move(20, 20);
  wizard->Show();
  RunEventLoopFor(500);
  wxEditableFileBox* box = wizard->GetFileBox();
  box->SetChooser([&files](wxWindow*, bool, const wxString&, wxString&) { return std::optional<wxArrayString>(files); });
  wxCommandEvent add(wxEVT_BUTTON, box->GetAddButton()->GetId());
  add.SetEventObject(box->GetAddButton());
  box->GetAddButton()->GetEventHandler()->ProcessEvent(add);
  ASSERT_EQ(box->GetList()->GetItemCount(), 2);
  EXPECT_TRUE(ShowsRows(box->GetList(), 2)) << "rows on the screen: " << RowsOnScreen(box->GetList());
  wizard.reset();
  fs::remove_all(folder);
}

}  // namespace
