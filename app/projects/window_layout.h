#pragma once
// The main window's small gestures as plain arithmetic: which tab-page changes count, the
// tab-drag gesture, the items of the page menu, and the decisions of the save question and
// of a close.
//
// MainFrame (main_frame_layout.cpp) reads its windows into these records, asks here, and
// applies the answer; tests ask the same functions without a display. Nothing here can
// fail: a function given nothing to place returns nothing.
#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/shared/box_codes.h"
#include "app/shared/menu_rows.h"

namespace kordal::app {

// ---- Tab pages -----------------------------------------------------------------------------

// A page-changed notification switches the tab only for an index below the tab count;
// compared unsigned, so "no selection" (-1) never does.
bool PageChangeSwitchesTab(int page, uint32_t tab_count);

// What a mouse event on the tab bar asks the main window to do.
struct TabBarAction {
  bool selectWithEvent = false;  // select `tab` through the ordinary selection
  bool selectQuietly = false;    // select `tab` without the page-changed notification
  bool showPageMenu = false;     // pop the page menu up; the popup page is already set
  bool swapLabels = false;       // exchange the labels of `tab` and `otherTab`
  bool moveWindows = false;      // move the windows from `otherTab` to `tab`
  bool restoreLabels = false;    // put the labels back as they were when the drag began
  bool rename = false;           // ask for a new label of `tab`
  bool captureMouse = false;     // the gesture needs the mouse until the release
  bool releaseMouse = false;     // ... and no longer
  int tab = -1;
  int otherTab = -1;
};

// The tab-drag gesture and the popup page. A drag starts with a left press on a tab and
// the first move with the button held; while it lasts, the dragged label travels with the
// mouse; the windows move once, on a release over a tab. The mouse is captured for the
// whole gesture, so a release anywhere else (or a lost capture) ends it with the labels put
// back and no window moved.
class TabDragState {
 public:
  // `tab` is the tab under the mouse, -1 when none.
  TabBarAction RightDown(int tab);
  TabBarAction Drag(int tab);  // motion with a button held
  TabBarAction LeftDown(int tab);
  // `over_tab_bar` false for a release outside the tab bar (seen through the capture).
  TabBarAction LeftUp(int tab, bool over_tab_bar);
  TabBarAction DoubleClick(int tab);
  // The capture was taken away: the gesture ends without moving windows.
  TabBarAction CaptureLost();

  bool Dragging() const { return dragging_; }
  bool Pressed() const { return pressed_; }
  int DragStart() const { return dragStart_; }
  int DragHover() const { return dragHover_; }
  int PopupPage() const { return popupPage_; }
  void ResetPopupPage() { popupPage_ = -1; }

 private:
  bool dragging_ = false;
  bool pressed_ = false;  // the mouse is held for this gesture
  int dragStart_ = -1;
  int dragHover_ = -1;
  int popupPage_ = -1;
};

// ---- Menus -----------------------------------------------------------------------------

// The page menu for `tab_count` pages (labels untranslated; the window translates them),
// without the "Change Sources" part.
std::vector<MenuItemSpec> PageMenuItems(uint32_t tab_count);

// ---- Save question and close ---------------------------------------------------------------

// The answer of the save-project question. `box_answer` is what the box returned (wxYES
// for "Save"); `save` saves the project (Save As when it has no file) and says whether a
// file was written. A failed or cancelled save answers Cancel, so the caller keeps the
// project rather than discarding unsaved work.
template <class Save>
int SaveQuestionAnswer(int box_answer, Save&& save) {
  if (box_answer == kAnswerYes) return save() ? kAnswerYes : kAnswerCancel;
  if (box_answer == kAnswerNo) return kAnswerNo;
  return kAnswerCancel;
}

// The exit-without-saving flag across a close: a close the user declines clears it (the
// next close asks again); a close refused only because the acquisition is still finishing
// keeps it, so that the window closes by itself once the acquisition has finished.
enum class CloseOutcome { kClosed, kDeclinedByUser, kDeferredUntilAcquisitionEnds };
bool ExitWithoutSavingAfter(bool flag, CloseOutcome outcome);

}  // namespace kordal::app
