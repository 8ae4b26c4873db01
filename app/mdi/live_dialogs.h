#pragma once
// The modal dialogs on live data that the display tick keeps drawing while they are shown.

namespace kordal::app {

// A modal dialog on live data as the main window holds it while it is shown: the display tick
// redraws it through this, at most once per display interval (RefreshWhenDue).
class LiveModalDialog {
 public:
  virtual ~LiveModalDialog() = default;
  virtual int ShowModal() = 0;
  // Closes the window without forcing; its owner destroys it afterwards.
  virtual void Close() = 0;
  virtual double GetMsSinceRefresh() const = 0;
  // Redraws the dialog's plots (and whatever the dialog does on each redraw).
  virtual void RefreshPlots() = 0;
  // Its part of the views' preparation before a run (before a run's threads start).
  virtual void PrepareForRun() {}
};

// The Correct TDC dialog; its ShowModal answers kDialogOk after it has corrected the chosen
// data source.
class CorrectTDCDialog : public LiveModalDialog {};

// Refreshes `dialog` (null: nothing) when more than `interval_ms` have passed since its last
// refresh.
void RefreshWhenDue(LiveModalDialog* dialog, double interval_ms);

}  // namespace kordal::app
