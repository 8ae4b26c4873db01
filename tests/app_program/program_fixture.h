#pragma once
// The program's start in a test: a KordalRT application object with its folders, registry
// file and secret store in a fresh temporary folder, started as the widget library's
// application. Each test starts and ends the widget library itself.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"
#include "tests/app/gui/main_frame_fixture.h"
#include "util/gui/messages.h"

namespace kordal::test {

namespace fs = std::filesystem;

class TestApp : public KordalRT {
 public:
  bool headless = false;
  bool reloadDataAtStart = false;
  bool shown_during_start = false;
  // Runs once start-up has installed its report hooks (a test's LogCapture goes here).
  std::function<void()> afterLogHooks;
  void InitialiseAppConfig() override {
    if (afterLogHooks) afterLogHooks();
    KordalRT::InitialiseAppConfig();
    options->headless = headless;
    options->reloadDataAtStart = reloadDataAtStart;
  }
};

// Answers the hardware-template offer of a first start from a script: the chosen position,
// or Cancel (the default) as a user who declines it.
class ScriptedTemplateUi : public kordal::dialogs::HardwareTemplateUi {
 public:
  std::optional<std::size_t> position;
  std::vector<std::string> labels;
  std::size_t initial = 0;
  int asked = 0;
  std::optional<std::size_t> ChooseTemplate(const std::vector<std::string>& shown, std::size_t start) override {
    ++asked;
    labels = shown;
    initial = start;
    return position;
  }
  std::optional<std::string> ChooseImportFile(const std::string&) override { return std::nullopt; }
  void ReportRefusedImport(const std::string&) override {}
};

class StartupGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temporary_.emplace("kordal_program", "config/KordalRT.conf");
    home_ = temporary_->path;
    registry_ = temporary_->registry;
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    // A first start offers the templates; nobody is there to choose, so it is declined.
    kordal::dialogs::SetHardwareTemplateUi(&templates_);
  }
  void TearDown() override {
    kordal::dialogs::SetHardwareTemplateUi(nullptr);
    temporary_.reset();
  }

  // Puts the build's recording of the simulated engine into the program folder, where an
  // installed program has it.
  void InstallVirtualEngine() {
    const fs::path shipped = fs::path(KORDAL_BINARY_DIR) / "app" / "virtual_engine.dat";
    ASSERT_TRUE(fs::exists(shipped)) << shipped;
    fs::create_directories(home_ / "bin");
    fs::copy_file(shipped, home_ / "bin" / "virtual_engine.dat", fs::copy_options::overwrite_existing);
  }

  // Starts the widget library with `app` as its application and runs start-up.
  bool Start(TestApp* app) {
    app->folders = {(home_ / "data").string(), (home_ / "docs").string(), (home_ / "bin").string()};
    app->secretStore = {[] { return false; }, nullptr, nullptr};
    wxApp::SetInstance(app);
    int argc = 1;
    static char name[] = "kordalrt";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) return false;
    return app->CallOnInit();
  }

  // Start, then the window with the acquisition's set-up; null when either is missing.
  MainFrame* StartWithDAQ(TestApp* app) {
    if (!Start(app)) return nullptr;
    MainFrame* frame = app->mainFrame;
    return frame && frame->GetDAQ() ? frame : nullptr;
  }

  wxString Value(const wxString& key) {
    wxFileConfig config("KordalRT", "Meridel", wxString::FromUTF8(registry_), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    wxString value;
    return config.Read(key, &value) ? value : wxString("<missing>");
  }

  // Closes the window (unless it is closing already) and ends the program as the widget
  // library would, up to the library's clean-up, which deletes `app`: what the program left in
  // its application object can be checked in between.
  void Exit(TestApp* app) {
    if (MainFrame* frame = app->mainFrame; frame && !frame->IsClosing()) app->CallAfter([frame] { frame->Close(); });
    app->OnRun();
    app->OnExit();
  }
  // Exit and the widget library's clean-up: `app` is gone afterwards.
  void Finish(TestApp* app) {
    Exit(app);
    wxEntryCleanup();
  }

  // A set-up to acquire: the simulated sixteen-cylinder engine with a short ring (20 cycles
  // and 5 more of buffer), its live data file built; false when that fails.
  static bool PrepareSimulatedRun(DAQStructure* daq) {
    constexpr int32_t kSixteenCylinders = 11;
    ResetDAQConfig(daq, kSixteenCylinders, "");
    daq->vendor = VENDOR_SIMULATED;
    daq->cycles = 20;
    daq->buffer_cycles = 5;
    return InitialiseDAQStructures(daq->daq_source->file, daq->daq_source->analysis, daq, daq->clock_type,
                                   daq->cycles + daq->buffer_cycles, daq->cycles);
  }

  // Starts `*app` with its reports kept in `capture` rather than shown (an error box would
  // wait for a user) and prepares a simulated run (PrepareSimulatedRun); the window, or null
  // when either failed. The widget library deletes an application it could not start (no
  // display): `*app` is then null.
  MainFrame* StartForASimulatedRun(TestApp** app, std::unique_ptr<LogCapture>* capture) {
    (*app)->afterLogHooks = [capture] { *capture = std::make_unique<LogCapture>(LOG_SILENT); };
    if (!Start(*app)) {
      if (wxApp::GetInstance() != *app) *app = nullptr;
      return nullptr;
    }
    MainFrame* frame = (*app)->mainFrame;
    if (frame == nullptr || frame->GetDAQ() == nullptr) return nullptr;
    DAQStructure* daq = frame->GetDAQ();
    // The set-up changes under the XCP slave, which starts with the program, as the program's
    // own set-up changes do: once it runs it is paused, and restarted on the new set-up.
    constexpr uint32_t kXCPRunning = 2;
    RunEventLoopUntil([daq] { return daq->xcp_state.load() == kXCPRunning; }, 10000);
    const bool paused = frame->Runs().PauseXCPThread();
    const bool prepared = PrepareSimulatedRun(daq);
    if (paused) {
      // Running again on the new set-up before the test changes what the slave serves.
      daq->xcp_restart_request.store(1);
      RunEventLoopUntil([daq] { return daq->xcp_state.load() == kXCPRunning; }, 10000);
    }
    return prepared ? frame : nullptr;
  }

  fs::path home_;
  std::string registry_;
  ScriptedTemplateUi templates_;

 private:
  std::optional<TemporaryHome> temporary_;
};

// A test of the program started for a simulated run (StartSimulatedRun), ended at the test's
// end at the latest.
class SimulatedProgramTest : public StartupGuiTest {
 protected:
  void TearDown() override {
    FinishProgram();
    StartupGuiTest::TearDown();
  }

  // StartForASimulatedRun into the members below; the test fails when the window is missing.
  void StartSimulatedRun() {
    app_ = new TestApp;
    frame_ = StartForASimulatedRun(&app_, &capture_);
    ASSERT_NE(frame_, nullptr);
    daq_ = frame_->GetDAQ();
  }
  // Ends the program unless it was not started or has ended.
  void FinishProgram() {
    if (app_) Finish(app_);
    app_ = nullptr;
    frame_ = nullptr;
    daq_ = nullptr;
  }

  TestApp* app_ = nullptr;
  MainFrame* frame_ = nullptr;
  DAQStructure* daq_ = nullptr;
  std::unique_ptr<LogCapture> capture_;
};

}  // namespace kordal::test
