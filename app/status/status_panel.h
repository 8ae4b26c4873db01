#pragma once
// StatusPanel: the main window's status bar and what it carries: the five fields and their
// readouts of the acquisition, the progress of long operations and of the recording, the
// information menu, the connection icon and the cycle controls (slider and entry).
//
// The window makes it in its constructor and hands it the window, its DAQStructure pointer
// (read through, since the close releases it) and a host. GUI thread only.
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <ctime>
#include <functional>

#include "app/status/information_field.h"
#include "app/status/status_panel_host.h"
#include "app/status/status_readouts.h"
#include "app/status/status_text.h"

struct DAQStructure;

namespace kordal::app {

class StatusPanel {
 public:
  StatusPanel(wxFrame& window, DAQStructure* const& daq, StatusPanelHost& host);

  // The window's status bar, which draws the progress bar over its fourth field.
  static wxStatusBar* MakeStatusBar(wxFrame& window, int number, long style, wxWindowID id, const wxString& name);
  // Gives the status bar its five fields and creates the cycle controls in it; without a
  // status bar the control pointers stay null.
  void CreateCycleControls();
  // Sizes the status bar's fields from the texts they show, in the bar's font at the
  // window's DPI (app/status/status_readouts.h); again when the DPI changes.
  void SizeStatusFields();
  void SetStatusField(int field, const wxString& text);
  // Progress of a long operation: `value` percent (-1 ends it), the message for the first
  // field and the title for the last.
  void SetStatusInfo(int32_t value, const wxString& message, const wxString& title);
  // Refreshes the status bar's fields, at most once per 100 ms; also publishes the summary.
  void UpdateStatusBar();
  int32_t GetProgressValue() const { return progressValue; }
  void StartElapsedTimer();
  double GetElapsedMs() const;

  // The application's progress indicator, which the recording's progress also uses (a task-bar
  // button's elsewhere, the status bar's here): 0 .. 100, -1 pulsing, 0 hidden.
  void SetApplicationProgress(int32_t percent) { recordingProgress = percent; }
  int32_t GetRecordingProgress() const { return recordingProgress; }

  // The information menu of the status bar's fourth field (right press) and its double-click
  // step; the menu's commands choose the options' information quantity.
  void OnStatusBarMenu(wxMouseEvent& event);
  void OnStatusQuantity(wxCommandEvent& event);
  // The menu a right press opens, checked at the current quantity; the caller owns it.
  wxMenu* BuildStatusMenu() const;
  // Tests see the menu instead of a pop-up, which would wait for the user.
  void SetStatusMenuHookForTesting(std::function<void(wxMenu*)> hook) { statusMenuShown_ = std::move(hook); }
  // The wall clock the rotating information item and the support upload's time stamp follow
  // (null: the system's).
  void SetUtcClockForTesting(std::function<std::time_t()> clock) { utcClock_ = std::move(clock); }
  std::time_t UtcNow() const { return utcClock_ ? utcClock_() : std::time(nullptr); }

  // The cycle controls: their places in a bar of `size`, the cycle they show (0-based), the
  // slider's last position, and what the user set in them. A text typed into the entry and
  // left by the focus without Return is read as Return reads it (the host's ReadLeftCycle);
  // Escape drops it, and the entry shows the cycle shown again.
  void PlaceCycleControls(const wxSize& size);
  void ShowCycle(uint32_t cycle);
  void SetCycleRange(int last);
  uint32_t SliderPosition() const;
  wxString EntryText() const;
  void FocusEntry();

 private:
  void ShowStatusIcon(const StateInput& in);
  void OnEntryLeft(wxFocusEvent& event);
  void OnEntryKey(wxKeyEvent& event);
  void ShowCycleAgain();
  // The entry holds a text other than the cycle shown.
  bool EntryTyped() const;

  wxFrame& window_;
  DAQStructure* const& daq;  // the window's: null once the close released it
  StatusPanelHost& host_;
  int32_t progressValue = -1;     // a long operation's progress in the status bar, -1 none
  int32_t recordingProgress = 0;  // see GetRecordingProgress
  wxString progressMessage;
  wxString progressTitle;
  int64_t elapsedMark = 0;
  Spinner spinner_;
  StatusIconWatch statusIconWatch_;
  WheelReadout wheelReadout_;
  InformationField informationField_;
  std::function<void(wxMenu*)> statusMenuShown_;
  std::function<std::time_t()> utcClock_;
  wxSlider* cycleSlider = nullptr;
  wxTextCtrl* cycleEntry = nullptr;
  uint32_t shownCycle_ = 0;  // what ShowCycle showed last
  bool leftReadingDue_ = false;  // the reading of a text the focus left is on its way
  wxStaticText* cycleLabel = nullptr;
  wxStaticBitmap* statusIcon = nullptr;
};

}  // namespace kordal::app
