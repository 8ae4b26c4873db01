#include "app/mdi/modern_mdi_parent_frame.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "app/mdi/display_services.h"

wxWin11ModernMDIParentFrame::wxWin11ModernMDIParentFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                                         const wxPoint& pos, const wxSize& size, long style,
                                                         const wxString& name) {
  Create(parent, id, title, pos, size, style, name);
}

wxWin11ModernMDIParentFrame::~wxWin11ModernMDIParentFrame() {
  if (m_frameHandlersBound) {
    Unbind(wxEVT_SIZE, &wxWin11ModernMDIParentFrame::OnSize, this);
    Unbind(wxEVT_ACTIVATE, &wxWin11ModernMDIParentFrame::OnActivate, this);
    Unbind(wxEVT_SYS_COLOUR_CHANGED, &wxWin11ModernMDIParentFrame::OnSysColourChanged, this);
  }
  if (wxWindow* client = GetClientWindow(); client && m_clientHandlersBound) {
    client->Unbind(wxEVT_PAINT, &wxWin11ModernMDIParentFrame::OnClientPaint, this);
    client->Unbind(wxEVT_ERASE_BACKGROUND, &wxWin11ModernMDIParentFrame::OnClientEraseBackground, this);
  }
}

bool wxWin11ModernMDIParentFrame::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                         const wxSize& size, long style, const wxString& name) {
  if (!MdiParentFrame::Create(parent, id, title, pos, size, style, name)) return false;
  m_clientHandlersBound = false;
  // The other platform's window messages arrive here as events: activation, and the
  // settings, theme and composition changes as a change of the system colours.
  Bind(wxEVT_SIZE, &wxWin11ModernMDIParentFrame::OnSize, this);
  Bind(wxEVT_ACTIVATE, &wxWin11ModernMDIParentFrame::OnActivate, this);
  Bind(wxEVT_SYS_COLOUR_CHANGED, &wxWin11ModernMDIParentFrame::OnSysColourChanged, this);
  m_frameHandlersBound = true;
  ApplyModernStyle();
  return true;
}

void wxWin11ModernMDIParentFrame::ApplyModernStyle() {
  if (!IsModernFrameStyleAvailable()) return;
  wxWindow* client = GetClientWindow();
  if (!client) return;
  if (!m_clientHandlersBound) {
    client->Bind(wxEVT_PAINT, &wxWin11ModernMDIParentFrame::OnClientPaint, this);
    client->Bind(wxEVT_ERASE_BACKGROUND, &wxWin11ModernMDIParentFrame::OnClientEraseBackground, this);
    m_clientHandlersBound = true;
  }
  client->SetBackgroundStyle(wxBG_STYLE_PAINT);
  client->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
}

void wxWin11ModernMDIParentFrame::RefreshClient() {
  if (wxWindow* client = GetClientWindow()) client->Refresh(false);
}

void wxWin11ModernMDIParentFrame::OnSize(wxSizeEvent& event) {
  ApplyModernStyle();
  event.Skip();
}

void wxWin11ModernMDIParentFrame::OnActivate(wxActivateEvent& event) {
  ApplyModernStyle();
  RefreshClient();
  event.Skip();
}

void wxWin11ModernMDIParentFrame::OnSysColourChanged(wxSysColourChangedEvent& event) {
  InvalidateAppThemeCache();
  ApplyModernStyle();
  RefreshClient();
  event.Skip();
}

void wxWin11ModernMDIParentFrame::OnClientPaint(wxPaintEvent& event) {
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!window) {
    event.Skip();
    return;
  }
  wxAutoBufferedPaintDC dc(window);
  dc.SetBackground(wxBrush(window->GetBackgroundColour()));
  dc.Clear();
}

void wxWin11ModernMDIParentFrame::OnClientEraseBackground(wxEraseEvent&) {
  // The paint handler covers everything; a separate erase would only flicker.
}
