#pragma once
// TheTaskBarIcon: the program's icon in the notification area for its whole run. Its menu
// offers the about box, the headless switch and exit; a double click shows a main window that
// is hidden (unless headless); its tool tip is "KordalRT" and the acquisition's summary.
//
// Start-up creates it after the main window's menus, status bar and headless option, and sets
// the icon; exit deletes it. It does not own the main window. The pointer to the main window
// is cleared when that window is destroyed, so that events arriving while the program closes
// find no window rather than a freed one; every handler does nothing without it, except Exit,
// which then ends the main loop.
//
// The tool tip is rebuilt on every mouse movement over the icon where the desktop reports
// one; GTK's status icon reports none, so a timer refreshes it once a second as well, setting
// it only when the text changed.
//
// GUI thread only. Without a notification area the icon is not usable: start-up logs that and
// goes on; the object stays and its commands still work when called.
#include <wx/taskbar.h>
#include <wx/timer.h>

#include <string>

class MainFrame;
class wxWindowDestroyEvent;
struct DAQStructure;

// Command identifiers of the icon's menu.
inline constexpr int kTaskBarAboutId = 1296;
inline constexpr int kTaskBarHeadlessId = 1326;
inline constexpr int kTaskBarExitId = 118;

class TheTaskBarIcon : public wxTaskBarIcon {
 public:
  explicit TheTaskBarIcon(MainFrame* frame);
  ~TheTaskBarIcon() override;

  // "&About", "&Headless" (check item), a separator and "E&xit"; the caller deletes it.
  wxMenu* CreatePopupMenu() override;

  // Sets the program's icon with this tool tip; false when the library refuses it.
  bool SetProgramIcon(const std::string& tool_tip);
  // The same with the current tool tip (TaskBarToolTip).
  bool RefreshToolTip();
  // Whether the desktop offers a notification area the icon can live in.
  bool IsUsable() const;

  MainFrame* GetMainFrame() const { return mainFrame; }
  // The tool tip last set with the icon.
  const std::string& ShownToolTip() const { return shownToolTip_; }

 private:
  void OnAbout(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnHeadless(wxCommandEvent& event);
  void OnUpdateHeadless(wxUpdateUIEvent& event);
  void OnLeftDoubleClick(wxTaskBarIconEvent& event);
  void OnMouseMove(wxTaskBarIconEvent& event);
  void OnMainFrameDestroyed(wxWindowDestroyEvent& event);
  void OnRefreshTimer(wxTimerEvent& event);
  std::string CurrentToolTip() const;

  MainFrame* mainFrame;
  std::string shownToolTip_;
  bool iconSet_ = false;
  wxTimer refreshTimer_;

  wxDECLARE_EVENT_TABLE();
};

namespace kordal::app {

// The tool tip: "KordalRT", and with a main window a new line and either the DAQStructure's
// summary text or, once the closing window has released it, "Closing Down".
std::string TaskBarToolTip(bool has_main_window, const DAQStructure* daq);

}  // namespace kordal::app
