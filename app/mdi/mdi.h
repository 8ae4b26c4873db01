#pragma once
// The multiple-document interface of the main window: a frame whose client area is a
// desktop of overlapping child frames.
//
// The widget library's own MDI frames are tabbed on this platform, so the program brings
// its own: MdiParentFrame is an ordinary frame with an MdiClientWindow, and every
// MdiChildFrame is a child window of that client. The client keeps the frames' z-order and
// the active frame, raises and activates a frame when it is clicked, fits maximised frames
// to its area, cascades the frames and arranges the minimised ones along its bottom edge.
// The parent frame offers menu and update-UI events to the active child frame before its
// own event table and handles the standard window commands Cascade, Arrange Icons, Next
// and Previous in its event table, which derived frames chain to.
//
// A child frame is bare: it has no caption or border of its own. It carries a title and an
// icon, can be activated, raised, lowered, maximised, minimised, restored and closed, and
// carries out window commands (frame_metrics.h), among them moving and sizing with the
// mouse. The modern child frame derives from it and draws the caption.
//
// Events a child frame receives: wxEVT_ACTIVATE when it becomes or stops being the active
// frame, wxEVT_MAXIMIZE and wxEVT_ICONIZE when maximised or minimised and restored, and
// wxEVT_CLOSE_WINDOW from Close, whose default handling destroys it. Destroy hides the
// frame at once, hands the activation on and deletes the frame when the event loop is idle,
// so that a frame may close itself from one of its own handlers.
//
// GUI thread only. Nothing here reports errors: creation failures return false, operations
// on a frame without a client do nothing.
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/panel.h>

#include <optional>
#include <vector>

#include "app/mdi/mdi_layout.h"

namespace kordal::app {

class MdiChildFrame;
class MdiParentFrame;

class MdiClientWindow : public wxWindow {
 public:
  MdiClientWindow(MdiParentFrame* parent, long style = wxBORDER_NONE);
  ~MdiClientWindow() override;

  MdiParentFrame* GetParentFrame() const { return parent_frame_; }
  MdiChildFrame* GetActiveChild() const { return active_; }

  // The child frames in the order they were created, and bottom first; frames that are
  // closing are left out.
  std::vector<MdiChildFrame*> GetChildFrames() const;
  std::vector<MdiChildFrame*> GetStackingOrder() const;
  // The order the frames are drawn in, bottom first: the stacking order with the frames of
  // minimised look lifted above the others, so that no frame ever covers a strip in the
  // grid of minimised frames.
  std::vector<MdiChildFrame*> GetDrawOrder() const;
  // The client area less the rows of the grid of minimised frames, from the top-left
  // corner: where cascading puts the other frames.
  wxSize GetAreaAboveIcons() const;

  // Makes `child` the active frame and raises it; the frame that was active before gets
  // wxEVT_ACTIVATE (false), the new one wxEVT_ACTIVATE (true). While a maximised frame is
  // active, activating another (not minimised) one restores the first and maximises the
  // second. With `focus` the new frame takes the keyboard focus unless it holds it
  // already. Null leaves no frame active.
  void ActivateChild(MdiChildFrame* child, bool focus = true);
  // Next sends the active frame to the bottom and activates the one below it; Previous
  // activates the bottom one. Only shown frames take part.
  void ActivateNext();
  void ActivatePrevious();

  // Restores maximised frames and cascades the shown, not minimised ones from the top-left
  // corner, the active one in front, above the rows of minimised frames.
  //
  // When the client area changes size, the minimised frames keep their slots along its
  // bottom edge and every other frame that is not maximised keeps at least its caption
  // reachable inside it (mdi_layout.h, FollowResizedArea).
  void Cascade();
  // Moves the shown minimised frames into the grid along the bottom edge, keeping their
  // order, slot 0 at the bottom-left.
  void ArrangeIcons();
  // Size of one slot of that grid: 160 dip wide, as high as the tallest minimised frame.
  wxSize GetIconSlotSize() const;
  // The lowest slot of a grid of `slot` sized slots that no minimised frame other than
  // `except` occupies (mdi_layout.h maps slots to positions).
  int FirstFreeIconSlot(const MdiChildFrame* except, const wxSize& slot) const;

 private:
  friend class MdiChildFrame;
  void AddChildFrame(MdiChildFrame* child);
  void RemoveChildFrame(MdiChildFrame* child);
  void RaiseChildFrame(MdiChildFrame* child);
  void LowerChildFrame(MdiChildFrame* child);
  void ChildShown(MdiChildFrame* child, bool shown);
  void ApplyStacking();
  MdiChildFrame* TopmostShown(MdiChildFrame* except = nullptr) const;
  MdiChildFrame* OwningChildFrame(wxWindow* window) const;
  void OnSize(wxSizeEvent& event);

  // Clicks anywhere inside an inactive frame activate it before the click is handled, as
  // the frames' own controls take the mouse first.
  class ClickActivation : public wxEventFilter {
   public:
    explicit ClickActivation(MdiClientWindow* client) : client_(client) {}
    int FilterEvent(wxEvent& event) override;

   private:
    MdiClientWindow* client_;
  };

  MdiParentFrame* parent_frame_;
  StackOrder<MdiChildFrame*> order_;
  MdiChildFrame* active_ = nullptr;
  // The size the frames were last placed in; none before the first size event.
  wxSize placed_area_;
  ClickActivation click_activation_;
  bool closing_ = false;
};

class MdiChildFrame : public wxPanel {
 public:
  MdiChildFrame() = default;
  MdiChildFrame(MdiParentFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                const wxString& name = wxASCII_STR(wxFrameNameStr));
  ~MdiChildFrame() override;

  // Creates the frame as a child window of the parent's client area, on top of the others,
  // and activates it when it is shown. False without a parent or client, or when the
  // window cannot be created.
  bool Create(MdiParentFrame* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
              const wxString& name = wxASCII_STR(wxFrameNameStr));

  MdiParentFrame* GetMDIParent() const { return parent_frame_; }
  MdiClientWindow* GetClientWindow() const { return client_; }

  void SetTitle(const wxString& title);
  wxString GetTitle() const { return title_; }
  void SetLabel(const wxString& label) override { SetTitle(label); }
  wxString GetLabel() const override { return title_; }

  void SetIcon(const wxIcon& icon) { SetIcons(wxIconBundle(icon)); }
  void SetIcons(const wxIconBundle& icons);
  wxIcon GetIcon() const;
  const wxIconBundle& GetIcons() const { return icons_; }

  void Activate();
  bool IsActive() const;
  // Shows the frame, brings it to the front and activates it: how a window the user asked
  // for appears, also when its creator hid it while building its view (meanwhile another
  // frame took the activation).
  void ShowInFront();

  // Maximising fills the client area (and follows its size) and activates the frame;
  // Restore returns a maximised or minimised frame to the rectangle it had before. The
  // window command SC_RESTORE also brings the restored frame to the front and activates it.
  virtual void Maximize(bool maximize = true);
  virtual void Restore();
  bool IsMaximized() const { return maximized_; }
  // Minimising sends wxEVT_ICONIZE; unless a handler restores the frame meanwhile, it then
  // becomes a strip in the grid of minimised frames and hands the activation on.
  virtual void Iconize(bool iconize = true);
  bool IsIconized() const { return iconized_; }
  // Whether the frame sits in the grid of minimised frames: Cascade leaves such frames
  // alone and Arrange Icons places them. A frame with a minimised look of its own (a
  // caption strip) overrides this.
  virtual bool HasMinimisedLook() const { return iconized_; }
  // The rectangle the frame has when it is neither maximised nor minimised (where Restore
  // puts it), in the client area, and its own minimum size, whatever its state now: what a
  // project stores of the frame.
  virtual wxRect GetNormalRect() const { return maximized_ || iconized_ ? restore_rect_ : GetRect(); }
  virtual wxSize GetNormalMinSize() const { return GetMinSize(); }

  // Carries out a window command: SC_MOVE starts moving the frame with the mouse, SC_SIZE
  // plus an edge starts sizing it from that edge; while the left button is down they last
  // until it is released, with the button up (a choice from the window menu) the pointer
  // jumps to the caption or the edge (the bottom-right corner for SC_SIZE without an edge)
  // and they last until the next click. SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE and SC_CLOSE
  // do what they say. Returns false for a command it does not know or cannot start.
  virtual bool SystemCommand(int command);
  bool IsTracking() const { return tracking_hit_ != 0; }

  bool Destroy() override;
  bool Show(bool show = true) override;
  void Raise() override;
  void Lower() override;

 protected:
  // The sizes a mouse drag keeps to: the frame's minimum and maximum size (none: no
  // limit). A frame with its own limits overrides this.
  virtual void GetTrackSizeLimits(wxSize& min_size, wxSize& max_size) const;
  // SystemCommand for a move or size with the left button held, measuring the mouse from
  // `screen_origin` (where the button went down) rather than from where it is now: for a
  // drag that starts only once the mouse has moved.
  bool SystemCommandFrom(int command, const wxPoint& screen_origin);

 private:
  friend class MdiClientWindow;
  void SetMaximizedRect();
  void SendActivation(bool active);
  void OnCloseWindow(wxCloseEvent& event);
  void OnChildFocus(wxChildFocusEvent& event);
  bool BeginTracking(int hit_test);
  void EndTracking();
  // Where the pointer holds the frame for a move or size begun with the button up.
  wxPoint TrackingGrip(int hit_test) const;
  void OnTrackMotion(wxMouseEvent& event);
  void OnTrackDown(wxMouseEvent& event);
  void OnTrackUp(wxMouseEvent& event);
  void OnTrackCaptureLost(wxMouseCaptureLostEvent& event);

  MdiParentFrame* parent_frame_ = nullptr;
  MdiClientWindow* client_ = nullptr;
  wxString title_;
  wxIconBundle icons_;
  wxRect restore_rect_;
  bool maximized_ = false;
  bool iconized_ = false;
  bool maximized_before_iconize_ = false;
  bool closing_ = false;
  int tracking_hit_ = 0;
  bool tracking_until_click_ = false;
  std::optional<wxPoint> tracking_origin_;
  wxPoint tracking_mouse_;
  wxRect tracking_rect_;

  wxDECLARE_EVENT_TABLE();
};

class MdiParentFrame : public wxFrame {
 public:
  MdiParentFrame() = default;
  MdiParentFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE | wxVSCROLL | wxHSCROLL,
                 const wxString& name = wxASCII_STR(wxFrameNameStr));

  // Creates the frame and its client window. The scroll-bar and window-menu styles of the
  // other platform's MDI frame are accepted and ignored: the client area does not scroll and
  // the frame adds no window menu of its own. False when the frame cannot be created.
  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE | wxVSCROLL | wxHSCROLL,
              const wxString& name = wxASCII_STR(wxFrameNameStr));

  MdiClientWindow* GetClientWindow() const { return client_; }
  MdiChildFrame* GetActiveChild() const { return client_ ? client_->GetActiveChild() : nullptr; }
  std::vector<MdiChildFrame*> GetChildFrames() const;

  void ActivateNext();
  void ActivatePrevious();
  void Cascade();
  void ArrangeIcons();

 protected:
  // Menu and update-UI events go to the active child frame first, unless they come from
  // inside it.
  bool TryBefore(wxEvent& event) override;

 private:
  void OnCascade(wxCommandEvent& event);
  void OnArrangeIcons(wxCommandEvent& event);
  void OnNext(wxCommandEvent& event);
  void OnPrevious(wxCommandEvent& event);

  MdiClientWindow* client_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace kordal::app
