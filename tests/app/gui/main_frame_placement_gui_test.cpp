// The main window's normal rectangle as Save All stores it in "GUI": the last rectangle of a
// window that was neither maximised nor minimised, kept through a later maximise or minimise.
#include <gtest/gtest.h>
#include <signal.h>
#include <wx/utils.h>

#include "app/main_frame.h"
#include "main_frame_fixture.h"

namespace {

using kordal::test::RunEventLoopFor;

// The window manager scripts/setup installs, on the test's display while it runs: without one
// nothing maximises a window.
class MainFramePlacement : public kordal::test::MainFrameTest {
 protected:
  MainFramePlacement() : MainFrameTest("kordal_placement") {}
  void SetUp() override {
    MainFrameTest::SetUp();
    windowManager_ = wxExecute("openbox --sm-disable", wxEXEC_ASYNC);
    RunEventLoopFor(300);
  }
  void TearDown() override {
    MainFrameTest::TearDown();
    if (windowManager_ > 0) ::kill(static_cast<pid_t>(windowManager_), SIGTERM);
  }
  long windowManager_ = 0;
};

TEST_F(MainFramePlacement, AMovedAndResizedWindowStoresItsRectangleAsNormal) {
  MainFrame* frame = MakeFrame(wxSize(640, 480));
  frame->Show();
  RunEventLoopFor(50);
  frame->SetSize(120, 80, 700, 500);
  RunEventLoopFor(100);
  const wxRect shown = frame->GetRect();
  kordal::app::WindowPlacement placement = frame->GetPlacement();
  EXPECT_EQ(placement.normal, shown);
  EXPECT_FALSE(placement.maximised);
  EXPECT_FALSE(placement.minimised);
  EXPECT_EQ(kordal::app::FormatWindowGeometry(placement),
            wxString::Format("%d %d %d %d 0", shown.x, shown.y, shown.width, shown.height));

  frame->Maximize(true);
  RunEventLoopFor(200);
  ASSERT_TRUE(frame->IsMaximized()) << "the window manager maximises it";
  placement = frame->GetPlacement();
  EXPECT_TRUE(placement.maximised);
  EXPECT_EQ(placement.normal, shown) << "the rectangle before the maximise";

  frame->Maximize(false);
  RunEventLoopFor(200);
  frame->Iconize(true);
  RunEventLoopFor(200);
  ASSERT_TRUE(frame->IsIconized());
  placement = frame->GetPlacement();
  EXPECT_TRUE(placement.minimised);
  EXPECT_FALSE(placement.maximised);
  EXPECT_EQ(placement.normal, shown) << "the rectangle before the minimise";
}

}  // namespace
