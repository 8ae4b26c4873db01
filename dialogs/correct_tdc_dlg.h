#pragma once
// "Correct TDC": a data source's crank-angle data moved by a TDC correction, the chosen
// cylinder-pressure channel shown as stored and as modified over crank angle and, with its
// polytropic lines, over cylinder volume on logarithmic axes. The rules live in
// dialogs/correct_tdc_model.h; this window holds the controls and hands the model's plot lists
// to the two diagrams.
//
// The main window creates the dialog with its data sources and acquisition set-up, shows it
// modally, repaints its diagrams from its display tick (GetMsSinceRefresh, RefreshPlots) and
// deletes it. ShowModal answers wxID_OK after OK (the source corrected when the correction is
// not 0), wxID_CANCEL after Cancel or Escape and 0 after a close request; neither of the last
// two changes anything. GUI thread only.
#include <wx/dialog.h>

#include <chrono>
#include <functional>

#include "dialogs/correct_tdc_model.h"

class wxButton;
class wxChoice;
class wxEnumChoice;
class wxSizeEvent;
class wxTextCtrl;
struct DAQStructure;
struct DataSource;

namespace kordal::plot {
class wxCAPlot;
class PlotState;
}  // namespace kordal::plot

namespace kordal::dialogs {
inline constexpr int kTDCCorrectionId = 1000;
inline constexpr int kTDCOffsetId = 1001;
inline constexpr int kTDCSourceChoiceId = 1002;
inline constexpr int kTDCChannelChoiceId = 1003;

// The line-style codes of the two traces: the stored trace's polytropic lines, the modified
// trace and its polytropic lines.
inline constexpr int32_t kStoredPolytropicLineStyle = 123;
inline constexpr int32_t kModifiedLineStyle = 120;
inline constexpr int32_t kModifiedPolytropicLineStyle = 121;

// Both traces' polytropic lines switched on, with the three line styles above.
void SetCorrectTDCLineStyles(kordal::plot::PlotState& state);
}  // namespace kordal::dialogs

class CorrectTDC : public wxDialog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  CorrectTDC(wxWindow* parent, DataSource* dataSources, DAQStructure* daq);
  ~CorrectTDC() override;

  // Milliseconds since the last refresh (or the construction).
  double GetMsSinceRefresh() const;
  // Repaints both diagrams whole and stamps the refresh time.
  void RefreshPlots();
  // test seam: the clock of GetMsSinceRefresh (steady_clock by default); stamps it at once.
  void SetClock(Clock clock);

  kordal::dialogs::CorrectTDCModel& Model() { return model_; }
  kordal::plot::wxCAPlot* CrankAnglePlot() const { return crankPlot_; }
  kordal::plot::wxCAPlot* VolumePlot() const { return volumePlot_; }
  wxTextCtrl* CorrectionEntry() const { return correctionEntry_; }
  wxTextCtrl* OffsetReadout() const { return offsetReadout_; }
  wxChoice* SourceChoice() const { return sourceChoice_; }
  wxEnumChoice* ChannelChoice() const { return channelChoice_; }

  // The handlers, public so that tests can send what the controls send.
  void OnChannelChoice(wxCommandEvent& event);
  void OnDataSourceChoice(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnCorrectionText(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnClose(wxCloseEvent& event);

 private:
  void CreateControls();
  void FillDataSourceChoice();
  void FillChannelChoice();
  void UpdatePlots();

  kordal::dialogs::CorrectTDCModel model_;
  Clock clock_;
  std::chrono::steady_clock::time_point lastRefresh_;
  kordal::plot::wxCAPlot* crankPlot_ = nullptr;
  kordal::plot::wxCAPlot* volumePlot_ = nullptr;
  wxTextCtrl* correctionEntry_ = nullptr;
  wxTextCtrl* offsetReadout_ = nullptr;
  wxButton* cancelButton_ = nullptr;
  wxButton* okButton_ = nullptr;
  wxChoice* sourceChoice_ = nullptr;
  wxEnumChoice* channelChoice_ = nullptr;
  DAQStructure* daq_;

  wxDECLARE_EVENT_TABLE();
};
