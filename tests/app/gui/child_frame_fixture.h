#pragma once
// What the child frame's window tests share: a parent frame on the display, a child frame
// class that reaches the frame's own operations, a window-menu spy, and pixel comparisons.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/mdi/display_services.h"
#include "app/mdi/frame_metrics.h"
#include "app/gui/gui_support.h"
#include "app/mdi/modern_mdi_child_frame.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "util_gui/gui/input_lock.h"

namespace kordal::app::test_frames {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;

// Pixels compare as "rgb(r, g, b)", which failure messages show as such.
inline std::string Css(const wxColour& colour) { return colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString(); }
inline std::string PixelAt(const wxWindow* window, const wxPoint& point) {
  return Css(kordal::test::WindowPixel(window, point));
}
// Glyph strokes are antialiased: where two cross the pixel may miss full cover by a step.
inline ::testing::AssertionResult NearColour(const wxColour& got, const wxColour& expected, int tolerance = 2) {
  if (std::abs(got.Red() - expected.Red()) <= tolerance && std::abs(got.Green() - expected.Green()) <= tolerance &&
      std::abs(got.Blue() - expected.Blue()) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Css(got) << " is not near " << Css(expected);
}

// Reaches the frame's own operations.
class Frame : public wxWin11ModernMDIChildFrame {
 public:
  using wxWin11ModernMDIChildFrame::CollapseToCaption;
  using wxWin11ModernMDIChildFrame::ExpandFromCaption;
  using wxWin11ModernMDIChildFrame::GetTrackSizeLimits;
  using wxWin11ModernMDIChildFrame::OnContentLeftDown;
  using wxWin11ModernMDIChildFrame::wxWin11ModernMDIChildFrame;
};

// What a window menu offered, and the command to choose from it.
struct MenuSpy {
  std::map<int, bool> enabled;
  wxPoint at;
  int shown = 0;
  int choose = wxID_NONE;
  void Install() {
    SetWindowMenuPresenter([this](wxWindow*, wxMenu& menu, const wxPoint& client) {
      ++shown;
      at = client;
      enabled.clear();
      for (wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator()) enabled[WindowMenuCommandOf(item->GetId())] = item->IsEnabled();
      return choose == wxID_NONE ? wxID_NONE : WindowMenuItemId(choose);
    });
  }
  bool OnlyEnabled(std::initializer_list<int> commands) const {
    for (int command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
      const bool expected = std::find(commands.begin(), commands.end(), command) != commands.end();
      auto it = enabled.find(command);
      if (it == enabled.end() || it->second != expected) return false;
    }
    return true;
  }
};

// A failed assertion of the widget library fails the test instead of waiting on a dialog.
inline void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
}

// Every test holds the input lock: the tests read pixels and use the real mouse, and their
// windows would cover each other when ctest runs them side by side.
class ModernChild : public ::testing::Test {
 protected:
  void SetUp() override {
    lock_ = std::make_unique<kordal::test::InputLock>();
    wxSetAssertHandler(FailOnAssert);
    parent = new wxWin11ModernMDIParentFrame(nullptr, wxID_ANY, "KordalRT", wxPoint(20, 580), wxSize(640, 480));
    parent->Show();
    RunEventLoopFor(100);
    client = parent->GetClientWindow();
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override {
    SetWindowMenuPresenter(nullptr);
    SetAppThemeReader(nullptr);
    parent->Destroy();
    RunEventLoopFor(50);
    lock_.reset();
  }
  Frame* Child(const wxString& title, const wxRect& rect) {
    return new Frame(parent, wxID_ANY, title, rect.GetPosition(), rect.GetSize());
  }
  wxSize Slot(const wxWindow* w) const { return wxSize(w->FromDIP(160), w->FromDIP(24) + w->FromDIP(4)); }
  wxPoint SlotPosition(int slot, const wxWindow* w) const {
    const wxSize area = client->GetClientSize();
    int x = 0, y = 0;
    IconSlotPosition(slot, area.x, area.y, Slot(w).x, Slot(w).y, x, y);
    return wxPoint(x, y);
  }
  // A real click (or double click) at a point of `window`, repeated until `done` holds
  // (other test programs share the X server and may get in the way).
  bool Click(wxWindow* window, const wxPoint& at, const std::function<bool()>& done, bool twice = false) {
    wxUIActionSimulator user;
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (done()) return true;
      parent->Raise();
      RunEventLoopFor(30);
      user.MouseMove(window->ClientToScreen(at));
      RunEventLoopFor(30);
      if (twice)
        user.MouseDblClick();
      else
        user.MouseClick();
      if (RunEventLoopUntil(done, 1000)) return true;
    }
    return done();
  }
  static wxPoint Centre(const wxWindow* w) { return wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2); }
  // The middle of a caption glyph: where the close glyph's strokes cross.
  static wxPoint GlyphCentre(const wxWindow* button) {
    const wxSize size = button->GetClientSize();
    const int g = CaptionGlyphHeight(size.y);
    return wxPoint((size.x - g) / 2 + g / 2, (size.y - g) / 2 + g / 2);
  }

  std::unique_ptr<kordal::test::InputLock> lock_;
  wxWin11ModernMDIParentFrame* parent = nullptr;
  MdiClientWindow* client = nullptr;
};

}  // namespace kordal::app::test_frames
