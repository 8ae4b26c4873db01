/*
 * Runs the data list's controls in a real wx frame and reads back cell texts, pixels, clipboard
 * text and command states. The base fixture owns the frame and a plot list, and is enough for
 * tests of the list control alone. The derived fixture adds a small data file, a source pointing
 * at it, and a fake host and fake dialogs that stand in for the application, then builds the whole
 * data list on request. Painting and window destruction happen in the event loop, so the fixtures
 * and the colour test run it for a while. Teardown goes from the list to the frame to the plot
 * items.
 */
#include "plot/data_list.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <cstdlib>
#include <cstring>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "plot/default_plot.h"
#include "tests/app/gui/gui_support.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using kordal::test::AppendValueItem;
using kordal::test::FakeDataListDialogs;
using kordal::test::FakePlotHost;
using kordal::test::RunEventLoopFor;
using kordal::test::WindowPixel;

// The tolerance is per colour component: 255 against 248 passes, 255 against 247 does not.
bool Near(const wxColour& a, const wxColour& b) {
  return std::abs(a.Red() - b.Red()) < 8 && std::abs(a.Green() - b.Green()) < 8 && std::abs(a.Blue() - b.Blue()) < 8;
}

class DataListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "data list", wxPoint(40, 40), wxSize(420, 300));
    frame_->Show();
    frame_->Raise();
    RunEventLoopFor(100);
  }
  // Destroy() on a frame is deferred, so the loop runs to let the frame and its child controls go
  // before the items those controls point at are freed.
  void TearDown() override {
    frame_->Destroy();
    RunEventLoopFor(50);
    FreePlotList(&head_);
  }

  wxFrame* frame_ = nullptr;
  PlotData* head_ = nullptr;
};

TEST_F(DataListWindowTest, NormalHighAndLowRowsShowTheirColours) {
  const float normal[] = {50.0f}, high[] = {120.0f}, low[] = {-5.0f};
  // Both warnings are enabled on each row, so the value alone decides the colours: 50 stays
  // normal, 120 is high and -5 is low.
  for (const float* values : {normal, high, low}) {
    PlotData* item = AppendValueItem(&head_, values, 2, 1, "row");
    item->readout.normal.text = {0, 0, 0};
    item->readout.normal.background = {255, 255, 255};
    item->readout.high.enabled = 1;
    item->readout.low.enabled = 1;
  }
  auto* list = new wxDataListCtrl(frame_, 1031, wxPoint(0, 0), frame_->GetClientSize(), &head_);
  list->UpdateValues(0);
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemText(1, 1), "120.0");
  EXPECT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(list->GetColumnWidth(0), 150);
  list->Refresh();
  RunEventLoopFor(300);

  // In the order the rows were appended. White is the normal background set above; red and blue
  // are not set here and come with the item.
  const wxColour expected[] = {*wxWHITE, *wxRED, *wxBLUE};
  for (long row = 0; row < 3; ++row) {
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    // Right of the short channel name, inside the row.
    const wxPoint inside(rect.x + 120, rect.y + rect.height / 2);
    // Polls for up to two seconds, because the row's pixels change only once the loop has handled
    // the paint.
    EXPECT_TRUE(kordal::test::RunEventLoopUntil([&] { return Near(WindowPixel(list, inside), expected[row]); }, 2000))
        << "row " << row << " shows " << WindowPixel(list, inside).GetAsString(wxC2S_HTML_SYNTAX);
  }
  EXPECT_EQ(list->GetItemTextColour(1), *wxWHITE);
  EXPECT_EQ(list->GetItemTextColour(0), *wxBLACK);
  // With KORDAL_SCREENSHOT_DIR set, the three rows as the screen shows them.
  if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR"))
    wxExecute(wxString::Format("import -window root %s/data_list_warning_rows.png", folder), wxEXEC_SYNC);
}

TEST_F(DataListWindowTest, DisplayOffKeepsTheCells) {
  const float values[] = {1.0f, 2.0f};
  AppendValueItem(&head_, values, 2, 2, "row");
  auto* list = new wxDataListCtrl(frame_, wxID_ANY, wxPoint(0, 0), wxSize(300, 200), &head_);
  list->UpdateValues(0);
  list->SetDisplayState(false);
  // Cycle 1 holds 2.0, so the 1.0 still found in the cell shows that the update left it alone.
  list->UpdateValues(1);
  EXPECT_EQ(list->GetItemText(0, 1), "1.0");
  EXPECT_EQ(wxDataListCtrl::GetColumnName(16), "Sum");
  EXPECT_EQ(wxDataListCtrl::GetColumnName(18), "Unknown");
}

// A data file with one per-cycle channel holding 10, 20, 30.
FilePtr CycleFile() {
  FilePtr file(Create_FileData());
  file->number_of_cycles = 3;
  // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "SPEED<1>", false));
  const uint32_t start = 0, resolution = 1, samples = 3;
  // One table entry from 0 in steps of 1 with 3 samples, matching the three cycles set above, one
  // value per cycle.
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &resolution, &samples);
  ChannelData& channel = file->channels[0];
  channel.abscissa.type = ABSCISSA_CYCLE;
  channel.loaded = 1;
  channel.data = static_cast<float*>(std::malloc(sizeof(float) * samples));
  for (uint32_t i = 0; i < samples; ++i) channel.data[i] = 10.0f * (i + 1);
  std::strcpy(channel.units, "rpm");
  return file;
}

class DataListTest : public DataListWindowTest {
 protected:
  void SetUp() override {
    DataListWindowTest::SetUp();
    Initialise_Analysis_Types();
    file_ = CycleFile();
    source_.file = file_.get();
    source_.unique_id = 5;
    head_ = CreateDefaultPlot(&source_, 0, false, true);
    ASSERT_NE(head_, nullptr);
    kordal::plot::SetDataListDialogs(&dialogs_);
  }
  // The list goes first, while its parent frame, host and dialogs still exist. Deleting null is
  // fine for a test that never called Make().
  void TearDown() override {
    delete list_;
    kordal::plot::SetDataListDialogs(nullptr);
    DataListWindowTest::TearDown();
  }
  // Call once per test: list_ keeps only the latest list, and teardown deletes just that one. Host
  // values that the first display should use must be set before.
  wxDataList* Make() {
    list_ = new wxDataList(frame_, wxPoint(0, 0), frame_->GetClientSize(), nullptr, head_, &host_);
    return list_;
  }

  FilePtr file_;
  DataSource source_;
  FakePlotHost host_;
  FakeDataListDialogs dialogs_;
  wxDataList* list_ = nullptr;
};

// The cycle counts from 0, so cycle 1 reads 20 out of 10, 20, 30. The list's items differ from
// head_, which therefore stays the fixture's to free.
TEST_F(DataListTest, ShowsTheCursorCycleOfItsOwnCopy) {
  host_.cycle = 1;
  Make();
  EXPECT_NE(list_->GetItems(), head_);
  ASSERT_NE(list_->GetListCtrl(), nullptr);
  EXPECT_EQ(list_->GetListCtrl()->GetItemText(0, 0), "SPEED<1>");
  EXPECT_EQ(list_->GetListCtrl()->GetItemText(0, 1), "20.0");
  EXPECT_EQ(list_->GetListCtrl()->GetItemText(0, 2), "rpm");
  host_.cycle = 7;  // beyond the channel's cycles
  list_->Refresh();
  EXPECT_EQ(list_->GetListCtrl()->GetItemText(0, 1), "-");
}

TEST_F(DataListTest, CopyPutsTextAndHtmlOnTheClipboard) {
  Make();
  wxCommandEvent event;
  list_->SelectAll(event);
  list_->Copy(event);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject text;
  // The result is kept and checked after Close(), so that a failed assertion cannot leave the
  // clipboard open.
  const bool got_text = wxTheClipboard->GetData(text);
  wxTheClipboard->Close();
  ASSERT_TRUE(got_text);
  EXPECT_EQ(text.GetText(), "Channel\tValue\tUnits\nSPEED<1>\t10.0\trpm\n");
}

TEST_F(DataListTest, SettingsOnTheSelectedRowsThenDelete) {
  Make();
  dialogs_.chosen = CreateDefaultPlot(&source_, 0, false, true);
  wxCommandEvent event;
  list_->AddItems(event);
  ASSERT_EQ(list_->GetListCtrl()->GetItemCount(), 2);
  list_->GetListCtrl()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list_->ShowSettings(event);
  // One flag per row: the first is unselected, the added one selected.
  EXPECT_EQ(dialogs_.seen_selected, (std::vector<uint8_t>{0, 1}));
  EXPECT_TRUE(host_.modified);
  list_->DeleteSelected(event);
  EXPECT_EQ(list_->GetListCtrl()->GetItemCount(), 1);
  list_->Print(event);
}

TEST_F(DataListTest, ResizeFollowsTheParentAndIsHarmlessWithoutAControl) {
  Make();
  frame_->SetClientSize(350, 220);
  wxSizeEvent size;
  list_->OnSize(size);
  EXPECT_EQ(list_->GetListCtrl()->GetSize(), frame_->GetClientSize());
  // Without a parent there is no list control, so a resize has nothing to follow and the settings
  // command must return before it reaches the dialogs.
  wxDataList detached(nullptr, wxDefaultPosition, wxDefaultSize, nullptr, head_);
  detached.OnSize(size);
  wxCommandEvent event;
  detached.ShowSettings(event);
  EXPECT_EQ(dialogs_.formats, 0);
}

TEST_F(DataListTest, OutlivingItsControlIsHarmless) {
  Make();
  delete list_->GetListCtrl();
  // The list notices that its control was destroyed from outside and reports null; the calls
  // below, and the delete in teardown, must cope with that.
  EXPECT_EQ(list_->GetListCtrl(), nullptr);
  list_->Refresh();
  list_->UpdateItems();
  list_->UpdateCustomFunctions();
  wxCommandEvent event;
  list_->DeleteSelected(event);
  EXPECT_NE(list_->GetItems(), nullptr);
}

TEST_F(DataListTest, CommandStatesOnToolBarAndMenu) {
  wxToolBar* tools = frame_->CreateToolBar();
  tools->AddTool(1209, "Edit", wxBitmap(16, 16));
  tools->AddTool(1316, "X log", wxBitmap(16, 16));
  tools->Realize();
  wxMenu menu;
  menu.Append(1218, "Settings");
  menu.Append(1305, "Rescale");
  // Starts in the opposite state to the one expected, as does the enabled Rescale item, so that
  // each check proves a change.
  menu.Enable(1218, false);
  Make();
  EnableDataListMenuItems(list_, tools);
  EnableDataListMenuItems(list_, &menu);
  // The cast picks the menu overload, as a bare nullptr would fit the toolbar one equally well.
  EnableDataListMenuItems(list_, static_cast<wxMenu*>(nullptr));
  EXPECT_TRUE(tools->GetToolEnabled(1209));
  EXPECT_FALSE(tools->GetToolEnabled(1316));
  EXPECT_TRUE(menu.IsEnabled(1218));
  EXPECT_FALSE(menu.IsEnabled(1305));
}

}  // namespace
