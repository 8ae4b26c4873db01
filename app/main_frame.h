#pragma once
// MainFrame: the program's one top-level window and the owner of the acquisition.
//
// An MDI parent frame whose client area holds the diagram, data-list and dyno child windows,
// with a tab bar under it, a tool bar (or a ribbon), and a status bar that carries the cycle
// controls. It owns the DAQStructure (created by the constructor, offline, with one
// configuration hold), the list of open data sources, and the resident worker threads, which
// InitialiseDAQ starts and the close handling ends.
//
// Start-up (KordalRT::OnInit) creates it hidden and then calls the commands' CreateMenuBar, creates the
// status bar, the status panel's CreateCycleControls, SetInterfaceHidden, the commands' CheckCrashReports,
// InitialiseDAQ, StartTimer and the project controller's ClearModified and UpdateTitle.
// Closing the window (OnClose) asks what it must, ends every worker thread in a fixed order
// (the resident ones within a time-out), releases the DAQStructure and the data sources,
// destroys the child windows and the window, and ends the main loop.
//
// Members are used by the GUI thread only; worker threads read `daq` (fixed after
// construction) and use the message helpers of util/gui/messages.h.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/main_commands.h"
#include "app/mdi/child_frame_host.h"
#include "app/mdi/child_windows.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/projects/project_controller.h"
#include "app/run/run_controller.h"
#include "app/shared/display_update_guard.h"
#include "app/status/status_panel.h"
#include "util/gui/progress.h"

namespace kordal::acquisition {
class DisplayThread;
}
namespace kordal::app {
class CommandsLink;
class ProjectsLink;
class RunLink;
class StatusLink;
class WindowsLink;
}  // namespace kordal::app
namespace kordal::comms {
class RemoteThread;
}
namespace kordal::device {
class Subscription;
}
namespace kordal::gui {
class DeviceEventWatch;
}
class wxLogNull;
struct DAQStructure;
struct DataSource;

class MainFrame : public wxWin11ModernMDIParentFrame,
                  public kordal::gui::StatusSink,
                  public ViewsHold,
                  public kordal::app::ChildFrameHostProvider,
                  public kordal::app::WindowEvents {
 public:
  MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~MainFrame() override;

  // The menus, tool bar or ribbon, printer set-up and most commands (app/commands/main_commands.h).
  kordal::app::MainCommands& Commands() { return *commands_; }
  // Brings the acquisition to the offline, ready state and starts the resident threads;
  // false without a DAQStructure or when a resident thread failed (see acquisition_start.h).
  bool InitialiseDAQ();

  // The virtual engine.
  void Load_Virtual_Engine();
  // Starting and stopping runs (app/run/run_controller.h).
  kordal::app::RunController& Runs() { return *runs_; }
  // Stores `hidden` as the options' headless flag (and the message boxes' copy of it), hides
  // the window when it is set and shows it otherwise, and paints what is pending at once.
  void SetInterfaceHidden(bool hidden);
  // The project, its tab bar and the data sources (app/projects/project_controller.h).
  kordal::app::ProjectController& Projects() { return *projects_; }

  // The status bar, its readouts, progress and cycle controls (app/status/status_panel.h).
  kordal::app::StatusPanel& Status() { return *status_; }
  // The child windows, their render tick, tabs and arrangement (app/mdi/child_windows.h).
  kordal::app::ChildWindows& Windows() { return *windows_; }
  // What the child windows ask of this window (app/mdi/child_frame_host.h).
  kordal::app::ChildFrameHost* GetChildFrameHost() override { return windows_->GetChildFrameHost(); }

  DAQStructure* GetDAQ() const { return daq; }
  bool IsClosing() const { return closing; }
  // The commands' tool bar; null with the ribbon (and once the commands are gone).
  wxToolBar* GetToolBar() const override;

  // Progress of a ProgressDialog (kordal::gui::StatusSink): SetStatusInfo.
  void ShowProgress(int code, const wxString& title, const wxString& message) override;

  // The display guard's hold on the views (app/shared/display_update_guard.h): the child
  // windows suspend and resume them.
  void SetViewsSuspended(bool suspend) override;
  // The display guards alive: the last one to close resumes the views.
  void OpenDisplayGuard() override { ++displayGuards_; }
  // True when the guard closed was the last one alive.
  bool CloseDisplayGuard() override { return displayGuards_ > 0 && --displayGuards_ == 0; }
  // Window layout, tab pages, full screen and exit; page, diagram and source menus
  void OnSize(wxSizeEvent& event) override;
  void OnDPIChanged(wxDPIChangedEvent& event) override;
  void OnFullScreen(wxCommandEvent& event) override;
  void OnKeyDown(wxKeyEvent& event) override;
  void OnExit(wxCommandEvent& event) override;
  void OnExitWithoutSaving(wxCommandEvent& event) override;
  bool IsExitWithoutSaving() const { return exitWithoutSaving_; }
  // The close handling reports how a close ended: a close the user declined clears the
  // exit-without-saving flag, one deferred until the acquisition has finished keeps it.
  void NoteCloseOutcome(kordal::app::CloseOutcome outcome);
  void OnRelayout(wxCommandEvent& event) override;
  // The picture the "Fullscreen" tool shows now.
  const char* GetFullScreenImage() const { return fullScreenImage_; }
  // The window's normal rectangle and state, as "GUI" stores them.
  kordal::app::WindowPlacement GetPlacement() const;
  // Gives the remote-unit thread this window's remote-state event and run state, and the
  // options' remote address and port, read at each connection.
  void ConnectRemoteThread(kordal::comms::RemoteThread* thread, const std::string& remotePath);
  // Hands the options' "Minimum Display Update" to the display thread; nothing without either.
  void ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display);
  // Sets the closing flag as the close does, so that tests can post events into a closing
  // window that still has its acquisition.
  void SetClosingForTesting(bool value) { closing = value; }

  // How long the close waits for the resident threads to end.
  static constexpr std::chrono::milliseconds kThreadEndTimeout{5000};

 private:
  // Closing the window (app/startup/main_frame_close.cpp): every way of ending the program passes
  // through OnClose. A close waits while a stop waits for the run threads or the acquisition
  // is finishing (the finished event completes it); a close that may be refused asks before
  // leaving a running acquisition and offers every changed data file for saving, and Cancel
  // or a failed save refuses it with the run untouched; then the acquisition is told to
  // finish and the tidy-up (app/startup/tidy_up.h) ends every thread and frees everything.
  void OnClose(wxCloseEvent& event) override;
  class CloseTarget;
  // True while a stop waits for the run threads or the acquisition is finishing.
  bool CloseMustWait() const;
  void DeferClose(wxCloseEvent& event);
  // The save questions; false when the close is to be refused (`can_refuse` only). A file
  // answered "Don't Save" by a close that was then deferred is not asked about again when
  // that close goes ahead.
  bool OfferChangedDataFiles(bool can_refuse);
  // Asks before a close whether a changed project that has no file yet is to be saved: Yes,
  // No and, where the close may be refused, Cancel; Yes runs Save Project As at once. False
  // when the close is to be refused (Cancel, or a Save As that was cancelled or failed).
  bool OfferProjectSave(bool can_refuse);
  // The tidy-up's thread part for a window destroyed without its close.
  void ReleaseWorkersNow();
  bool closeInProgress_ = false;  // the close runs its questions or waits
  // Answered "Don't Save" by a deferred close: the source and its id, which a source opened
  // in its place meanwhile would not share.
  std::vector<std::pair<const DataSource*, uint32_t>> notSavedForClose_;

  DAQStructure* daq = nullptr;
  // The child windows and their link (app/windows_link.h).
  std::unique_ptr<kordal::app::WindowsLink> windowsLink_;
  std::unique_ptr<kordal::app::ChildWindows> windows_;
  bool exitRequested = false;
  uint32_t displayGuards_ = 0;
  bool closing = false;
  kordal::device::Subscription* deviceNotification = nullptr;
  // Hands the kernel's device notices to kordal::app::NoteDeviceNotice on the GUI thread.
  std::unique_ptr<kordal::gui::DeviceEventWatch> deviceWatch_;
  std::unique_ptr<wxLogNull> logSuppressor;
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

  // The units and the links through which each reaches the others (app/unit_links.h).
  std::unique_ptr<kordal::app::StatusLink> statusLink_;
  std::unique_ptr<kordal::app::StatusPanel> status_;
  std::unique_ptr<kordal::app::RunLink> runLink_;
  std::unique_ptr<kordal::app::RunController> runs_;
  std::unique_ptr<kordal::app::CommandsLink> commandsLink_;
  std::unique_ptr<kordal::app::MainCommands> commands_;
  std::unique_ptr<kordal::app::ProjectsLink> projectsLink_;
  std::unique_ptr<kordal::app::ProjectController> projects_;

  bool exitWithoutSaving_ = false;
  const char* fullScreenImage_ = "FULLSCREEN";

  // The window system here tells no restored rectangle of a maximised or minimised window:
  // the last one seen while the window was neither is kept (OnMove, OnSize).
  wxRect normalRect_;
  void RememberNormalRect();
  void OnMove(wxMoveEvent& event) override;
};
