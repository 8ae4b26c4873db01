#pragma once
// DisplayUpdateGuard: a scope guard that holds the display of every diagram, data list and
// dyno panel of the program's main window while a command or dialog changes the data under
// them.
//
// Creation suspends the views of every page (the hidden pages' too); the end of the scope
// resumes them and redraws the current page's diagrams, also when an exception leaves the
// scope. Guards nest: the views resume when the last live guard ends, so that an inner guard
// never lets the renderers draw data an outer command is still changing. A guard whose
// resumed mark is set leaves the views as they are at its end (the main window's close).
// SetSuspended acts at once, whatever guards are alive.
//
// GUI thread only. Without a main window (none registered, or not a ViewsHold) a guard does
// nothing.

// What a guard asks of the main window: it counts the guards alive and suspends its views.
class ViewsHold {
 public:
  virtual ~ViewsHold() = default;
  virtual void OpenDisplayGuard() = 0;
  // True when the guard closed was the last one alive.
  virtual bool CloseDisplayGuard() = 0;
  // Suspends (true) or resumes (false) every view; a resume redraws the current page.
  virtual void SetViewsSuspended(bool suspend) = 0;
};

class DisplayUpdateGuard {
 public:
  DisplayUpdateGuard();
  ~DisplayUpdateGuard();
  DisplayUpdateGuard(const DisplayUpdateGuard&) = delete;
  DisplayUpdateGuard& operator=(const DisplayUpdateGuard&) = delete;

  // Suspends (true) or resumes (false) every view of the main window now; a resume also
  // redraws the current page's diagrams.
  void SetSuspended(bool suspend);
  // Set: the end of this guard leaves the views suspended.
  void SetResumed(bool resumed) { resumed_ = resumed; }
  bool IsResumed() const { return resumed_; }

 private:
  ViewsHold* frame_ = nullptr;
  bool resumed_ = false;
};
