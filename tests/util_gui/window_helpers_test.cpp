// Window-helper arithmetic and text tidying, without a display.
#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include "util/gui/window_helpers.h"

namespace {

TEST(SizeFromDisplay, FractionsOfTheDisplayWithMinimums) {
  EXPECT_EQ(kordal::gui::SizeFromDisplay({1920, 1080}, 0.5, 0.6, 800, 600), wxSize(960, 648));
  EXPECT_EQ(kordal::gui::SizeFromDisplay({1280, 720}, 0.5, 0.6, 800, 600), wxSize(800, 600));
  EXPECT_EQ(kordal::gui::SizeFromDisplay({1001, 999}, 0.5, 0.5, 0, 0), wxSize(500, 499)) << "truncated";
}

TEST(FormatNumberString, TidiesDecimalTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.500", "1.5"},       {"2.000", "2.0"},
      {"0,50", "0,5"},        {"10.", "10.0"},
      {"-0.000", "0.0"},      {"-0,00", "0,0"},
      {"100", "100"},         {"0", "0"},
      {"-0.5000", "-0.5"},    {".0", ".0"},
      {"0.0", "0.0"},         {"", ""},
      {"1.0E+10", "1.0E+10"}, {"2.50e-20", "2.50e-20"},
      {"-1.0", "-1.0"},
  };
  for (const auto& [in, out] : cases) {
    wxString text(in);
    FormatNumberString(text);
    EXPECT_EQ(text, out) << in;
  }
}

TEST(ListItemToShow, ThePageStartingAtFirst) {
  EXPECT_EQ(kordal::gui::ListItemToShow(10, 20, 100), 29);
  EXPECT_EQ(kordal::gui::ListItemToShow(95, 20, 100), 99);
  EXPECT_EQ(kordal::gui::ListItemToShow(100, 20, 100), 99);
  EXPECT_EQ(kordal::gui::ListItemToShow(-50, 20, 100), 0);
  EXPECT_EQ(kordal::gui::ListItemToShow(0, 20, 100), 19);
  EXPECT_EQ(kordal::gui::ListItemToShow(10, 20, 15), std::nullopt);
  EXPECT_EQ(kordal::gui::ListItemToShow(10, 20, 20), std::nullopt);
  EXPECT_EQ(kordal::gui::ListItemToShow(10, 0, 100), std::nullopt);
}

TEST(FixedTabSize, TenPercentRoomWithMinimums) {
  EXPECT_EQ(kordal::gui::FixedTabSize(50, 15), wxSize(100, 20));
  EXPECT_EQ(kordal::gui::FixedTabSize(200, 30), wxSize(220, 33));
}

TEST(FindXmlNode, DepthFirstInDocumentOrderStartingWithTheNodeItself) {
  wxXmlNode root(wxXML_ELEMENT_NODE, "a");
  auto* b = new wxXmlNode(&root, wxXML_ELEMENT_NODE, "b");
  auto* deep = new wxXmlNode(b, wxXML_ELEMENT_NODE, "c");
  auto* late = new wxXmlNode(wxXML_ELEMENT_NODE, "c");
  root.AddChild(late);
  auto* a_inside = new wxXmlNode(b, wxXML_ELEMENT_NODE, "a");
  EXPECT_EQ(FindXmlNode(&root, "a"), &root);
  EXPECT_EQ(FindXmlNode(&root, "c"), deep);
  EXPECT_EQ(FindXmlNode(b, "a"), a_inside);
  EXPECT_EQ(FindXmlNode(deep, "c"), deep);
  EXPECT_EQ(FindXmlNode(deep, "b"), nullptr) << "siblings and parents are outside the tree";
  EXPECT_EQ(FindXmlNode(b, "x"), nullptr);
  EXPECT_EQ(FindXmlNode(&root, "C"), nullptr) << "case-sensitive";
  EXPECT_EQ(FindXmlNode(nullptr, "a"), nullptr);
}

TEST(FindXmlNode, DeepTreesDoNotExhaustTheStack) {
  wxXmlNode root(wxXML_ELEMENT_NODE, "root");
  wxXmlNode* node = &root;
  for (int i = 0; i < 200000; ++i) node = new wxXmlNode(node, wxXML_ELEMENT_NODE, "n");
  new wxXmlNode(node, wxXML_ELEMENT_NODE, "leaf");
  EXPECT_NE(FindXmlNode(&root, "leaf"), nullptr);
  EXPECT_EQ(FindXmlNode(&root, "none"), nullptr);
  // Free iteratively: the node destructor would recurse as deep as the tree.
  while (wxXmlNode* child = root.GetChildren()) {
    root.RemoveChild(child);
    while (wxXmlNode* grandchild = child->GetChildren()) {
      child->RemoveChild(grandchild);
      root.AddChild(grandchild);
    }
    delete child;
  }
}

}  // namespace

// A window centred on the main window goes where the main window will be: a maximised one
// still at its first size stands for its display's client area.
TEST(CentredWindows, GoWhereTheParentWillBe) {
  const wxRect display(0, 24, 1920, 1056);
  const struct {
    wxRect parent;
    bool maximised;
    wxRect area;
  } cases[] = {
      {{0, 0, 640, 480}, true, display},           // maximised, not grown yet
      {{0, 24, 1920, 1056}, true, {0, 24, 1920, 1056}},  // maximised and grown
      {{100, 100, 640, 480}, false, {100, 100, 640, 480}},
  };
  for (const auto& c : cases) EXPECT_EQ(CentringArea(c.parent, c.maximised, display), c.area);
  // Centred on the area in the directions asked, and kept on the display.
  EXPECT_EQ(CentredPosition(display, {400, 300}, {5, 5}, wxBOTH, display), wxPoint(760, 402));
  EXPECT_EQ(CentredPosition(display, {400, 300}, {5, 5}, wxHORIZONTAL, display), wxPoint(760, 24));
  EXPECT_EQ(CentredPosition({1800, 900, 100, 100}, {400, 300}, {0, 0}, wxBOTH, display),
            wxPoint(1520, 780));
  EXPECT_EQ(CentredPosition(display, {2400, 300}, {0, 0}, wxBOTH, display), wxPoint(0, 402));
}

TEST(OffsetWindows, StandBesideTheWindowTheyOpenOver) {
  const wxRect display(0, 0, 1920, 1080);
  EXPECT_EQ(OffsetPosition({480, 270, 960, 540}, {960, 540}, {48, 48}, display), wxPoint(528, 318));
  // Kept on the display.
  EXPECT_EQ(OffsetPosition({1000, 600, 960, 540}, {960, 540}, {48, 48}, display), wxPoint(960, 540));
}
