#pragma once
// ChildFrame: the child window of the main window that hosts one view, a diagram (wxCAPlot,
// view kind 1), a data list (wxDataList, kind 2) or a dyno panel (wxDynoInterface, kind 3).
//
// The main window creates a frame, names it ("frame_%u" for a diagram or data list, "dyno_%u"
// for a dyno panel, with its window counter), gives it its tab number, creates the view with
// the frame as parent and attaches it with SetView. From then on the frame receives the main
// window's diagram, data and window commands while it is the active child (menu commands
// reach it before the main window) and forwards each to its view, or does the window-level
// work itself: copying a reference to the window to the clipboard, duplicating, renaming and
// closing the window, choosing the mouse tool. It takes part in the tab pages (ApplyTabChange),
// keeps the two time stamps with which the display tick paces redraws and rescales, and marks
// the project modified when it is moved, sized, renamed or closed.
//
// Diagram commands go to the diagram as the same menu command, which the diagram's own event
// table answers; a command for a view the frame does not host does nothing and is not passed
// on. The frame never deletes its diagram (the window hierarchy does); it deletes its data
// list and releases and deletes its dyno panel.
//
// Under our MDI the caption band at the top of a frame is the base frame's own: the views
// live in the content rectangle below it, and activation refreshes come from the MDI
// client's activation events. A frame asks the main window for its services through
// ChildFrameHost (app/mdi/child_frame_host.h); without one it skips what needs the main window.
//
// GUI thread only. Nothing here reports errors: a clipboard that cannot be opened leaves the
// copy undone, a duplicate of a frame without a view creates nothing.
#include <wx/dataobj.h>
#include <wx/toolbar.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/mdi/child_frame_host.h"
#include "app/mdi/modern_mdi_child_frame.h"
#include "plot/plot_export.h"

class wxDataList;
class wxDynoInterface;
class wxMenu;
struct DataSource;

namespace kordal::plot {
class wxCAPlot;
}

namespace kordal::app {

// View kinds of a child frame.
inline constexpr int kViewNone = 0;
inline constexpr int kViewDiagram = 1;
inline constexpr int kViewDataList = 2;
inline constexpr int kViewDyno = 3;

// The clipboard format that carries a child window's name for the main window's paste.
inline constexpr const char* kDiagramClipboardFormat = kordal::plot::kDiagramFormat;
wxDataFormat DiagramClipboardFormat();
// Whether the clipboard holds a copied window under the diagram format; false while it is
// held open (by this program or another client) and when it cannot be opened.
bool ClipboardHoldsDiagram();
// Puts the window's name on the clipboard as Copy Diagram does (kordal::plot::
// NewDiagramReference); false, the clipboard untouched, when it cannot be opened.
bool CopyDiagramReference(const wxString& window_name);
// The name of the window this process copied to the clipboard (kordal::plot::
// ReadOwnDiagramReference); empty when it holds none or cannot be opened.
wxString ReadDiagramReference();

// The tab-switch state of one frame, and what one step of a switch asks of the frame.
struct TabState {
  bool saved_maximised = false;
  bool saved_minimised = false;
  bool state_saved = false;
};
struct TabStepActions {
  bool restore = false;   // un-maximise or un-minimise
  bool show = false;      // step 2: shown when on the tab ...
  bool hide = false;      // ... hidden otherwise
  bool maximise = false;  // step 3
  bool minimise = false;
  bool refresh_menu = false;  // step 4 and later
};
// One step of a tab switch for a frame that is (or is not) on the new tab and is now
// maximised or minimised; updates `state` and returns what the frame must do.
TabStepActions PlanTabStep(TabState& state, bool on_tab, int step, bool maximised, bool minimised);

// Shows the rename dialog: returns the entered text, or nothing when the user cancelled.
// The default shows the program's name prompt (util/gui/name_prompt.h), which refuses an
// empty name; tests install one that answers, and an empty answer renames nothing.
using RenamePrompt =
    std::function<std::optional<wxString>(wxWindow* parent, const wxString& caption, const wxString& current)>;
// test seam: null restores the default, the program's modal text entry.
void SetRenamePrompt(RenamePrompt prompt);

}  // namespace kordal::app

class ChildFrame : public wxWin11ModernMDIChildFrame {
 public:
  // Creates the frame in the parent's client area with the default position and size, all
  // views null, tab 0, the tab state clear, both stamps now, a minimum size of 100 x 100
  // pixels and the program's chart icon.
  ChildFrame(kordal::app::MdiParentFrame* parent, const wxString& title);
  ~ChildFrame() override;

  // Attaches the view of `kind` (1, 2, 3) and refreshes the frame. False, storing nothing,
  // for another kind (the frame is still refreshed); false and nothing at all for null.
  bool SetView(void* view, int kind);
  void* GetView(int kind) const;
  int GetViewKind() const;
  kordal::plot::wxCAPlot* GetPlot() const { return plot_; }
  wxDataList* GetDataList() const { return data_list_; }
  wxDynoInterface* GetDyno() const { return dyno_; }
  // Ends the renderer threads of the frame's diagram or dyno panel (waits for each).
  void StopRenderers();

  // Milliseconds since the last display refresh / pending-rescale pass, and their restarts.
  // The stamps' clock counts nanoseconds; null restores the system's steady clock. Any frame,
  // GUI thread. Test seam: the default is the system's steady clock.
  using StampClock = int64_t (*)();
  static void SetStampClock(StampClock clock);
  double MsSinceRefresh() const;
  void RestartRefreshTimer();
  double MsSinceRescale() const;
  void RestartRescaleTimer();

  int32_t GetTabNumber() const { return tab_number_; }
  void SetTabNumber(int32_t tab) { tab_number_ = tab; }
  const kordal::app::TabState& GetTabState() const { return tab_state_; }
  // A window a project rebuilds takes the state it was saved in at the next tab update.
  void SetTabState(const kordal::app::TabState& state) { tab_state_ = state; }
  // One step (1 to 4) of the main window's switch to tab `tab`.
  void ApplyTabChange(int32_t tab, int step);

  // The view's command states on a tool bar: a diagram's tools as the diagram gives them, a
  // data list's, and the diagram tools off for a dyno panel; nothing without a view or tool
  // bar. Called whenever the view becomes the active one, so that the tools never keep the
  // state of the window active before.
  void UpdateCommandStates(wxToolBarBase* tool_bar);
  // The diagram's check marks and enabled states on the main window's Diagram menu; nothing
  // for another view.
  void UpdateCommandStates(wxMenu* menu);
  void ReplaceDataSource(uint32_t old_id, uint32_t new_id, DataSource* source);
  void UpdateDataListFunctions();
  // Creates a copy of the frame and its view on `tab`, at the source's position when
  // `keep_position`, else at the default one; returns it, or null when nothing was created
  // (the host's box says so when the project has the most windows a project file holds).
  ChildFrame* Duplicate(int32_t tab, bool keep_position);
  // Marks the project modified through the main window; nothing without one.
  void MarkProjectModified();

  // Event handlers (the event table binds them).
  void OnCloseFrame(wxCommandEvent& event);
  void OnRefreshView(wxCommandEvent& event);
  void OnDiagramCommand(wxCommandEvent& event);
  void OnCopyData(wxCommandEvent& event);
  void OnCopyDiagram(wxCommandEvent& event);
  void OnDelete(wxCommandEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnPrint(wxCommandEvent& event);
  void OnEditDiagram(wxCommandEvent& event);
  void OnRename(wxCommandEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnCloseAllButThis(wxCommandEvent& event);
  void OnDiagramSettings(wxCommandEvent& event);
  void OnDuplicate(wxCommandEvent& event);
  void OnMarqueeZoomTool(wxCommandEvent& event);
  void OnHandTool(wxCommandEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnSizing(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnMoving(wxMoveEvent& event);
  void OnMoveStart(wxMoveEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnActivate(wxActivateEvent& event);

 private:
  kordal::app::ChildFrameHost* Host() const;
  // Hands a menu command to the diagram's own event table; false without a diagram.
  bool ForwardToPlot(wxCommandEvent& event);
  // The view refresh: `repaint_frame` false inside a paint, whose frame is being painted.
  void RefreshView(bool repaint_frame);
  ChildFrame* NewCopyFrame(bool keep_position);

  kordal::plot::wxCAPlot* plot_ = nullptr;
  wxDataList* data_list_ = nullptr;
  wxDynoInterface* dyno_ = nullptr;
  int64_t last_refresh_ = 0;  // steady-clock nanoseconds
  int64_t last_rescale_ = 0;
  // The place and size last seen: a size or move event that changes neither (a window shown,
  // raised or activated again) is no change to the project.
  wxRect seen_rect_;
  void MarkModifiedWhenMoved();
  int32_t tab_number_ = 0;
  kordal::app::TabState tab_state_;

  wxDECLARE_EVENT_TABLE();
};

// Whether the window is a child frame whose caption shows it active.
bool IsCaptionActive(wxWindow* window);
