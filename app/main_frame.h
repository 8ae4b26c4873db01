#pragma once
// MainFrame: the program's one top-level window and the owner of the acquisition.
//
// An MDI parent frame whose client area holds the diagram, data-list and dyno child windows,
// with a tab bar under it, a tool bar (or a ribbon), and a status bar that carries the cycle
// controls. It owns the DAQStructure (created by the constructor, offline, with one
// configuration hold), the list of open data sources, and the resident worker threads, which
// InitialiseDAQ starts and the close handling ends.
//
// Start-up (KordalRT::OnInit) creates it hidden and then calls CreateMenuBar, creates the
// status bar, CreateCycleControls, SetInterfaceHidden, CheckCrashReports, InitialiseDAQ,
// StartTimer, ClearModified and UpdateTitle. Closing the window (OnClose) ends the resident
// threads within a time-out, releases the DAQStructure and the data sources, and destroys the
// window, after which the main loop ends.
//
// Members are used by the GUI thread only; worker threads read `daq` (fixed after
// construction) and use the message helpers of util/gui/messages.h.
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/acquisition_start.h"
#include "app/modern_mdi_parent_frame.h"
#include "app/run_control.h"
#include "app/run_start.h"
#include "app/support_commands.h"
#include "daq/daq_structure.h"
#include "platform/devices/device_events.h"

class wxLogNull;
class wxMessageBoxFrame;
class wxPageSetupDialogData;
class wxPrintData;
class wxRibbonBar;
class wxRibbonButtonBar;
class wxTimer;
class wxTimerEvent;
struct DataSource;

// GUI run states of the run buttons.
enum GuiRunState : int32_t { kRunStarting = 1, kRunOnline = 2, kRunStopping = 3, kRunOffline = 4 };

class MainFrame : public wxWin11ModernMDIParentFrame {
 public:
  MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~MainFrame() override;

  // Fills `bar` with the 28 tools of the classic tool bar, sized for `frame`'s display, with
  // Go Online and Record disabled until the run state is known. Nothing for a null bar.
  static void BuildToolBar(MainFrame* frame, wxToolBar* bar);
  // Builds the ribbon (nine pages, the File and Home panels, Home active) and returns it;
  // remembers the button bar of the run buttons. Called once, by the constructor.
  wxRibbonBar* CreateRibbon();

  // The menu bar to install, or null when the ribbon is used. Both arguments are ignored.
  wxMenuBar* CreateMenuBar(int view_kind = 0, const wxString& title = wxString());
  // Gives the status bar its five fields and creates the cycle controls in it; without a
  // status bar the control pointers stay null.
  void CreateCycleControls();
  // Decides whether waiting crash reports are uploaded, asking when the settings say so.
  void CheckCrashReports();
  // Brings the acquisition to the offline, ready state and starts the resident threads;
  // false without a DAQStructure or when a resident thread failed (see acquisition_start.h).
  bool InitialiseDAQ();

  // Acquisition data sources and the virtual engine.
  DataSource* CreateDAQDataSource();
  DataSource* NewDAQFileDataSource();
  void Load_Virtual_Engine();

  // Parts the later commands complete; each does the least start-up and close need.
  void UpdateMaxCycles();
  void UpdateToolbarState() {}
  // Stores `hidden` as the options' headless flag (and the message boxes' copy of it), hides
  // the window when it is set and shows it otherwise, and paints what is pending at once.
  void SetInterfaceHidden(bool hidden);
  bool LoadProject(const wxString& path, bool report_errors);
  DataSource* LoadDataFile(const wxString& file_name, const wxString& display_name, int format, bool into_acquisition,
                           bool add_to_list, bool quiet, int analysis_option);
  void SetCurrentCycle(uint32_t cycle);
  void StartTimer() {}
  void ClearModified() { modified = false; }
  void UpdateTitle() {}
  void SetStatusField(int field, const wxString& text);

  // Clears and answers the crash-report upload request (the housekeeping thread's side).
  bool TakeCrashUploadRequest();

  // Support commands (app/support_commands.h); the event table binds them to their ids.
  void OnExportHardwareLog(wxCommandEvent& event);
  void OnUploadHardwareLog(wxCommandEvent& event);
  void OnUploadDAQDebug(wxCommandEvent& event);
  void OnUploadCrashReports(wxCommandEvent& event);
  void OnCheckForUpdates(wxCommandEvent& event);
  // The DAQ hardware report of this window's DAQStructure (app/daq_hardware_report.h).
  bool SaveDAQHardwareLog(wxString path);
  // Uploads a support file; 1 when it was uploaded (see app/support_commands.h).
  int UploadFile(const wxString& path);

  // Run buttons, render pace, recording, go and record requests, XCP pause and remote
  // (app/main_frame_run.cpp; the rules without the window are app/run_control.h).
  // Stores the run state and dresses the Start/Stop and Record controls of the tool bar or
  // the ribbon; nothing without a DAQStructure.
  void SetRunButtons(int32_t state);
  // The render timer's pace: 10 ms while a run goes on (fast), 100 ms otherwise; restarts the
  // timer only when the pace changes. Logs "TimedRender() called before StartTimer()" without
  // a render timer.
  void TimedRender(bool fast);
  // Switches the recording flag and its companions, then re-applies the run buttons.
  void UpdateRecordingState(bool recording);
  // False while a recording runs; otherwise clears the capture counters and starts one.
  bool StartRecording();
  // Ends the recording and saves what it captured (see kordal::app::FinishRecording); true.
  bool StopRecording();
  // Any thread: queue the go-online, go-offline, start- or stop-recording event to `frame`
  // (nothing but the log line for a null frame); true.
  static bool GoOnline(MainFrame* frame);
  static bool GoOffline(MainFrame* frame);
  static bool GoStartRecording(MainFrame* frame);
  static bool GoStopRecording(MainFrame* frame);
  // The XCP pause and the remote hand-overs (kordal::app::PauseXCP, UpdateRemoteConfig,
  // DownloadRemoteConfig); they sleep without dispatching events.
  bool PauseXCPThread();
  void UpdateRemote();
  void GetRemoteConfig();
  // Re-applies the run buttons of the current run state and the tool-bar state.
  void RefreshInterface();
  // Tests replace the waits' sleep and the recording-file dialog.
  void SetRunSleeper(kordal::app::Sleeper sleep) { runSleeper_ = std::move(sleep); }
  void SetRecordingDialog(std::function<kordal::app::RecordingDialogAnswer(uint32_t, const std::string&)> ask) {
    recordingDialog_ = std::move(ask);
  }
  bool IsFastRender() const { return fastRender; }

  // Stopping a run (app/main_frame_stop.cpp; the rules without the window are app/run_stop.h).
  // Handlers of the go-offline and acquisition-finished events; the constructor binds them.
  void OnGoOffline(wxCommandEvent& event);
  void OnDAQFinished(wxCommandEvent& event);
  void OnDAQFinishedClose(wxCommandEvent& event);
  // The stop sequence. `wait`: wait for the run threads (the finished events); false when the
  // start failed before the acquisition thread ran. Whatever `wait` says, nothing is released
  // or processed while a run thread is alive: the window stays stopping and tries again every
  // second (kStopRetryInterval) until the last run thread has ended. A start that failed
  // calls it with false after setting a running status to finishing; the threads it never
  // created must not be left initialising (the stop would wait for them).
  void DAQFinished(bool wait);
  // Waits for the run threads (kordal::app::WaitForRunThreads); true when it timed out.
  bool WaitForDAQToFinish(uint32_t timeout_ms, int wanted_state);
  // True while a stop waits for run threads that outlived its wait.
  bool IsStopPending() const { return stopPending_; }
  static constexpr int kStopRetryInterval = 1000;  // ms

  DAQStructure* GetDAQ() const { return daq; }
  DataSource* GetDataSources() const { return dataSources; }
  int32_t GetGuiRunState() const { return guiRunState; }
  bool IsClosing() const { return closing; }
  bool HasSmallBorders() const { return smallBorders; }
  // The child windows read it when they next draw their borders.
  void SetSmallBorders(bool small) { smallBorders = small; }
  wxToolBar* GetToolBar() const override { return toolBar; }
  wxRibbonBar* GetRibbon() const { return ribbon; }
  // The ribbon's button bar of Online and Record; null without a ribbon.
  wxRibbonButtonBar* GetRunButtonBar() const { return runButtonBar; }
  const kordal::app::ResidentThreads& GetResidentThreads() const { return residentThreads_; }

  // Starting a run and the worker threads' events
  // Starts a run (app/run_start.h) with this window's progress field, boxes and views;
  // true when every run thread runs. GUI thread; the caller has checked the DAQStatus.
  bool StartDAQ();
  // Ends the run threads at once and waits for them (the close, before the record and the
  // live data are released), then returns the window to offline.
  void StopRunNow();
  // Tests replace the run threads (null: the program's).
  void SetRunThreadFactory(std::unique_ptr<kordal::app::RunThreadFactory> factory);
  const kordal::app::RunThreads& GetRunThreads() const { return runThreads_; }
  bool IsRunRequested() const { return startRequested; }
  // The Online and Record commands of the tool bar and ribbon.
  void ToggleOnline();
  void ToggleRecording();
  // Binds the worker threads' event types to their handlers; called once by the constructor.
  void BindWorkerEvents();
  // Gives the watchdog the options' headless flag and this window's go-online request.
  void ConnectWatchdog();
  kordal::acquisition::EventSink* GetRunEventSink();
  // The recording's progress as the task-bar indicator shows it: 0 .. 100, -1 pulsing.
  int32_t GetRecordingProgress() const { return progressValue; }
  wxMessageBoxFrame* GetMessageWindow() const { return messageWindow; }

  // How long the close waits for the resident threads to end.
  static constexpr std::chrono::milliseconds kThreadEndTimeout{5000};

 private:
  void OnClose(wxCloseEvent& event);
  void ReleaseAcquisition();

  DataSource* dataSources = nullptr;
  DAQStructure* daq = nullptr;
  bool marqueeZoom = false;
  bool linkedXAxes = false;
  bool startRequested = false;
  bool exitRequested = false;
  kordal::app::OneShotRequest crashUploadRequested;  // the housekeeping thread takes it
  bool modified = false;
  bool resettingWindows = false;
  bool closing = false;
  uint32_t currentCycle = 0;
  uint32_t cycleCount = 100;
  int32_t currentTab = 0;
  int32_t tabPageCounter = 0;
  int32_t contextMenuTab = -1;
  bool tabDragging = false;
  int32_t dragStartTab = -1;
  uint32_t frameCounter = 0;
  uint32_t diagramCounter = 0;
  int64_t elapsedMark = 0;
  kordal::device::Subscription* deviceNotification = nullptr;
  std::unique_ptr<wxLogNull> logSuppressor;
  wxMessageBoxFrame* messageWindow = nullptr;
  int32_t guiRunState = 0;
  wxToolBar* toolBar = nullptr;
  wxPrintData* printData = nullptr;
  wxPageSetupDialogData* pageSetupData = nullptr;
  bool smallBorders = false;
  int32_t progressValue = -1;
  wxMenu* fileMenu = nullptr;
  wxMenu* editMenu = nullptr;
  wxMenu* diagramMenu = nullptr;
  wxMenu* dataMenu = nullptr;
  wxMenu* analysisMenu = nullptr;
  wxMenu* acquisitionMenu = nullptr;
  wxMenu* windowMenu = nullptr;
  wxMenu* helpMenu = nullptr;
  wxNotebook* tabBar = nullptr;
  wxRibbonBar* ribbon = nullptr;
  wxRibbonButtonBar* runButtonBar = nullptr;
  wxSlider* cycleSlider = nullptr;
  wxTextCtrl* cycleEntry = nullptr;
  wxStaticText* cycleLabel = nullptr;
  wxStaticBitmap* statusIcon = nullptr;
  kordal::app::ResidentThreads residentThreads_;

  // Run buttons, render pace, recording, go and record requests, XCP pause and remote
  bool SaveRecordingFile(DataSource* capture, const std::string& path, uint32_t format);
  kordal::app::RecordingDialogAnswer AskRecordingFile(uint32_t recorded, const std::string& file);
  wxTimer* renderTimer = nullptr;  // made by StartTimer (display refresh)
  uint32_t renderInterval = 100;   // ms
  bool fastRender = false;
  kordal::app::Sleeper runSleeper_;
  std::function<kordal::app::RecordingDialogAnswer(uint32_t, const std::string&)> recordingDialog_;

  // Stopping a run
  void BindRunEvents();
  void CompleteStop();
  void OnStopRetry(wxTimerEvent& event);
  wxTimer* stopRetry_ = nullptr;  // owned by the window
  bool stopPending_ = false;
  bool stopXCPPaused_ = false;
  bool stopWaitedForThreads_ = false;

  // Starting a run and the worker threads' events
  void OnGoOnline(wxCommandEvent& event);
  void OnStartRecording(wxCommandEvent& event);
  void OnStopRecording(wxCommandEvent& event);
  void OnRecordingFinished(wxCommandEvent& event);
  void OnRecordingProgress(wxCommandEvent& event);
  void OnRemoteState(wxCommandEvent& event);
  void OnCrashReportsUploaded(wxCommandEvent& event);
  void OnResetAlarms(wxCommandEvent& event);
  void OnUserMessage(wxCommandEvent& event);
  void OnUserPopup(wxCommandEvent& event);
  void OnUserClearMessage(wxCommandEvent& event);
  kordal::app::RunThreads runThreads_;
  std::unique_ptr<kordal::app::RunThreadFactory> runThreadFactory_;
  std::unique_ptr<kordal::acquisition::EventSink> runEventSink_;
  std::atomic<bool> goOnlinePending_{false};  // the watchdog's one outstanding request
};
