// The dyno panel in its child window on a real display: which controls the channel names
// give, the temperature list with its limit looks, the values of the running acquisition,
// the display switch, Save and the tool states. With KORDAL_SCREENSHOT_DIR set, the panel over
// a filled live data file at status 3 is saved there as s11.png.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/toolbar.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_type_ids.h"
#include "app/mdi/child_frame.h"
#include "app/mdi/dyno_panel.h"
#include "app/mdi/frame_theme.h"
#include "app/gui/gui_support.h"
#include "child_window_fixture.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"

namespace kordal::app {
namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using test_windows::AddCycleChannel;
using test_windows::AddPressureChannel;
using test_windows::FakeMain;
using test_windows::kWindowGoneMs;

constexpr uint32_t kCycles = 8;

class DynoPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = test_windows::LiveFile(kCycles);
    source_.file = file_.get();
    source_.display_name = "Data Acquisition";
    daq_.daq_source = &source_;
    daq_.daq_status = DAQ_OFFLINE;
    daq_.engine.number_of_cylinders = 4;
    daq_.engine.number_of_strokes = 4;
    daq_.engine.swept_volume = 500000.0f;
    daq_.cycles = kCycles;  // the live ring is the file's cycles
    main_ = new FakeMain;
    main_->daq = &daq_;
    main_->Show();
    RunEventLoopFor(30);
  }
  void TearDown() override {
    // The windows go at idle time; their renderers read the test's acquisition until then.
    wxWeakRef<FakeMain> gone(main_);
    main_->Destroy();
    EXPECT_TRUE(RunEventLoopUntil([&] { return !gone; }, kWindowGoneMs));
    daq_.daq_source = nullptr;
  }

  // Each named channel holds `value` in every cycle.
  void AddConstant(const char* name, float value) {
    AddCycleChannel(file_.get(), name, std::vector<float>(kCycles, value));
  }

  ChildFrame* Open() {
    auto* frame = new ChildFrame(main_, "Dyno Interface");
    frame->SetName(wxString::Format("dyno_%u", main_->NextWindowNumber()));
    frame->SetSize(wxRect(10, 10, 1100, 700));
    auto* panel = new wxDynoInterface;
    EXPECT_EQ(panel->Init(frame, wxDefaultPosition, wxDefaultSize, &daq_), panel);
    EXPECT_TRUE(frame->SetView(panel, kViewDyno));
    frame->Show();
    RunEventLoopFor(50);
    return frame;
  }

  FilePtr file_;
  DataSource source_;
  DAQStructure daq_;
  FakeMain* main_ = nullptr;
};

TEST_F(DynoPanelTest, CylinderPressureWithoutCoolantGivesTwoDiagramsAndNoList) {
  AddPressureChannel(file_.get(), "CYLPR1", kCycles);
  AddConstant("EGT", 500.0f);  // without "ECT_IN" there is no list
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  ASSERT_NE(panel->GetCrankAngleDiagram(), nullptr);
  ASSERT_NE(panel->GetPressureVolumeDiagram(), nullptr);
  EXPECT_EQ(panel->GetTemperatureList(), nullptr);
  EXPECT_EQ(panel->GetTemperatureItems(), nullptr);
  EXPECT_EQ(frame->FindWindow(kDynoTemperatureCaptionId), nullptr);
  const PlotData* pv = panel->GetPressureVolumeDiagram()->State().GetPlotList();
  ASSERT_NE(pv, nullptr);
  EXPECT_TRUE(pv->x_axis->logarithmic && pv->y_axis->logarithmic);
  EXPECT_EQ(pv->x_axis->analysis_type, static_cast<uint32_t>(CALC_VOLUME));
  const PlotData* crank = panel->GetCrankAngleDiagram()->State().GetPlotList();
  EXPECT_EQ(crank->x_axis->analysis_type, static_cast<uint32_t>(CALC_CRANKANGLE));
  // The diagrams sit side by side above the value grid.
  EXPECT_LT(panel->GetCrankAngleDiagram()->GetPosition().x, panel->GetPressureVolumeDiagram()->GetPosition().x);
  EXPECT_LT(panel->GetCrankAngleDiagram()->GetRect().GetBottom(), panel->GetLabelText(0)->GetPosition().y);
}

TEST_F(DynoPanelTest, CoolantAndExhaustGiveATwoRowList) {
  AddConstant("EGT", 612.34f);
  AddConstant("ECT_IN", 85.0f);
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  EXPECT_EQ(panel->GetCrankAngleDiagram(), nullptr);
  EXPECT_EQ(panel->GetPressureVolumeDiagram(), nullptr);
  wxDataListCtrl* list = panel->GetTemperatureList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetId(), kDynoTemperatureListId);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 0), "ECT_IN");
  EXPECT_EQ(list->GetItemText(1, 0), "EGT");
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetColumnWidth(0), 95);
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT);
  list->GetColumn(0, column);
  EXPECT_EQ(column.GetText(), "Channel");
  list->GetColumn(1, column);
  EXPECT_EQ(column.GetText(), "Value");
  auto* caption = dynamic_cast<wxStaticText*>(frame->FindWindow(kDynoTemperatureCaptionId));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetLabel(), "Temperatures (deg C)");
  // One decimal, shown for the cycle of the refresh.
  daq_.daq_status = DAQ_RUNNING;
  daq_.display_cycle = 3;
  panel->UpdateValues();
  EXPECT_EQ(list->GetItemText(1, 1), "612.3");
}

TEST_F(DynoPanelTest, TheBedTemperatureRowsKeepTheirLimitLooks) {
  AddConstant("ECT_IN", 85.0f);
  const std::vector<float> bed = {290, 301, 296, 295, 265, 268, 270, 290};
  AddCycleChannel(file_.get(), "T_DYNO_L_1", bed);
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  wxDataListCtrl* list = panel->GetTemperatureList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 2);
  const PlotData* item = panel->GetTemperatureItems()->next;
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->readout.high.enabled && item->readout.low.enabled);
  EXPECT_FALSE(panel->GetTemperatureItems()->readout.high.enabled);
  const wxColour normal_text = list->GetItemTextColour(1);
  // Looks: 1 high, 2 low, 3 normal, after each cycle's value.
  const uint32_t expected[] = {3, 1, 1, 3, 2, 2, 3, 3};
  daq_.daq_status = DAQ_RUNNING;
  for (uint32_t c = 0; c < bed.size(); ++c) {
    daq_.display_cycle = c + 1;
    panel->UpdateValues();
    EXPECT_EQ(item->readout.applied_look, expected[c]) << "value " << bed[c];
    if (expected[c] == 2) {
      EXPECT_EQ(list->GetItemTextColour(1), *wxBLACK) << bed[c];
      EXPECT_EQ(list->GetItemBackgroundColour(1), *wxWHITE) << bed[c];
    }
    if (expected[c] == 3) {
      EXPECT_EQ(list->GetItemTextColour(1), normal_text) << bed[c];
    }
  }
}

// Fills the twelve test-bed channels with the worked case, every cycle alike.
void FillWorkedCase(DynoPanelTest* test, FileData* file) {
  const std::pair<const char*, float> values[] = {
      {"DYNO_SPEED", 2000}, {"DYNO_TORQUE", 300}, {"TPS1", 40}, {"MainA", 5}, {"AttInj1", 2000}, {"AttInj2", 0},
      {"FuelP", 1000},      {"TFuel", 40},        {"MAF", 300}, {"TAir", 40}, {"MAP", 2000}};
  for (const auto& [name, value] : values) AddCycleChannel(file, name, std::vector<float>(kCycles, value));
  (void)test;
}

TEST_F(DynoPanelTest, ValuesShowOnlyWhileTheAcquisitionRuns) {
  FillWorkedCase(this, file_.get());
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  for (std::size_t i = 0; i < kDynoValueCount; ++i) EXPECT_EQ(panel->GetValueText(i)->GetLabel(), "") << i;

  daq_.daq_status = DAQ_RUNNING;
  daq_.display_cycle = 0;  // slot 0
  panel->UpdateValues();
  // The worked case without a cylinder-pressure channel: IMEP reads 0.0.
  const std::vector<std::string> expected = {"2000",  "300",  "63",    "84", "221",   "40.0", "5.0", "2000",
                                             "14.64", "18.8", "300.0", "36", "232.9", "0.0",  "112"};
  for (std::size_t i = 0; i < kDynoValueCount; ++i)
    EXPECT_EQ(panel->GetValueText(i)->GetLabel().ToStdString(), expected[i]) << i;
  EXPECT_GE(panel->GetLastUpdateDuration(), 0.0);

  // Offline again: blank, and the frame's refresh command reaches the panel.
  daq_.daq_status = DAQ_OFFLINE;
  wxCommandEvent refresh(wxEVT_MENU, 1321);
  frame->GetEventHandler()->ProcessEvent(refresh);
  for (std::size_t i = 0; i < kDynoValueCount; ++i) EXPECT_EQ(panel->GetValueText(i)->GetLabel(), "") << i;
}

TEST_F(DynoPanelTest, TheGridHoldsItsTextsWithTheirIdsAndFonts) {
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  for (const DynoGridCell& cell : kDynoGrid) {
    auto* label = dynamic_cast<wxStaticText*>(frame->FindWindow(cell.label_id));
    auto* value = dynamic_cast<wxStaticText*>(frame->FindWindow(cell.value_id));
    ASSERT_NE(label, nullptr) << cell.label;
    ASSERT_NE(value, nullptr) << cell.label;
    EXPECT_EQ(label, panel->GetLabelText(cell.value));
    EXPECT_EQ(value, panel->GetValueText(cell.value));
    EXPECT_EQ(label->GetLabel(), wxString::FromUTF8(cell.label));
    EXPECT_EQ(value->GetFont().GetPointSize(), cell.point_size) << cell.label;
    EXPECT_TRUE(value->HasFlag(wxST_NO_AUTORESIZE));
  }
  EXPECT_EQ(panel->GetLabelText(7)->GetLabel(), wxString::FromUTF8("Main Inj Pulsewidth (\xC2\xB5s)"));
  // Without a cylinder-pressure channel the values start at the top, below the empty row.
  EXPECT_LT(panel->GetLabelText(0)->GetScreenPosition().y - panel->GetContent()->GetScreenPosition().y, 40);
}

// The built-in style's yellow legend cannot be read on its white window and plot: every
// text keeps its background from the style and takes a text colour that can be read there,
// on the screen too (its darkest pixel against the background around it).
TEST_F(DynoPanelTest, EveryTextCanBeReadOnItsBackground) {
  AddConstant("ECT_IN", 85.0f);
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  const auto rgb = [](const wxColour& c) { return Rgb{c.Red(), c.Green(), c.Blue()}; };
  std::vector<wxStaticText*> texts;
  for (std::size_t i = 0; i < kDynoValueCount; ++i) {
    texts.push_back(panel->GetLabelText(i));
    texts.push_back(panel->GetValueText(i));
    EXPECT_EQ(panel->GetLabelText(i)->GetBackgroundColour(), *wxWHITE);  // the window background
    EXPECT_EQ(panel->GetValueText(i)->GetBackgroundColour(), *wxWHITE);  // the plot background
  }
  texts.push_back(dynamic_cast<wxStaticText*>(frame->FindWindow(kDynoTemperatureCaptionId)));
  for (wxStaticText* text : texts) {
    ASSERT_NE(text, nullptr);
    EXPECT_GE(ContrastRatio(rgb(text->GetForegroundColour()), rgb(text->GetBackgroundColour())), 4.5)
        << text->GetLabel();
  }
  frame->Raise();
  RunEventLoopFor(100);
  for (std::size_t i = 0; i < kDynoValueCount; ++i) {
    wxStaticText* label = panel->GetLabelText(i);
    const wxImage shown = kordal::test::CaptureScreen(label->GetScreenRect());
    ASSERT_TRUE(shown.IsOk());
    Rgb darkest{255, 255, 255};
    for (int y = 0; y < shown.GetHeight(); ++y)
      for (int x = 0; x < shown.GetWidth(); ++x) {
        const Rgb p{shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)};
        if (Luminance(p) < Luminance(darkest)) darkest = p;
      }
    const Rgb background{shown.GetRed(0, 0), shown.GetGreen(0, 0), shown.GetBlue(0, 0)};
    EXPECT_GE(ContrastRatio(darkest, background), 4.5) << label->GetLabel();
  }
}

TEST_F(DynoPanelTest, DisplayStateReachesBothDiagramsAndTheList) {
  AddPressureChannel(file_.get(), "CYLPR1", kCycles);
  AddConstant("ECT_IN", 85.0f);
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  EXPECT_TRUE(panel->GetDisplayState());
  panel->SetDisplayState(false);
  EXPECT_FALSE(panel->GetDisplayState());
  EXPECT_FALSE(panel->GetCrankAngleDiagram()->State().ready.load());
  EXPECT_FALSE(panel->GetPressureVolumeDiagram()->State().ready.load());
  EXPECT_FALSE(panel->GetTemperatureList()->View().GetDisplayState());
  panel->SetDisplayState(true);
  EXPECT_TRUE(panel->GetDisplayState());
  EXPECT_TRUE(panel->GetCrankAngleDiagram()->State().ready.load());
  EXPECT_TRUE(panel->GetPressureVolumeDiagram()->State().ready.load());
  EXPECT_TRUE(panel->GetTemperatureList()->View().GetDisplayState());
}

TEST_F(DynoPanelTest, SaveWritesNothing) {
  ChildFrame* frame = Open();
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(frame->GetDyno()->Save(file, 132));
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);
  EXPECT_FALSE(frame->GetDyno()->Save(nullptr, 132));
}

TEST_F(DynoPanelTest, TheDiagramToolsAreDisabled) {
  EnableDynoMenuItems(nullptr, nullptr);  // nothing without a tool bar
  auto* bar = new wxToolBar(main_, wxID_ANY);
  const int tools[] = {1198, 113, 112, 1316, 1317, 1313, 1314, 1311, 1218, 1209, 1305, 1308, 1306, 1309, 1307};
  const wxBitmap picture(16, 16);
  for (int id : tools) bar->AddTool(id, "tool", picture);
  bar->AddTool(1201, "Copy Diagram", picture);
  bar->Realize();
  main_->tool_bar = bar;
  ChildFrame* frame = Open();
  wxFocusEvent focus(wxEVT_SET_FOCUS, frame->GetId());
  frame->OnSetFocus(focus);
  EXPECT_FALSE(focus.GetSkipped());
  for (int id : tools) EXPECT_FALSE(bar->GetToolEnabled(id)) << id;
  EXPECT_TRUE(bar->GetToolEnabled(1201));
  main_->tool_bar = nullptr;
}

TEST_F(DynoPanelTest, ClosingStopsTheRenderersAndFreesTheItems) {
  AddPressureChannel(file_.get(), "CYLPR1", kCycles);
  AddConstant("ECT_IN", 85.0f);
  daq_.daq_status = DAQ_RUNNING;
  daq_.display_interval = 10;
  daq_.display_cycle = 2;
  ChildFrame* frame = Open();
  wxDynoInterface* panel = frame->GetDyno();
  ASSERT_TRUE(panel->GetCrankAngleDiagram()->HasRenderer());
  RunEventLoopFor(60);
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, frame->GetId());
  frame->OnCloseWindow(close);
  EXPECT_FALSE(panel->GetCrankAngleDiagram()->HasRenderer());
  EXPECT_FALSE(panel->GetPressureVolumeDiagram()->HasRenderer());
  wxWeakRef<ChildFrame> gone(frame);
  frame->Close(true);
  EXPECT_TRUE(RunEventLoopUntil([&] { return !gone; }, kWindowGoneMs));
  daq_.daq_status = DAQ_OFFLINE;
}

// A dyno window over a filled live data file at status 3.
TEST_F(DynoPanelTest, ScreenshotOfARunningTestBed) {
  AddPressureChannel(file_.get(), "CYLPR1", kCycles);
  FillWorkedCase(this, file_.get());
  const std::pair<const char*, float> temperatures[] = {
      {"ECT_IN", 84.6f},      {"ECT_OUT", 91.2f},     {"CALOR_IN", 35.1f},
      {"CALOR_OUT", 48.9f},   {"T_DYNO_B_1", 62.5f},  {"T_DYNO_B_2", 61.8f},
      {"T_DYNO_L_1", 302.0f}, {"T_DYNO_L_2", 260.0f}, {"EGT", 612.3f}};
  for (const auto& [name, value] : temperatures) AddConstant(name, value);
  daq_.daq_status = DAQ_RUNNING;
  daq_.display_cycle = 4;
  main_->SetSize(wxSize(1240, 800));
  ChildFrame* frame = Open();
  frame->SetSize(wxRect(10, 10, 1200, 720));
  frame->GetDyno()->UpdateValues();
  RunEventLoopFor(400);
  wxDataListCtrl* list = frame->GetDyno()->GetTemperatureList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemCount(), 9);
  EXPECT_EQ(frame->GetDyno()->GetValueText(0)->GetLabel(), "2000");
  if (const char* dir = std::getenv("KORDAL_SCREENSHOT_DIR")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const wxImage shot = kordal::test::CaptureScreen(wxRect(frame->GetScreenPosition(), frame->GetSize()));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(std::string(dir) + "/s11.png"), wxBITMAP_TYPE_PNG));
  }
  daq_.daq_status = DAQ_OFFLINE;
}

}  // namespace
}  // namespace kordal::app
