// The flat ribbon look on real device contexts and a real ribbon bar under Xvfb.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/ribbon/toolbar.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/ribbon_art.h"
#include "util_gui/gui/input_lock.h"

namespace {

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}
Pixel Of(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }
Pixel At(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }

const Pixel kPage{245, 246, 247};
const Pixel kHover{232, 239, 247};
const Pixel kHoverBorder{164, 206, 249};
const Pixel kMagenta{255, 0, 255};

// The library reports misuse through asserts; here each one fails the test instead of
// opening a dialog nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "widget library assert: " << cond << " " << msg << " in " << func << " at " << file << ":" << line;
}

class RibbonArt : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = wxSetAssertHandler(FailOnAssert); }
  void TearDown() override { wxSetAssertHandler(previous_); }

 private:
  wxAssertHandler_t previous_ = nullptr;
};

// Exposes the base's panel padding, which decides how wide a panel label may be.
class ExposedArt : public wxRibbonMetroArtProvider {
 public:
  using wxRibbonMSWArtProvider::RemovePanelPadding;
};

// What `draw` leaves on a bitmap prefilled in magenta, so that untouched pixels show.
wxImage Drawn(int width, int height, const std::function<void(wxDC&)>& draw) {
  wxBitmap bitmap(width, height, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(255, 0, 255)));
    dc.Clear();
    draw(dc);
  }
  return bitmap.ConvertToImage();
}

wxBitmap SolidBitmap(int size, const wxColour& colour) {
  wxBitmap bitmap(size, size, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(colour));
  dc.Clear();
  return bitmap;
}

int PixelsOtherThan(const wxImage& image, const Pixel& p) {
  int n = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) n += !(At(image, x, y) == p);
  return n;
}

bool IsGrey(const wxColour& c) { return c.Red() == c.Green() && c.Green() == c.Blue(); }
bool IsBlue(const wxColour& c) { return c.Blue() > c.Green() && c.Green() > c.Red(); }

TEST_F(RibbonArt, DefaultSchemeIsGreyWithALightBlue) {
  wxRibbonMetroArtProvider art;
  wxColour primary, secondary, tertiary;
  art.GetColourScheme(&primary, &secondary, &tertiary);
  EXPECT_EQ(Of(primary), (Pixel{255, 255, 255}));
  EXPECT_EQ(Of(secondary), (Pixel{120, 174, 229}));
  EXPECT_EQ(Of(tertiary), (Pixel{0, 0, 0}));

  // The white primary has no saturation, so everything derived from it is a grey.
  for (int id : {wxRIBBON_ART_TAB_SEPARATOR_GRADIENT_COLOUR,
                 wxRIBBON_ART_TAB_LABEL_COLOUR,
                 wxRIBBON_ART_PANEL_ACTIVE_BACKGROUND_COLOUR,
                 wxRIBBON_ART_PANEL_ACTIVE_BACKGROUND_GRADIENT_COLOUR,
                 wxRIBBON_ART_PANEL_LABEL_COLOUR,
                 wxRIBBON_ART_PANEL_MINIMISED_LABEL_COLOUR,
                 wxRIBBON_ART_PANEL_BUTTON_FACE_COLOUR,
                 wxRIBBON_ART_PANEL_BUTTON_HOVER_FACE_COLOUR,
                 wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_DISABLED_BACKGROUND_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_DISABLED_BACKGROUND_TOP_COLOUR,
                 wxRIBBON_ART_GALLERY_HOVER_BACKGROUND_COLOUR,
                 wxRIBBON_ART_GALLERY_BORDER_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_BACKGROUND_TOP_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_BACKGROUND_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_FACE_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_ACTIVE_FACE_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_DISABLED_FACE_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_DISABLED_BACKGROUND_GRADIENT_COLOUR,
                 wxRIBBON_ART_GALLERY_BUTTON_BACKGROUND_GRADIENT_COLOUR,
                 wxRIBBON_ART_TOOLBAR_FACE_COLOUR,
                 wxRIBBON_ART_TOOL_BACKGROUND_TOP_COLOUR,
                 wxRIBBON_ART_TOOL_BACKGROUND_TOP_GRADIENT_COLOUR}) {
    const wxColour c = art.GetColour(id);
    EXPECT_TRUE(IsGrey(c)) << "setting " << id << " is " << Of(c);
  }
  // Labels are dark greys on the light page.
  EXPECT_LT(art.GetColour(wxRIBBON_ART_TAB_LABEL_COLOUR).Red(), 128);
  EXPECT_LT(art.GetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR).Red(), 128);

  // The secondary gives the blues of galleries and tools. (The base's getter of the active
  // gallery button's top colour reads the normal one, so that brush is left out.)
  for (int id :
       {wxRIBBON_ART_GALLERY_ITEM_BORDER_COLOUR, wxRIBBON_ART_GALLERY_BUTTON_ACTIVE_BACKGROUND_COLOUR,
        wxRIBBON_ART_GALLERY_BUTTON_ACTIVE_BACKGROUND_GRADIENT_COLOUR, wxRIBBON_ART_TOOL_ACTIVE_BACKGROUND_TOP_COLOUR,
        wxRIBBON_ART_TOOL_ACTIVE_BACKGROUND_TOP_GRADIENT_COLOUR, wxRIBBON_ART_TOOL_ACTIVE_BACKGROUND_COLOUR,
        wxRIBBON_ART_TOOL_ACTIVE_BACKGROUND_GRADIENT_COLOUR}) {
    const wxColour c = art.GetColour(id);
    EXPECT_TRUE(IsBlue(c)) << "setting " << id << " is " << Of(c);
  }

  // The fixed colours of the flat look.
  struct Fixed {
    int id;
    Pixel colour;
  };
  for (const Fixed& f :
       {Fixed{wxRIBBON_ART_PAGE_BACKGROUND_COLOUR, kPage}, Fixed{wxRIBBON_ART_PAGE_BORDER_COLOUR, {218, 219, 220}},
        Fixed{wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR, {254, 254, 254}},
        Fixed{wxRIBBON_ART_TAB_ACTIVE_BACKGROUND_COLOUR, kPage},
        Fixed{wxRIBBON_ART_TAB_HOVER_BACKGROUND_COLOUR, {253, 253, 253}},
        Fixed{wxRIBBON_ART_PANEL_BORDER_COLOUR, {226, 227, 228}},
        Fixed{wxRIBBON_ART_BUTTON_BAR_HOVER_BORDER_COLOUR, kHoverBorder},
        Fixed{wxRIBBON_ART_BUTTON_BAR_HOVER_BACKGROUND_COLOUR, kHover},
        Fixed{wxRIBBON_ART_BUTTON_BAR_ACTIVE_BORDER_COLOUR, {102, 167, 232}},
        Fixed{wxRIBBON_ART_BUTTON_BAR_ACTIVE_BACKGROUND_COLOUR, {209, 232, 255}},
        Fixed{wxRIBBON_ART_GALLERY_BUTTON_HOVER_BACKGROUND_COLOUR, kHover},
        Fixed{wxRIBBON_ART_TOOLBAR_BORDER_COLOUR, kHoverBorder}, Fixed{wxRIBBON_ART_TOOL_BACKGROUND_COLOUR, kHover},
        Fixed{wxRIBBON_ART_TOOL_HOVER_BACKGROUND_COLOUR, kHover}})
    EXPECT_EQ(Of(art.GetColour(f.id)), f.colour) << "setting " << f.id;
}

TEST_F(RibbonArt, SaturatedPrimaryTintsItsDerivedColours) {
  wxRibbonMetroArtProvider art;
  art.SetColourScheme(wxColour(200, 120, 40), wxColour(120, 174, 229), *wxBLACK);
  EXPECT_FALSE(IsGrey(art.GetColour(wxRIBBON_ART_PANEL_LABEL_COLOUR)));
  EXPECT_FALSE(IsGrey(art.GetColour(wxRIBBON_ART_GALLERY_BUTTON_BACKGROUND_COLOUR)));
  // The fixed colours stay as they are.
  EXPECT_EQ(Of(art.GetColour(wxRIBBON_ART_PAGE_BACKGROUND_COLOUR)), kPage);
  // A grey secondary gives grey gallery and tool colours.
  art.SetColourScheme(*wxWHITE, wxColour(128, 128, 128), *wxBLACK);
  EXPECT_TRUE(IsGrey(art.GetColour(wxRIBBON_ART_TOOL_ACTIVE_BACKGROUND_COLOUR)));
}

TEST_F(RibbonArt, VerticalFlowAndBackRestoresThePageInsets) {
  wxRibbonMetroArtProvider art;
  auto insets = [&art] {
    return std::vector<int>{
        art.GetMetric(wxRIBBON_ART_PAGE_BORDER_LEFT_SIZE), art.GetMetric(wxRIBBON_ART_PAGE_BORDER_TOP_SIZE),
        art.GetMetric(wxRIBBON_ART_PAGE_BORDER_RIGHT_SIZE), art.GetMetric(wxRIBBON_ART_PAGE_BORDER_BOTTOM_SIZE)};
  };
  EXPECT_EQ(insets(), (std::vector<int>{2, 2, 2, -1}));
  art.SetFlags(wxRIBBON_BAR_DEFAULT_STYLE | wxRIBBON_BAR_FLOW_VERTICAL);
  EXPECT_EQ(insets(), (std::vector<int>{3, 1, 3, -2}));
  art.SetFlags(wxRIBBON_BAR_DEFAULT_STYLE | wxRIBBON_BAR_FLOW_VERTICAL);  // no change, no step
  EXPECT_EQ(insets(), (std::vector<int>{3, 1, 3, -2}));
  art.SetFlags(wxRIBBON_BAR_DEFAULT_STYLE);
  EXPECT_EQ(insets(), (std::vector<int>{2, 2, 2, -1}));
  EXPECT_EQ(art.GetFlags(), wxRIBBON_BAR_DEFAULT_STYLE);
}

TEST_F(RibbonArt, TabTwoPixelsHighDrawsNothing) {
  wxRibbonMetroArtProvider art;
  wxRibbonPageTabInfo tab{};
  tab.page = nullptr;  // labels and icons are off: the provider's flags are still 0
  tab.active = true;
  tab.rect = wxRect(10, 10, 60, 2);
  auto draw = [&art, &tab] { return Drawn(80, 40, [&](wxDC& dc) { art.DrawTab(dc, nullptr, tab); }); };
  EXPECT_EQ(PixelsOtherThan(draw(), kMagenta), 0);

  // One pixel more and the active tab shows.
  tab.rect.height = 3;
  EXPECT_GT(PixelsOtherThan(draw(), kMagenta), 0);

  // An inactive, unhovered tab without label or icon shows nothing.
  tab.active = false;
  tab.rect.height = 20;
  EXPECT_EQ(PixelsOtherThan(draw(), kMagenta), 0);

  // An active tab: the page colour inside a square border open at the bottom.
  tab.active = true;
  const wxImage image = draw();
  EXPECT_EQ(At(image, 30, 20), kPage);
  EXPECT_EQ(At(image, 10 + 1, 10 + 5), (Pixel{218, 219, 220}));  // left edge
  EXPECT_EQ(At(image, 30, 10), (Pixel{218, 219, 220}));          // top edge
  EXPECT_EQ(At(image, 10, 10), kMagenta);                        // outside the border
  EXPECT_EQ(At(image, 30, 29), kPage);                           // no bottom edge
}

TEST_F(RibbonArt, LargeHybridButtonShowsItsStateOnThePartUnderTheMouse) {
  wxRibbonMetroArtProvider art;
  const wxBitmap large = SolidBitmap(32, wxColour(0, 100, 0));
  const wxBitmap small = SolidBitmap(16, wxColour(0, 100, 0));
  const wxRect rect(0, 0, 40, 70);  // divider at y = 0 + 32 + 4
  auto draw = [&](wxRibbonButtonKind kind, long state) {
    return Drawn(40, 70, [&](wxDC& dc) {
      art.DrawButtonBarButton(dc, nullptr, rect, kind, state | wxRIBBON_BUTTONBAR_BUTTON_LARGE, wxString(), large,
                              small);
    });
  };

  const wxImage normal = draw(wxRIBBON_BUTTON_HYBRID, wxRIBBON_BUTTONBAR_BUTTON_NORMAL_HOVERED);
  EXPECT_EQ(At(normal, 2, 20), kHover);
  EXPECT_EQ(At(normal, 2, 35), kHover);
  EXPECT_EQ(At(normal, 2, 36), kHoverBorder);  // the divider
  EXPECT_EQ(At(normal, 2, 37), kMagenta);
  EXPECT_EQ(At(normal, 2, 60), kMagenta);
  EXPECT_EQ(At(normal, 20, 10), (Pixel{0, 100, 0}));  // the bitmap on top

  const wxImage dropdown = draw(wxRIBBON_BUTTON_HYBRID, wxRIBBON_BUTTONBAR_BUTTON_DROPDOWN_HOVERED);
  EXPECT_EQ(At(dropdown, 2, 20), kMagenta);
  EXPECT_EQ(At(dropdown, 2, 36), kHoverBorder);
  EXPECT_EQ(At(dropdown, 2, 37), kHover);
  EXPECT_EQ(At(dropdown, 2, 60), kHover);

  // A plain button in the same state is filled whole.
  const wxImage plain = draw(wxRIBBON_BUTTON_NORMAL, wxRIBBON_BUTTONBAR_BUTTON_NORMAL_HOVERED);
  EXPECT_EQ(At(plain, 2, 20), kHover);
  EXPECT_EQ(At(plain, 2, 60), kHover);
  EXPECT_EQ(At(plain, 0, 60), kHoverBorder);
}

// A ribbon with two pages; the first has a panel with a button bar and one with a tool bar.
class RibbonWindow {
 public:
  RibbonWindow() {
    // Bottom right of the screen, out of the way of other tests' windows at the origin.
    const wxSize screen = wxGetDisplaySize();
    const wxPoint corner(std::max(0, screen.x - 720), std::max(0, screen.y - 220));
    frame_ = new wxFrame(nullptr, wxID_ANY, "Ribbon", corner, wxSize(700, 200));
    bar_ = new wxRibbonBar(frame_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS);
    bar_->SetArtProvider(new wxRibbonMetroArtProvider);
    home_ = new wxRibbonPage(bar_, wxID_ANY, "Home");
    panel_ = new wxRibbonPanel(home_, wxID_ANY, "Acquisition");
    buttons_ = new wxRibbonButtonBar(panel_);
    buttons_->AddButton(kStart, "Start", SolidBitmap(32, wxColour(40, 120, 40)));
    buttons_->AddHybridButton(kRecord, "Record", SolidBitmap(32, wxColour(160, 40, 40)));
    auto* tools_panel = new wxRibbonPanel(home_, wxID_ANY, "Diagram");
    tools_ = new wxRibbonToolBar(tools_panel);
    tools_->AddTool(kZoom, SolidBitmap(16, wxColour(40, 40, 160)));
    tools_->AddTool(kPan, SolidBitmap(16, wxColour(40, 40, 160)));
    tools_->AddSeparator();
    tools_->AddTool(kCursor, SolidBitmap(16, wxColour(40, 40, 160)));
    view_ = new wxRibbonPage(bar_, wxID_ANY, "View");
    new wxRibbonPanel(view_, wxID_ANY, "Layout");
    bar_->Realize();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar_, 0, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Layout();
    frame_->Show();
    frame_->Raise();
    Settle();
  }
  ~RibbonWindow() {
    frame_->Destroy();
    wxTheApp->Yield(true);
  }

  static void Settle() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
  }

  // Simulated input reaches the windows some time later, the more so on a loaded machine.
  static bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 50; ++i) {
      if (done()) return true;
      Settle();
    }
    return done();
  }

  // What the screen shows of the ribbon bar. The X server is read by ImageMagick's import:
  // the widget library's screen device context keeps serving its first snapshot.
  wxImage Screenshot() const {
    bar_->Update();
    Settle();
    const wxRect area = bar_->GetScreenRect();
    const wxString path = wxFileName::CreateTempFileName("kordal_ribbon") + ".png";
    const wxString command = wxString::Format("import -silent -window root -crop %dx%d+%d+%d +repage png:%s",
                                              area.width, area.height, area.x, area.y, path);
    const int status = std::system(command.utf8_str());
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    const bool loaded = status == 0 && image.LoadFile(path, wxBITMAP_TYPE_PNG);
    wxRemoveFile(path);
    EXPECT_TRUE(loaded) << "no screenshot: ImageMagick's import (scripts/setup installs it) failed: " << command;
    if (!loaded) image = wxImage(area.width, area.height);
    return image;
  }

  // A point of a window in the ribbon bar's screenshot.
  wxPoint InBar(wxWindow* window, const wxPoint& point) const {
    return bar_->ScreenToClient(window->ClientToScreen(point));
  }

  static constexpr int kStart = 101, kRecord = 102, kZoom = 201, kPan = 202, kCursor = 203;
  wxFrame* frame_;
  wxRibbonBar* bar_;
  wxRibbonPage* home_;
  wxRibbonPage* view_;
  wxRibbonPanel* panel_;
  wxRibbonButtonBar* buttons_;
  wxRibbonToolBar* tools_;
};

TEST_F(RibbonArt, TabRowIsSixPixelsLowerThanTheMswOne) {
  RibbonWindow window;
  wxRibbonPageTabInfoArray pages;
  for (wxRibbonPage* page : {window.home_, window.view_}) {
    wxRibbonPageTabInfo info{};
    info.page = page;
    pages.Add(info);
  }
  wxRibbonMetroArtProvider metro;
  wxRibbonMSWArtProvider msw;
  for (long flags : {long{wxRIBBON_BAR_SHOW_PAGE_LABELS}, long{wxRIBBON_BAR_DEFAULT_STYLE}}) {
    metro.SetFlags(flags);
    msw.SetFlags(flags);
    wxClientDC dc(window.bar_);
    const int base = msw.GetTabCtrlHeight(dc, window.bar_, pages);
    ASSERT_GT(base, 6);
    EXPECT_EQ(metro.GetTabCtrlHeight(dc, window.bar_, pages), base - 6) << flags;
  }
  // A single page shows no tabs, only a thin border: that stays at height 0 rather than
  // going negative and pulling the page over the top of the bar.
  wxRibbonPageTabInfoArray one;
  one.Add(pages[0]);
  wxClientDC dc(window.bar_);
  ASSERT_LT(msw.GetTabCtrlHeight(dc, window.bar_, one), 6);
  EXPECT_EQ(metro.GetTabCtrlHeight(dc, window.bar_, one), 0);
}

std::string ReadFile(const wxString& path) {
  wxFFile file(path, "rb");
  wxString text;
  file.ReadAll(&text);
  return text.ToStdString();
}

// The texts of an SVG document.
std::vector<std::string> SvgTexts(const std::string& svg) {
  std::vector<std::string> texts;
  for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const size_t begin = svg.find('>', at) + 1;
    const size_t end = svg.find("</text>", begin);
    texts.push_back(svg.substr(begin, end - begin));
  }
  return texts;
}

TEST_F(RibbonArt, LongPanelLabelIsCutToTheLongestPrefixThatFits) {
  RibbonWindow window;
  const wxString label = "Cylinder pressure analysis";
  window.panel_->SetLabel(label);
  ExposedArt art;
  const wxRect rect(0, 0, 90, 80);
  wxRect padded(rect);
  art.RemovePanelPadding(&padded);
  const int label_width = padded.width - 2;  // the panel has no extension button

  // An SVG document records the text a drawing puts out.
  const wxString path = wxFileName::CreateTempFileName("kordal_panel") + ".svg";
  {
    wxSVGFileDC svg(path, rect.width, rect.height);
    art.DrawPanelBackground(svg, window.panel_, rect);
  }
  const std::vector<std::string> texts = SvgTexts(ReadFile(path));
  wxRemoveFile(path);
  ASSERT_EQ(texts.size(), 1u);
  const std::string drawn = texts[0];
  ASSERT_GT(drawn.size(), 3u);
  ASSERT_EQ(drawn.substr(drawn.size() - 3), "...");
  const std::string stem = drawn.substr(0, drawn.size() - 3);
  EXPECT_EQ(label.ToStdString().rfind(stem, 0), 0u) << drawn;
  EXPECT_GE(stem.size(), 3u);

  // Measured in the label font: the drawn text fits, one more character would not.
  wxMemoryDC measure;
  wxBitmap scratch(10, 10, 24);
  measure.SelectObject(scratch);
  measure.SetFont(art.GetFont(wxRIBBON_ART_PANEL_LABEL_FONT));
  const int prefix_width = measure.GetTextExtent(drawn).x;
  const int longer_width = measure.GetTextExtent(label.Mid(0, stem.size() + 1) + "...").x;
  EXPECT_LE(prefix_width, label_width);
  EXPECT_GT(longer_width, label_width);
  EXPECT_GT(measure.GetTextExtent(label).x, label_width);
}

TEST_F(RibbonArt, ScreenshotShowsTheFlatPageAndHoverColours) {
  kordal::test::InputLock lock;
  RibbonWindow window;
  wxUIActionSimulator mouse;

  // Away from the ribbon first, so that nothing is hovered.
  mouse.MouseMove(window.frame_->ClientToScreen(wxPoint(690, 190)));
  RibbonWindow::Settle();
  const wxImage plain = window.Screenshot();

  // The page fill right of the last panel, and the tab row.
  const wxPoint page_point = window.InBar(window.home_, wxPoint(window.home_->GetClientSize().x - 20, 20));
  EXPECT_EQ(At(plain, page_point.x, page_point.y), kPage);
  EXPECT_EQ(At(plain, window.bar_->GetClientSize().x - 5, 3), (Pixel{254, 254, 254}));

  // Hover the Start button and a tool.
  const wxRect start = window.buttons_->GetItemRect(RibbonWindow::kStart);
  mouse.MouseMove(window.buttons_->ClientToScreen(start.GetPosition() + wxPoint(start.width / 2, start.height / 2)));
  ASSERT_TRUE(RibbonWindow::Eventually([&] { return window.buttons_->GetHoveredItem() != nullptr; }))
      << "pointer at " << wxGetMousePosition().x << ", " << wxGetMousePosition().y << ", button at "
      << window.buttons_->ClientToScreen(start.GetPosition()).x << ", "
      << window.buttons_->ClientToScreen(start.GetPosition()).y << ", window there: "
      << (wxFindWindowAtPoint(wxGetMousePosition())
              ? wxFindWindowAtPoint(wxGetMousePosition())->GetClassInfo()->GetClassName()
              : L"none");
  const wxImage over_button = window.Screenshot();
  const wxPoint in_start = window.InBar(window.buttons_, start.GetPosition() + wxPoint(3, start.height - 6));
  EXPECT_EQ(At(over_button, in_start.x, in_start.y), kHover);
  const wxPoint start_edge = window.InBar(window.buttons_, start.GetPosition() + wxPoint(0, start.height / 2));
  EXPECT_EQ(At(over_button, start_edge.x, start_edge.y), kHoverBorder);
  EXPECT_EQ(At(plain, in_start.x, in_start.y), kPage);

  const wxRect zoom = window.tools_->GetToolRect(RibbonWindow::kZoom);
  mouse.MouseMove(window.tools_->ClientToScreen(zoom.GetPosition() + wxPoint(zoom.width / 2, zoom.height / 2)));
  const wxPoint in_zoom = window.InBar(window.tools_, zoom.GetPosition() + wxPoint(2, 2));
  wxImage over_tool;
  RibbonWindow::Eventually([&] {
    over_tool = window.Screenshot();
    return At(over_tool, in_zoom.x, in_zoom.y) == kHover;
  });
  EXPECT_EQ(At(over_tool, in_zoom.x, in_zoom.y), kHover);

  // Set KORDAL_RIBBON_SCREENSHOT to a file name to look at the hovered ribbon.
  if (const char* out = std::getenv("KORDAL_RIBBON_SCREENSHOT")) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    over_button.SaveFile(out, wxBITMAP_TYPE_PNG);
  }
  mouse.MouseMove(window.frame_->ClientToScreen(wxPoint(690, 190)));
}

}  // namespace
