// Starts the widget library once for a GUI test program (linked into every gui/ test).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {
class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int argc = 1;
    static char name[] = "kordal_gui_tests";
    char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display: run under xvfb-run";
    ASSERT_TRUE(wxTheApp->CallOnInit());
  }
  void TearDown() override { wxEntryCleanup(); }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);
}  // namespace
