#pragma once
// The program's multiple-document parent frame: the main window derives from it.
//
// It paints the client area behind the child frames flat in the system's application
// workspace colour, through a buffered paint and without a separate erase step, and applies
// that colour again whenever the frame is activated or resized and whenever the system
// colours or theme change; on such a change it also makes the theme services read the app
// theme again, so that the child frames' captions follow at their next repaint.
//
// The handlers are bound at run time, not through an event table; every event they see is
// passed on, so a derived frame's event table still receives activation, size and
// colour-change events. GUI thread only. A frame whose native window could not be created
// has nothing bound, and its destruction is harmless.
#include "app/mdi/mdi.h"

class wxWin11ModernMDIParentFrame : public kordal::app::MdiParentFrame {
 public:
  wxWin11ModernMDIParentFrame() = default;
  wxWin11ModernMDIParentFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                              long style = wxDEFAULT_FRAME_STYLE | wxVSCROLL | wxHSCROLL,
                              const wxString& name = wxASCII_STR(wxFrameNameStr));
  ~wxWin11ModernMDIParentFrame() override;

  // Creates the frame with its client area, binds the size, activation and colour-change
  // handlers and applies the modern style; false (and nothing bound) when the frame cannot
  // be created.
  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE | wxVSCROLL | wxHSCROLL,
              const wxString& name = wxASCII_STR(wxFrameNameStr));

  // Sets up the client area's painting: binds its paint and erase handlers once, and sets
  // its paint-only background style and the workspace colour, read afresh. Safe to call any
  // number of times; does nothing without a client area.
  void ApplyModernStyle();

 protected:
  void OnSize(wxSizeEvent& event);
  void OnActivate(wxActivateEvent& event);
  void OnSysColourChanged(wxSysColourChangedEvent& event);
  void OnClientPaint(wxPaintEvent& event);
  void OnClientEraseBackground(wxEraseEvent& event);

 private:
  void RefreshClient();

  bool m_clientHandlersBound = false;
  bool m_frameHandlersBound = false;
};
