#include "plot/diagram_defaults_dlg.h"

#include <gtest/gtest.h>
#include <wx/propgrid/propgrid.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/dialogs/gui/typed_rows.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::plot::DiagramDefaultsLink;

class DiagramDefaultsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::plot::InstallDiagramDefaultsLink(DiagramDefaultsLink{&defaults_, [this] { ++redraws_; }});
  }
  void TearDown() override { kordal::plot::InstallDiagramDefaultsLink({}); }

  // Shows the dialog modally, changes the plot background in its grid and presses `button`.
  int RunWith(int button) {
    wxDiagramDefaults dialog(nullptr, nullptr);
    dialog.CallAfter([&dialog, button] {
      wxVariant colour;
      colour << wxColour(10, 20, 30);
      dialog.GetGrid()->SetPropertyValue("Plot Background", colour);
      dialog.GetGrid()->SetPropertyValue("Border Size", 40L);
      wxCommandEvent press(wxEVT_BUTTON, button);
      press.SetEventObject(dialog.FindWindow(button));
      dialog.FindWindow(button)->GetEventHandler()->ProcessEvent(press);
    });
    return dialog.ShowModal();
  }

  DiagramDefaults defaults_{nullptr};
  int redraws_ = 0;
};

TEST_F(DiagramDefaultsDialogTest, OkStoresFlagsAndRedraws) {
  EXPECT_EQ(RunWith(wxID_OK), 5100);
  EXPECT_EQ(defaults_.style.GetPlotBackgroundColour(), (Colour{10, 20, 30}));
  EXPECT_EQ(defaults_.style.GetBorderSize(), 40);
  EXPECT_TRUE(defaults_.save_on_exit);
  EXPECT_EQ(redraws_, 1);
}

TEST_F(DiagramDefaultsDialogTest, CancelChangesNothing) {
  const DiagramStyle before = defaults_.style;
  EXPECT_EQ(RunWith(wxID_CANCEL), 5101);
  EXPECT_EQ(defaults_.style, before);
  EXPECT_FALSE(defaults_.save_on_exit);
  EXPECT_EQ(redraws_, 0);
}

TEST_F(DiagramDefaultsDialogTest, GridShowsTheInstalledStyle) {
  defaults_.style.SetAxisColour({200, 100, 50});
  wxDiagramDefaults dialog(nullptr, nullptr);
  EXPECT_EQ(GetPropertyColour(dialog.GetGrid(), "Axis Colour"), wxColour(200, 100, 50));
  EXPECT_EQ(dialog.GetGrid()->GetPropertyValueAsInt("Grid Style"), defaults_.style.GetGridStyle());
}

// Border Size typed over in its cell and OK pressed, without Return, in a modal run: what the
// boxes said, whether the dialog stayed open, and what OK stored.
struct BorderTyped {
  std::vector<std::string> boxes;
  bool stayed_open = false;
};

BorderTyped TypeBorderSizeAndPressOK(const std::string& text) {
  BorderTyped typed;
  wxDiagramDefaults dialog(nullptr, nullptr);
  dialogs_test::RunModal(&dialog, [&] {
    wxPropertyGrid& grid = *dialog.GetGrid();
    grid.SelectProperty("Border Size", true);
    auto* editor = dynamic_cast<wxTextCtrl*>(grid.GetEditorControl());
    if (editor == nullptr) return;
    dialogs_test::MessageBoxAnswerer answer;
    editor->SetValue(wxString::FromUTF8(text));
    dialogs_test::Press(dialog, wxID_OK);
    dialogs_test::RunLoopFor(60);
    typed.boxes = answer.texts();
    typed.stayed_open = dialog.IsModal();
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  return typed;
}

// A value typed and OK without Return is the value stored (Border Size 30 once reopened as 25);
// a text the row cannot read or a number outside its limits is refused naming the row and the
// text, and nothing is stored (99999999999 was once stored as 1215752191).
TEST_F(DiagramDefaultsDialogTest, BorderSizeTypedWithoutReturnIsStoredOrRefusedNamingTheRow) {
  const int before = defaults_.style.GetBorderSize();
  const struct {
    const char* typed;
    std::string refusal;  // empty: stored
  } cases[] = {{"abc", "Border Size: \"abc\" is not a number."},
               {"99999999999", "Border Size: \"99999999999\" is not between 0 and 100."},
               {"1,5", "Border Size: \"1,5\" is not a whole number."},
               {"30", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const BorderTyped typed = TypeBorderSizeAndPressOK(c.typed);
    if (c.refusal.empty()) {
      EXPECT_TRUE(typed.boxes.empty()) << typed.boxes.front();
      EXPECT_FALSE(typed.stayed_open);
      EXPECT_EQ(defaults_.style.GetBorderSize(), 30);
    } else {
      ASSERT_FALSE(typed.boxes.empty());
      EXPECT_EQ(typed.boxes.front(), c.refusal);
      EXPECT_TRUE(typed.stayed_open);
      EXPECT_EQ(defaults_.style.GetBorderSize(), before) << "a refused OK stores nothing";
      EXPECT_EQ(redraws_, 0);
    }
  }
}

TEST_F(DiagramDefaultsDialogTest, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
      [] { return std::make_unique<wxDiagramDefaults>(nullptr, nullptr); }));
}

// After a refusal the grid follows the selection to another row, which takes the next number.
TEST_F(DiagramDefaultsDialogTest, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [] { return std::make_unique<wxDiagramDefaults>(nullptr, nullptr); });
}

TEST_F(DiagramDefaultsDialogTest, ANumberTypedWithoutReturnIntoAnyRowIsKeptByOK) {
  dialogs_test::ExpectEveryRowKept(dialogs_test::TypeWithoutReturnIntoEveryNumberRow(
      [] { return std::make_unique<wxDiagramDefaults>(nullptr, nullptr); }));
}

}  // namespace
