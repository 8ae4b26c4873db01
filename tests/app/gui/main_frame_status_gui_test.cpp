// The main window's title, status bar and progress under Xvfb: the refresh's 100 ms pace,
// the fields with and without progress, the progress bar the status bar draws itself, the
// status icon's tool tip, a remote unit's cycle slider, the summary and the title.
// With KORDAL_SCREENSHOT_DIR set, the status bar with a bar at 45% is saved there.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dataobj.h>
#include <wx/statusbr.h>
#include <wx/tooltip.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/run/run_events.h"
#include "app/status/status_readouts.h"
#include "diagram/data_source.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "util/gui/progress.h"
#include "util/utilities.h"

namespace {

class MainFrameStatus : public kordal::test::MainFrameTest {
 protected:
  MainFrameStatus() : MainFrameTest("kordal_status") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    ASSERT_TRUE(initialise_timer());  // start-up's clock, which paces the refresh
    MakeFrame(wxSize(1400, 600));
    frame_->CreateStatusBar(1);
    frame_->Status().CreateCycleControls();
    // 14:03:44 UTC: the rotating information shows item 2.
    frame_->Status().SetUtcClockForTesting([] { return std::time_t(1797602624); });
    frame_->Show();
    kordal::test::RunEventLoopFor(200);
    daq_ = frame_->GetDAQ();
    ASSERT_NE(daq_, nullptr);
  }

  wxString Field(int i) const { return frame_->GetStatusBar()->GetStatusText(i); }
  // Lets the 100 ms since the last refresh pass, then refreshes.
  void Refresh() {
    wxMilliSleep(110);
    frame_->Status().UpdateStatusBar();
  }
  wxStatusBar* Bar() const { return frame_->GetStatusBar(); }
  wxRect FieldRect(int i) const {
    wxRect r;
    Bar()->GetFieldRect(i, r);
    return r;
  }
  // The status bar as the screen shows it, after the pending paints.
  wxImage Screen() {
    Bar()->Update();
    kordal::test::RunEventLoopFor(150);
    return kordal::test::CaptureScreen(wxRect(Bar()->GetScreenPosition(), Bar()->GetSize()));
  }

  // The acquisition's own source, listed, with `n` cycles released for display.
  // The acquisition's own source with `n` cycles released for display and, as the end of a
  // run leaves it offline, kept in its file.
  void AcquireCycles(uint32_t n) {
    if (!daq_->daq_source) daq_->daq_source = frame_->Projects().CreateDAQDataSource();
    daq_->cycles = n;
    daq_->display_cycle = n;
    if (FileData* file = daq_->daq_source->file) file->number_of_cycles = n;
  }
  // A run of the simulated back-end acquiring its first counted cycle.
  void AcquireSimulated() {
    daq_->vendor = VENDOR_SIMULATED;
    daq_->daq_status = DAQ_RUNNING;
    daq_->daq_sub_state = ACQUIRING;
    daq_->run_cycle_count = 1;
  }
  // What the recording thread posts to the window.
  void PostRecordingProgress(long percent) {
    wxCommandEvent event(wxEVT_RECORDING_PROGRESS, 0);
    event.SetExtraLong(percent);
    frame_->GetEventHandler()->ProcessEvent(event);
  }
  DAQStructure* daq_ = nullptr;
};

bool IsBlue(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) == 38 && image.GetGreen(x, y) == 160 && image.GetBlue(x, y) == 218;
}

TEST_F(MainFrameStatus, ARefreshWithinAHundredMillisecondsChangesNothing) {
  daq_->daq_status = DAQ_RUNNING;
  daq_->daq_sub_state = CONFIGURING_DAQ;
  Refresh();
  EXPECT_EQ(Field(0), "Configuring DAQ");
  daq_->daq_sub_state = STARTING_TASKS;
  frame_->Status().UpdateStatusBar();
  EXPECT_EQ(Field(0), "Configuring DAQ");
  frame_->Status().SetStatusInfo(20, "Loading", "engine.dat");  // also from the progress report
  EXPECT_EQ(Field(0), "Configuring DAQ");
  Refresh();
  EXPECT_EQ(Field(0), "Loading");
  EXPECT_EQ(Field(4), "engine.dat");
}

TEST_F(MainFrameStatus, FieldsFollowTheStateAndTheSpinner) {
  daq_->vendor = VENDOR_SIMULATED;
  daq_->daq_status = DAQ_RUNNING;
  daq_->daq_sub_state = ACQUIRING;
  const char* marks[] = {" / ", " - ", " \\ ", " | "};
  for (int i = 0; i < 4; ++i) {
    daq_->run_cycle_count = i + 1;
    Refresh();
    EXPECT_EQ(Field(0), wxString("Acquiring Simulated Data") + marks[i]) << i;
  }
  Refresh();
  EXPECT_EQ(Field(0), "Acquiring Simulated Data | ");
  EXPECT_EQ(daq_->summary_text, "Acquiring Simulated Data\n- RPM\n- CDM\nStatistics: 0.0 ms");
  EXPECT_EQ(Field(3), "Statistics: 0.0 ms");
  EXPECT_EQ(Field(4), "");
}

TEST_F(MainFrameStatus, SpeedAndWheelReadOutsFillTheirFieldsAndTheSummary) {
  daq_->vendor = VENDOR_NIDAQMX;
  daq_->daq_status = DAQ_RUNNING;
  daq_->daq_sub_state = ACQUIRING;
  daq_->run_cycle_count = 100;
  daq_->speed_calculation = 1;
  daq_->encoder_resolution = 60;
  daq_->sync_teeth = 60;
  daq_->sync_gaps = 2;
  daq_->engine_speed = 1500.0f;
  Refresh();
  EXPECT_EQ(Field(1), "1500 RPM");
  EXPECT_EQ(Field(2), "60-2 CDM");
  EXPECT_EQ(daq_->summary_text, "Acquiring Data\n1500 RPM\n60-2 CDM\nStatistics: 0.0 ms");
  daq_->daq_status = DAQ_OFFLINE;
  Refresh();
  EXPECT_EQ(Field(1), "");
  EXPECT_EQ(Field(2), "");
}

// Each read-out fits its field whole, at the bar's font and the display's DPI (the suite runs
// this again with GTK's fonts scaled to 144 dpi): nothing is cut to "1800 C...".
TEST_F(MainFrameStatus, SpeedAndWheelFieldsHoldTheirWidestTexts) {
  wxClientDC dc(Bar());
  dc.SetFont(Bar()->GetFont());
  const auto fits = [&](int field, const wxString& text) {
    constexpr int kMargin = 5;  // the bar's text margin on either side
    const int room = FieldRect(field).width - 2 * kMargin;
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, room) == text && dc.GetTextExtent(text).x <= room;
  };
  std::vector<std::pair<int, wxString>> shown = {{2, "1800 CDM"}, {2, "~ 60-2 CDM"}, {1, "~ 6000 RPM"}};
  for (const char* text : kordal::app::kWidestSpeedTexts) shown.emplace_back(1, text);
  for (const char* text : kordal::app::kWidestWheelTexts) shown.emplace_back(2, text);
  for (const auto& [field, text] : shown)
    EXPECT_TRUE(fits(field, text)) << text << " in field " << field << " of " << FieldRect(field).width << " px, M is "
                                   << dc.GetTextExtent("M").x << " px";
  // The state and information fields keep their widths in "M".
  EXPECT_GE(FieldRect(0).width, 22 * dc.GetTextExtent("M").x);
  EXPECT_GE(FieldRect(3).width, 17 * dc.GetTextExtent("M").x);
}

TEST_F(MainFrameStatus, InformationFieldRotatesByTheClockAndShowsTheHoveredCycle) {
  daq_->daq_status = DAQ_RUNNING;
  daq_->daq_sub_state = CONFIGURING_DAQ;
  daq_->time_stats = 2.5f;
  Refresh();
  EXPECT_EQ(Field(3), "Statistics: 2.5 ms");
  frame_->Status().SetUtcClockForTesting([] { return std::time_t(1797602639); });  // 14:03:59
  daq_->run_cycle_count = 77;
  Refresh();
  EXPECT_EQ(Field(3), "Total Cycles: 77");
  daq_->hovered_cycle = 12;
  Refresh();
  EXPECT_EQ(Field(3), "Cycle 12");
  EXPECT_EQ(daq_->summary_text, "Configuring DAQ\n- RPM\n- CDM\nCycle 12");
  daq_->hovered_cycle = -1;
}

TEST_F(MainFrameStatus, ProgressIsDrawnByTheStatusBarItself) {
  const struct {
    int32_t value;
    double filled;  // of the bar's inner width
  } cases[] = {{45, 0.45}, {150, 1.0}, {-5, 0.0}, {0, 0.0}};
  for (const auto& c : cases) {
    frame_->Status().SetStatusInfo(c.value, "Saving", "Engine.kpj");
    Refresh();
    EXPECT_EQ(Field(0), "Saving");
    EXPECT_EQ(Field(3), "");
    EXPECT_EQ(Field(4), "Engine.kpj");
    const wxImage image = Screen();
    ASSERT_TRUE(image.IsOk());
    const wxRect field = FieldRect(3);
    const int x0 = field.x + 5, width = field.width - 10, y = field.y + 4;
    // Just inside the start and the end of the bar.
    EXPECT_EQ(IsBlue(image, x0 + 2, y), c.filled > 0.0) << c.value;
    EXPECT_EQ(IsBlue(image, x0 + width - 3, y), c.filled >= 1.0) << c.value;
    if (c.value == 45) {
      EXPECT_TRUE(IsBlue(image, x0 + static_cast<int>(width * 0.45) - 3, y));
      EXPECT_FALSE(IsBlue(image, x0 + static_cast<int>(width * 0.45) + 3, y));
      if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR"))
        image.SaveFile(wxString::FromUTF8(folder) + "/c2.png", wxBITMAP_TYPE_PNG);
    }
  }
  // Still there after the status bar repainted on its own.
  frame_->Status().SetStatusInfo(150, "Saving", "Engine.kpj");
  Refresh();
  Bar()->Refresh();
  const wxImage again = Screen();
  EXPECT_TRUE(IsBlue(again, FieldRect(3).x + 7, FieldRect(3).y + 4));

  frame_->Status().SetStatusInfo(-1, "", "");
  Refresh();
  const wxImage cleared = Screen();
  EXPECT_FALSE(IsBlue(cleared, FieldRect(3).x + 7, FieldRect(3).y + 4));
  EXPECT_EQ(Field(4), "");
}

// A long operation on the GUI thread (a recalculation) gives the toolkit no time to paint: its progress reaches
// the screen while it runs, read here before any event is handled.
TEST_F(MainFrameStatus, ProgressReachesTheScreenWhileTheOperationStillRuns) {
  wxMilliSleep(110);
  {
    ProgressDialog progress("data.001", wxEmptyString, 101, frame_);
    progress.Update(60, "Analysing Channel CYLPR1");
    const wxImage working = kordal::test::CaptureScreen(wxRect(Bar()->GetScreenPosition(), Bar()->GetSize()));
    ASSERT_TRUE(working.IsOk());
    EXPECT_TRUE(IsBlue(working, FieldRect(3).x + static_cast<int>(FieldRect(3).width * 0.3), FieldRect(3).y + 4));
  }
  Refresh();
  EXPECT_FALSE(IsBlue(Screen(), FieldRect(3).x + 7, FieldRect(3).y + 4));
}

// The recording's progress indicator has no task-bar button here: the status bar draws it over
// the fourth field while the first keeps the state of the run; the 0 that a recording and a run
// leave at their end shows no bar at all.
TEST_F(MainFrameStatus, ARecordingsProgressLeavesTheStateAndEndsWithoutABar) {
  AcquireSimulated();
  const auto recording_progress = [this](long value) { PostRecordingProgress(value); };
  const auto bar_shown = [this] { return IsBlue(Screen(), FieldRect(3).x + 7, FieldRect(3).y + 4); };
  recording_progress(40);
  Refresh();
  EXPECT_TRUE(Field(0).StartsWith("Acquiring Simulated Data"));
  EXPECT_EQ(Field(3), "");
  EXPECT_TRUE(bar_shown());
  recording_progress(0);  // the recording saved, the run goes on
  Refresh();
  EXPECT_TRUE(Field(0).StartsWith("Acquiring Simulated Data"));
  EXPECT_EQ(Field(3), "Statistics: 0.0 ms");
  EXPECT_FALSE(bar_shown());
  recording_progress(-1);  // pulsing: nothing to draw
  Refresh();
  EXPECT_FALSE(bar_shown());
  // A long operation meanwhile has the bar and the first field.
  recording_progress(40);
  frame_->Status().SetStatusInfo(70, "Saving", "Engine.kpj");
  Refresh();
  EXPECT_EQ(Field(0), "Saving");
  EXPECT_TRUE(IsBlue(Screen(), FieldRect(3).x + static_cast<int>(FieldRect(3).width * 0.6), FieldRect(3).y + 4));
  frame_->Status().SetStatusInfo(-1, "", "");
  recording_progress(0);
  Refresh();
  EXPECT_FALSE(bar_shown());
  daq_->daq_status = DAQ_OFFLINE;
}

// While a recording runs, its text and its bar tell the same count: "Recording 41 of 100
// cycles" beside a bar 41 % full, whatever share the recording thread last posted.
TEST_F(MainFrameStatus, ARecordingsTextAndBarTellTheSameCount) {
  AcquireSimulated();
  daq_->recording_active = 1;
  daq_->recording_cycles = 100;
  daq_->recorded_cycles = 41;
  PostRecordingProgress(37);  // posted a few cycles before
  Refresh();
  EXPECT_TRUE(Field(0).StartsWith("Recording 41 of 100 cycles")) << Field(0);
  const wxRect field = FieldRect(3);
  // The bar's inside runs from 5 pixels right of the field's edge over its width less 10.
  const auto filled_at = [&](double share) {
    return IsBlue(Screen(), field.x + 5 + static_cast<int>((field.width - 10) * share), field.y + field.height / 2);
  };
  EXPECT_TRUE(filled_at(0.40)) << "the bar shows the 41 % the text tells";
  EXPECT_FALSE(filled_at(0.42));
  daq_->recording_active = 0;
  daq_->daq_status = DAQ_OFFLINE;
}

TEST_F(MainFrameStatus, RemoteUnitSetsItsToolTipOnceAndMovesTheSlider) {
  daq_->vendor = VENDOR_REMOTE;
  daq_->remote_state = 0;
  frame_->Windows().UpdateMaxCycles();
  Refresh();
  wxWindow* icon = nullptr;
  for (wxWindow* child : Bar()->GetChildren())
    if (dynamic_cast<wxStaticBitmap*>(child)) icon = child;
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->GetToolTip(), nullptr);
  // The host and port are the options' (the program's own test shows them); none here.
  EXPECT_TRUE(icon->GetToolTipText().StartsWith("Failed to connect to "));
  icon->SetToolTip("changed by the test");
  Refresh();
  EXPECT_EQ(icon->GetToolTipText(), "changed by the test") << "set only when the state changes";

  daq_->remote_state = 3;
  AcquireCycles(100);
  frame_->Windows().UpdateMaxCycles();
  daq_->display_cycle = 7;
  Refresh();
  EXPECT_TRUE(icon->GetToolTipText().StartsWith("Connected to "));
  wxSlider* slider = nullptr;
  wxTextCtrl* entry = nullptr;
  for (wxWindow* child : Bar()->GetChildren()) {
    if (auto* s = dynamic_cast<wxSlider*>(child)) slider = s;
    if (auto* t = dynamic_cast<wxTextCtrl*>(child)) entry = t;
  }
  ASSERT_TRUE(slider && entry);
  EXPECT_EQ(slider->GetValue(), 6);
  EXPECT_EQ(entry->GetValue(), "7");
}

TEST_F(MainFrameStatus, TitleAndModifiedMark) {
  frame_->Projects().UpdateTitle();
  EXPECT_EQ(frame_->GetTitle(), "KordalRT 26.9");
  int titles = 0;
  frame_->SetTitle("x");
  EXPECT_FALSE(frame_->Projects().SetModified());
  titles += frame_->GetTitle() != "x";
  EXPECT_EQ(frame_->GetTitle(), "KordalRT 26.9*") << "an unnamed project shows its change too";
  frame_->SetTitle("x");
  EXPECT_TRUE(frame_->Projects().SetModified());
  titles += frame_->GetTitle() != "x";
  EXPECT_EQ(titles, 1) << "a second SetModified leaves the title alone";
  frame_->Projects().ClearModified();
  EXPECT_FALSE(frame_->Projects().IsModified());
  EXPECT_EQ(frame_->GetTitle(), "KordalRT 26.9");
}

TEST_F(MainFrameStatus, CountDataSourcesLeavesOutTheAcquisitionsOwn) {
  EXPECT_EQ(frame_->Projects().CountDataSources(), 0u);
  DataSource* own = frame_->Projects().CreateDAQDataSource();
  ASSERT_NE(own, nullptr);
  daq_->daq_source = own;
  EXPECT_EQ(frame_->Projects().CountDataSources(), 0u);
  wxToolBar* bar = frame_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  frame_->Commands().UpdateToolbarState();
  EXPECT_FALSE(bar->GetToolEnabled(1225));
  EXPECT_TRUE(bar->GetToolState(1320)) << "the hand tool";
  EXPECT_FALSE(bar->GetToolState(1319));
  daq_->daq_source = nullptr;
  EXPECT_EQ(frame_->Projects().CountDataSources(), 1u);
  frame_->Commands().UpdateToolbarState();
  EXPECT_TRUE(bar->GetToolEnabled(1225));
  daq_->daq_source = own;
}

TEST_F(MainFrameStatus, PasteFollowsTheDiagramOnTheClipboard) {
  wxToolBar* bar = frame_->GetToolBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject("plain text"));
  wxTheClipboard->Close();
  frame_->Commands().UpdateToolbarState();
  EXPECT_FALSE(bar->GetToolEnabled(1203));
  ASSERT_TRUE(wxTheClipboard->Open());
  auto* diagram = new wxCustomDataObject(kordal::app::DiagramClipboardFormat());
  diagram->SetData(7, "frame_7");
  wxTheClipboard->SetData(diagram);
  wxTheClipboard->Close();
  frame_->Commands().UpdateToolbarState();
  EXPECT_TRUE(bar->GetToolEnabled(1203));
}

}  // namespace
