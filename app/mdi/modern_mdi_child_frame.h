#pragma once
// The program's MDI child frame: every diagram, data list and dyno panel window of the
// main window derives from it.
//
// The frame draws its own caption inside its area: a caption bar with the frame icon, the
// title and three caption buttons (minimise, maximise or restore, close), and a 1-pixel
// outline around the content. Its "minimise" never leaves it iconic: it collapses the frame
// to a caption strip 160 dip wide and caption + 4 dip high, parked in the grid along the
// bottom of the MDI client area (slot 0 bottom-left, rows stacking upwards), with the
// content hidden until it is expanded again. A maximised frame fills the client area and
// keeps its caption bar, since nothing else offers the caption buttons here; it loses only
// the outline.
//
// The frame lays out its own children: the caption bar on top, every other child window
// (the view a derived frame creates, normally just one) in the content rectangle below it,
// GetCaptionInset pixels from the top, hidden while collapsed. Children added after the
// frame exists are placed at the next idle time. The caption shows the frame's title (at
// the next idle time after SetTitle; cut with an ellipsis, with the full title as tooltip,
// when it does not fit) and the icon from its icon bundle, 16 dip square.
//
// States: Normal, Maximised (IsFrameMaximized), Collapsed (IsCollapsed), and iconic only in
// passing (an Iconize(true) turns into a collapse in the iconize handler). Minimise from
// the window menu or the button, SystemCommand(SC_MINIMIZE) and Iconize(true) collapse;
// SC_RESTORE, Restore, Iconize(false), the minimise button and a double click on the
// caption expand a collapsed frame back to the rectangle it had (a maximised frame comes
// back normal at the maximised rectangle); sizing a collapsed frame taller than its strip
// ends the collapse where it is.
//
// The mouse: on the caption (bar or title) a press within 5 dip of the frame's edge sizes a
// free frame from that edge or corner; a press in the icon area opens the window menu
// below the icon; any other press activates a collapsed frame and drags the frame once the
// mouse moves. A double click in the icon area closes the frame, elsewhere it expands a
// collapsed frame or maximises or restores the others; a right click opens the window menu
// at the pointer. The frame's own border answers like the caption (NonClientHitTest), and
// the content children that exist at the first layout with a positive size size the frame
// from the same 5 dip band and show the sizing cursors there; views made later (the usual
// case) do their own edge handling. Alt+Space opens the window menu too.
//
// Handlers are bound at run time, so they run before a derived frame's event table: size,
// move and activation events are passed on; a paint event is passed on only while the
// frame is maximised (the frame paints its outline itself otherwise); idle events are the
// frame's own.
//
// GUI thread only. Nothing here reports errors: Create returns false when the window cannot
// be made, and operations of a frame without a client window do nothing.
#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <functional>

#include "app/mdi/caption_button.h"
#include "app/mdi/mdi.h"

class wxWin11ModernMDIChildFrame : public kordal::app::MdiChildFrame {
 public:
  wxWin11ModernMDIChildFrame() = default;
  wxWin11ModernMDIChildFrame(kordal::app::MdiParentFrame* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                             long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxASCII_STR(wxFrameNameStr));
  ~wxWin11ModernMDIChildFrame() override;

  // Creates the frame in the parent's client area with its caption; false (no caption, no
  // handlers) when the window cannot be created.
  bool Create(kordal::app::MdiParentFrame* parent, wxWindowID id, const wxString& title,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxDEFAULT_FRAME_STYLE, const wxString& name = wxASCII_STR(wxFrameNameStr));

  bool IsCollapsed() const { return m_collapsed; }
  // Maximised and not collapsed (IsFrameZoomed).
  bool IsFrameMaximized() const;
  // Where the content starts below the frame's top: caption height plus the outline (none
  // while maximised) while the caption bar is shown, else 0.
  int GetCaptionInset() const;
  int GetCaptionHeight() const { return m_captionHeight; }
  // Whether a point in the frame's client coordinates lies on a shown caption button.
  bool IsOverCaptionButton(const wxPoint& point) const;
  // Where a point in the frame's client coordinates lies: HTLEFT ... HTBOTTOMRIGHT within
  // the 5 dip band of a free frame, HTMAXBUTTON, HTCAPTION on the caption strip, HTCLIENT
  // elsewhere (frame_metrics.h has the codes).
  int NonClientHitTest(const wxPoint& point) const;

  wxPanel* GetCaptionBar() const { return m_captionBar; }
  // The frame icon as the caption draws it, 16 dip square; empty until a paint has made it.
  const wxBitmap& GetCaptionIcon() const { return m_captionIcon; }
  wxStaticText* GetTitleText() const { return m_titleText; }
  kordal::app::wxModernCaptionButton* GetCaptionButton(int kind) const;

  // The base's operations with a collapsed frame in mind: maximising or restoring one
  // expands it first, Iconize(false) expands it.
  void Maximize(bool maximize = true) override;
  void Restore() override;
  void Iconize(bool iconize = true) override;
  bool HasMinimisedLook() const override { return m_collapsed || IsIconized(); }
  // A collapsed frame comes back at the rectangle it had when it collapsed, with the size
  // hints it had then.
  wxRect GetNormalRect() const override;
  wxSize GetNormalMinSize() const override;
  // SC_MINIMIZE collapses, SC_RESTORE expands a collapsed frame; everything else as the base.
  bool SystemCommand(int command) override;

 protected:
  // Collapsed: at least (1, caption + 4 dip); otherwise at least 120 dip wide and 40 dip
  // of content high (outline and caption added) and the owner's minimum. At most the MDI
  // client area and the owner's maximum.
  void GetTrackSizeLimits(wxSize& min_size, wxSize& max_size) const override;
  // A collapsed frame keeps its strip height unless it is sized taller, which ends the
  // collapse.
  void DoSetSize(int x, int y, int width, int height, int size_flags) override;
  void AddChild(wxWindowBase* child) override;

  void UpdateCaptionMode();
  void CollapseToCaption();
  void ExpandFromCaption();

  void CreateCaptionBar();
  void ApplyCaptionMetrics();
  void ApplyCaptionColours(bool active);
  void UpdateCaptionState();
  void LayoutCaptionAndContent();

  void OnSize(wxSizeEvent& event);
  void OnMove(wxMoveEvent& event);
  void OnIconize(wxIconizeEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnSysColourChanged(wxSysColourChangedEvent& event);
  void OnDpiChanged(wxDPIChangedEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnFrameLeftDown(wxMouseEvent& event);
  void OnFrameLeftDClick(wxMouseEvent& event);
  void OnFrameRightUp(wxMouseEvent& event);
  void OnFrameMotion(wxMouseEvent& event);
  void OnFrameLeave(wxMouseEvent& event);
  void OnCaptionPaint(wxPaintEvent& event);
  void OnCaptionLeftDown(wxMouseEvent& event);
  void OnCaptionLeftDClick(wxMouseEvent& event);
  void OnCaptionRightUp(wxMouseEvent& event);
  void OnContentLeftDown(wxMouseEvent& event);
  void OnCaptionMotion(wxMouseEvent& event);
  void OnCaptionLeave(wxMouseEvent& event);
  void OnCaptionLeftUp(wxMouseEvent& event);
  void OnMinimizeButton(wxCommandEvent& event);
  void OnMaximizeButton(wxCommandEvent& event);
  void OnCloseButton(wxCommandEvent& event);

 private:
  // The client area's colour behind the frame: the parent's background, or the system's
  // application-workspace colour.
  wxColour WorkspaceColour() const;
  void RestoreSizeHints();
  void ToggleMaximized();
  void SetTitleTooltip();
  // The icon the caption shows: from the frame's icon bundle, the size nearest above 16 dip
  // at the bar's scale; none without an icon.
  wxIcon CaptionIconSource() const;
  // Where a mouse event happened, in the frame's client coordinates.
  wxPoint FramePointOf(const wxMouseEvent& event) const;
  // Whether a mouse event on the caption lies in its icon area (left of 22 dip on the bar).
  bool InIconArea(const wxMouseEvent& event) const;
  // What the other platform's "start a system move or size" did: the frame follows the
  // mouse until the button is released.
  bool StartSystemTracking(int command);
  // A press on the caption drags the frame once the mouse moves with the button held. The
  // drag takes the mouse only then, so that a click or a double click on the caption stays
  // the caption's own.
  void ArmCaptionDrag(const wxMouseEvent& event);
  void FollowCaptionDrag(const wxMouseEvent& event);

  wxPanel* m_captionBar = nullptr;
  wxStaticText* m_titleText = nullptr;
  kordal::app::wxModernCaptionButton* m_minimizeButton = nullptr;
  kordal::app::wxModernCaptionButton* m_maximizeButton = nullptr;
  kordal::app::wxModernCaptionButton* m_closeButton = nullptr;
  wxBitmap m_captionIcon;
  // Our own: the icon m_captionIcon was made from, so that a new icon makes a new cache.
  wxIcon m_captionIconSource;
  int m_captionHeight = 32;
  bool m_minimizedLook = false;
  bool m_maximizedLook = false;
  bool m_customCaption = true;
  bool m_collapsed = false;
  bool m_inIconize = false;
  bool m_contentHandlersBound = false;
  wxRect m_restoreRect{0, 0, 0, 0};
  wxSize m_savedMinSize = wxDefaultSize;
  wxSize m_savedMaxSize = wxDefaultSize;
  bool m_sizeHintsSaved = false;
  // Our own: a child window arrived after the frame was laid out.
  bool m_layoutPending = false;
  // Our own: a caption press waiting for the mouse to move, and where it went down.
  bool m_dragArmed = false;
  wxPoint m_dragOrigin;
  bool m_handlersBound = false;
};

// False while the frame is collapsed, else whether it is maximised.
bool IsFrameZoomed(const wxWin11ModernMDIChildFrame* frame);

// Opens the frame's window menu (Restore, Move, Size, Minimise, Maximise, Close) at a
// screen point, with the items its state allows enabled, and carries out the chosen one as
// a window command once the menu has closed. Returns whether a command was chosen; false
// for a null frame or one without a window.
bool ShowFrameSystemMenu(wxWin11ModernMDIChildFrame* frame, const wxPoint& screen_point);

namespace kordal::app {

// The window menu's item ids: the window commands (whose low four bits are 0) shifted
// into the range menu ids take.
inline int WindowMenuItemId(int command) { return command >> 4; }
inline int WindowMenuCommandOf(int item_id) { return item_id << 4; }

// Shows a window menu at a point of `window` and returns the chosen item id, or
// wxID_NONE. The default pops the menu up; tests install one that reads and chooses.
using WindowMenuPresenter = std::function<int(wxWindow* window, wxMenu& menu, const wxPoint& client_point)>;
// Null restores the default.
void SetWindowMenuPresenter(WindowMenuPresenter presenter);

// The cursor the frame shows over a sizing band; the same object each time.
const wxCursor& CursorForSizing(SizingCursor cursor);

}  // namespace kordal::app
