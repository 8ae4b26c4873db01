#pragma once
// "TDC Determination": while acquisition runs, the user watches one cylinder-pressure
// channel's raw data, starts and stops a measurement of the trigger's TDC error
// (dialogs/tdc_determination.h) and, with OK, stores the expected loss angle and applies the
// TDC error to the trigger's TDC offset.
//
// The main window creates the dialog with its acquisition set-up, shows it modally and, from
// its display tick, calls GetMsSinceRefresh and, once the display interval has passed,
// RefreshPlot, which repaints the diagram and runs one measurement pass while measuring;
// afterwards it closes and destroys the dialog. ShowModal answers wxID_OK after OK (the
// entries applied to the DAQStructure), wxID_CANCEL after Cancel and 0 after a close request;
// neither of the last two changes anything. GUI thread only.
#include <wx/dialog.h>

#include <cstdint>
#include <functional>

#include "dialogs/tdc_determination.h"

class wxButton;
class wxEnumChoice;
class wxStaticText;
class wxTextCtrl;
struct DAQStructure;

namespace kordal::plot {
class wxCAPlot;
}

namespace kordal::dialogs {
inline constexpr int kTDCLossAngleId = 1000;
inline constexpr int kTDCErrorId = 1001;
inline constexpr int kTDCTriggerOffsetId = 1002;
inline constexpr int kTDCChannelOffsetId = 1003;
inline constexpr int kTDCStatusId = 1004;
inline constexpr int kTDCChannelId = 1015;
inline constexpr int kTDCStopId = 1018;
inline constexpr int kTDCStartId = 1019;
inline constexpr int kTDCRefusalId = 1020;

inline constexpr const char* kTDCAnalysesOffMessage =
    "The correct calculations are not being made in real time.  Turn on \"Pressure (Max CA)\" and \"Thermodynamic "
    "Loss\" analysis in \"Analysis\" -> \"Configure Channels\".";
inline constexpr const char* kTDCOffsetAppliedMessage =
    "Trigger TDC offset has been modified based on measured offset.  However, you must manually restart the data "
    "acquisition for the change to take effect.";
}  // namespace kordal::dialogs

class TDCDeterminationDlg : public wxDialog {
 public:
  // Microseconds of a steady clock.
  using Clock = std::function<int64_t()>;
  // Shows `text` (translated) captioned "KordalRT" in `style`; returns the answer.
  using MessageBox = std::function<int(const wxString& text, int style)>;

  TDCDeterminationDlg(wxWindow* parent, DAQStructure* daq);
  ~TDCDeterminationDlg() override;

  // Milliseconds since the last refresh (or the construction).
  double GetMsSinceRefresh() const;
  // Repaints the diagram, runs one measurement pass when one may run and stamps the time.
  void RefreshPlot();
  // Nothing to prepare: the pass reads the live structures afresh.
  void PrepareForRun() {}

  // test seam: the clock of GetMsSinceRefresh (util's microsecond clock by default); stamps it.
  void SetClock(Clock clock);
  // test seam: the message boxes (ShowMessageBox by default).
  void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }

  bool Measuring() const { return measuring_; }
  uint32_t Channel() const { return channel_; }
  kordal::plot::wxCAPlot* Plot() const { return plot_; }
  wxEnumChoice* ChannelChoice() const { return channelChoice_; }
  wxTextCtrl* ChannelOffsetEntry() const { return channelOffset_; }
  wxTextCtrl* LossAngleEntry() const { return lossAngle_; }
  wxTextCtrl* TriggerOffsetEntry() const { return triggerOffset_; }
  wxTextCtrl* ErrorEntry() const { return error_; }
  wxStaticText* StatusText() const { return status_; }
  // Why the last pass refused the cycles it did not take; empty when it refused none.
  wxStaticText* RefusalText() const { return refusal_; }
  wxButton* StartButton() const { return start_; }
  wxButton* StopButton() const { return stop_; }

  // The handlers, public so that tests can send what the controls send.
  void OnSelectChannel(wxCommandEvent& event);
  void OnStart(wxCommandEvent& event);
  void OnStop(wxCommandEvent& event);
  void OnApply(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

 private:
  void CreateControls();
  wxSizer* CreateEntryGrid();
  wxSizer* CreateTriggerBox();
  wxSizer* CreateButtonColumn();
  void FillChannelChoice();
  void UpdateChannel();
  void ShowPlot();
  void SetMeasuring(bool measuring);
  void ShowRefusal(const wxString& text);
  void StampRefreshTime();
  int Message(const char* text);

  DAQStructure* daq_;
  kordal::plot::wxCAPlot* plot_ = nullptr;
  uint32_t channel_ = 0;
  bool measuring_ = false;
  double expectedTLA_ = 0.0;
  kordal::dialogs::TDCMeasurement measurement_;
  Clock clock_;
  int64_t lastRefresh_ = 0;
  MessageBox messageBox_;

  wxEnumChoice* channelChoice_ = nullptr;
  wxTextCtrl* channelOffset_ = nullptr;
  wxTextCtrl* lossAngle_ = nullptr;
  wxTextCtrl* triggerOffset_ = nullptr;
  wxTextCtrl* error_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxStaticText* refusal_ = nullptr;
  wxString refusalShown_;  // the refusal's text as made, before its wrapping
  wxButton* start_ = nullptr;
  wxButton* stop_ = nullptr;
  wxButton* ok_ = nullptr;
  wxButton* cancel_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
