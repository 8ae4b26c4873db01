#pragma once
// What the main-window tests share. The main window reads and writes the registry from its
// constructor to its destructor, so every test gets a home folder of its own with the
// registry file in it before the window is made, and loses both only after the window has
// gone. Tests that run the whole program (tests/app_program/) take the home folder alone.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/string.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/main_frame.h"
#include "app/shared/startup_settings.h"
#include "tests/app/gui/gui_support.h"

namespace kordal::test {

// A fresh folder "<prefix>_<process>_<test>" in the temporary folder (what an earlier run
// left there is removed first) whose `registry_name` is the registry file until the home
// goes; then the registry is the default again and the folder is removed.
class TemporaryHome {
 public:
  explicit TemporaryHome(const std::string& prefix, const std::string& registry_name = "KordalRT.conf")
      : path(std::filesystem::temp_directory_path() /
             (prefix + "_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        registry((path / registry_name).string()) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    kordal::app::SetRegistryFile(registry);
  }
  ~TemporaryHome() {
    kordal::app::SetRegistryFile("");
    std::error_code ignored;  // a folder a test still holds open is left for the system to clear
    std::filesystem::remove_all(path, ignored);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path path;
  const std::string registry;
};

// Stores `value` under `key` in the registry file, on disk at once.
inline void StoreSetting(const wxString& key, const wxString& value) {
  auto settings = kordal::app::OpenRegistry();
  settings->Write(key, value);
  settings->Flush();
}

// A test with a home folder of its own and at most one main window, which the test makes
// with MakeFrame and the fixture destroys. A fixture that adds its own SetUp or TearDown
// calls these first and last.
class MainFrameTest : public ::testing::Test {
 protected:
  // `prefix` names the home folder; `settle_ms` is how long the event loop runs after the
  // window is destroyed, for its pending events and idle-time deletions.
  explicit MainFrameTest(std::string prefix, int settle_ms = 50) : prefix_(std::move(prefix)), settle_ms_(settle_ms) {}

  void SetUp() override {
    temporary_.emplace(prefix_);
    home_ = temporary_->path;
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    frame_ = nullptr;
    RunEventLoopFor(settle_ms_);
    temporary_.reset();
  }

  // The main window at the top left of the screen, not shown, as start-up makes it.
  MainFrame* MakeFrame(const wxSize& size) {
    frame_ = new MainFrame(nullptr, wxID_ANY, "KordalRT", wxPoint(0, 0), size, wxDEFAULT_FRAME_STYLE);
    return frame_;
  }
  // The main window with "Interface" stored as `interface_kind` first (the default without
  // one), built as start-up builds it up to the menu bar, shown for `shown_ms`.
  MainFrame* MakeFrameWithMenus(const std::optional<wxString>& interface_kind, const wxSize& size, int shown_ms) {
    if (interface_kind) StoreSetting("Interface", *interface_kind);
    MakeFrame(size);
    frame_->SetMenuBar(frame_->Commands().CreateMenuBar());
    frame_->Show();
    RunEventLoopFor(shown_ms);
    return frame_;
  }
  // Opens menu `position` of the bar as the toolkit does and returns it.
  wxMenu* OpenMenu(int position) {
    wxMenu* menu = frame_->GetMenuBar()->GetMenu(position);
    wxMenuEvent event(wxEVT_MENU_OPEN, 0, menu);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
    return menu;
  }
  // Sends the window menu command `id` as a click on its item does.
  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
  }
  const std::string& RegistryFile() const { return temporary_->registry; }

  std::filesystem::path home_;
  MainFrame* frame_ = nullptr;

 private:
  std::string prefix_;
  int settle_ms_;
  std::optional<TemporaryHome> temporary_;
};

}  // namespace kordal::test
