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
#include <memory>

#include "app/acquisition_start.h"
#include "app/modern_mdi_parent_frame.h"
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
  void SetRunButtons(int32_t state) { guiRunState = state; }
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
  // The least stop until the stop sequence lands: ends the run threads, waits for them and
  // returns the window to offline.
  void StopRunNow();
  // Tests replace the run threads (null: the program's).
  void SetRunThreadFactory(std::unique_ptr<kordal::app::RunThreadFactory> factory);
  const kordal::app::RunThreads& GetRunThreads() const { return runThreads_; }
  bool IsRunRequested() const { return startRequested; }
  // Posts a go-online / go-offline / start- / stop-recording request to `frame`; any thread;
  // nothing without a frame.
  static void GoOnline(MainFrame* frame);
  void GoOffline();
  void GoStartRecording();
  void GoStopRecording();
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
  // Starting a run and the worker threads' events
  void OnGoOnline(wxCommandEvent& event);
  void OnRunStopRequest(wxCommandEvent& event);
  void OnRunFinished(wxCommandEvent& event);
  void OnRunFinishedClose(wxCommandEvent& event);
  void OnStartRecording(wxCommandEvent& event);
  void OnStopRecording(wxCommandEvent& event);
  void OnRecordingFinished(wxCommandEvent& event);
  void OnRecordingProgress(wxCommandEvent& event);
  void OnRemoteState(wxCommandEvent& event);
  void OnCrashReportsUploaded(wxCommandEvent& event);
  void OnUserMessage(wxCommandEvent& event);
  void OnUserPopup(wxCommandEvent& event);
  void OnUserClearMessage(wxCommandEvent& event);
  kordal::app::RunThreads runThreads_;
  std::unique_ptr<kordal::app::RunThreadFactory> runThreadFactory_;
  std::unique_ptr<kordal::acquisition::EventSink> runEventSink_;
  std::atomic<bool> goOnlinePending_{false};  // the watchdog's one outstanding request
};
