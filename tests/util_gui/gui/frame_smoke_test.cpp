// Opens a real frame under Xvfb: the harness every GUI test builds on.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

TEST(GuiHarness, FrameOpensAndCloses) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(320, 200));
  frame->Show();
  wxTheApp->Yield(true);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(frame->GetTitle(), "KordalRT");
  frame->Destroy();
  wxTheApp->Yield(true);
}
