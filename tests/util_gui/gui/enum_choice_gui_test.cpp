// The choice with values on a real control under Xvfb: selection and reading by value, a
// user's pick from the keyboard, items without values, and the values' ownership across Clear.
#include "util/gui/enum_choice.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <utility>
#include <vector>

#include "tests/support/user_input.h"

namespace {

// A failed widget-library assertion fails the test instead of opening a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
}

class EnumChoice : public ::testing::Test {
 protected:
  void TearDown() override { frame->Destroy(); }
  wxEnumChoice* Make(const wxArrayString& labels, const std::vector<int>& values) {
    return new wxEnumChoice(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, labels, values);
  }
  static wxArrayString Labels(std::initializer_list<const char*> texts) {
    wxArrayString labels;
    for (const char* text : texts) labels.Add(text);
    return labels;
  }
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "choice");
};

TEST_F(EnumChoice, SelectsAndReadsByValue) {
  struct Case {
    std::vector<int> values;
    int select;
    int index;  // the item shown, wxNOT_FOUND for none
    int value;
  };
  const Case cases[] = {
      {{1, 2, 4}, 4, 2, 4}, {{1, 2, 4}, 3, wxNOT_FOUND, -1},
      {{1, 2, 4}, 1, 0, 1}, {{-1, 2, 4}, -1, wxNOT_FOUND, -1},  // -1 clears even when an item carries it
      {{7, 7, 4}, 7, 0, 7},                                     // the first of equal values
  };
  for (const Case& c : cases) {
    wxEnumChoice* choice = Make(Labels({"A", "B", "C"}), c.values);
    choice->SetSelection(1);
    choice->SetSelectedValue(c.select);
    EXPECT_EQ(choice->GetSelection(), c.index) << c.select;
    EXPECT_EQ(choice->GetSelectedValue(), c.value) << c.select;
    choice->Destroy();
  }
}

// The toolkit's own item calls keep taking and giving positions.
TEST_F(EnumChoice, TheToolkitsItemCallsTakePositions) {
  wxEnumChoice* choice = Make(Labels({"A", "B", "C"}), {2, 0, 1});
  choice->SetSelectedValue(1);
  EXPECT_EQ(choice->GetSelection(), 2);
  EXPECT_EQ(choice->GetStringSelection(), "C");
  EXPECT_TRUE(choice->SetStringSelection("A"));
  EXPECT_EQ(choice->GetSelection(), 0);
  EXPECT_EQ(choice->GetSelectedValue(), 2);
  EXPECT_FALSE(choice->SetStringSelection("D"));
  EXPECT_EQ(choice->GetStringSelection(), "A");
}

// Picked from the keyboard as a user does, an item whose value lies beyond the item count:
// the toolkit's change event names that item and the control reads its value.
TEST_F(EnumChoice, AUsersPickSendsTheItemPickedAndReadsItsValue) {
  wxSetAssertHandler(FailOnAssert);
  wxEnumChoice* choice = Make(Labels({"Clipboard HTML", "CSV", "AVL IFile", "MATLAB", "MS Excel"}), {1, 2, 4, 5, 3});
  choice->SetSelectedValue(2);
  std::vector<std::pair<int, wxString>> events;
  choice->Bind(wxEVT_CHOICE, [&](wxCommandEvent& event) { events.emplace_back(event.GetInt(), event.GetString()); });
  frame->Show();
  ASSERT_TRUE(kordal::user_input::PickChoiceItem(choice, "MATLAB"));
  wxSetAssertHandler(nullptr);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(3, wxString("MATLAB")));
  EXPECT_EQ(choice->GetSelectedValue(), 5);
}
TEST_F(EnumChoice, ALabelWithoutValueReadsAsNone) {
  wxEnumChoice* choice = Make(Labels({"A", "B", "C"}), {1, 2});
  choice->SetSelection(2);  // as the user would
  EXPECT_EQ(choice->GetSelectedValue(), -1);
  choice->SetSelectedValue(2);
  EXPECT_EQ(choice->GetSelection(), 1);
  wxEnumChoice* extra = Make(Labels({"A"}), {5, 6});  // values beyond the labels are dropped
  EXPECT_EQ(extra->GetCount(), 1u);
  extra->SetSelectedValue(6);
  EXPECT_EQ(extra->GetSelectedValue(), -1);
}

TEST_F(EnumChoice, ClearFreesTheValuesAndAppendingWorksAfter) {
  wxEnumChoice* choice = Make(Labels({"A", "B"}), {1, 2});
  choice->SetSelectedValue(2);
  choice->Clear();
  EXPECT_EQ(choice->GetCount(), 0u);
  EXPECT_EQ(choice->GetSelectedValue(), -1);
  choice->SetSelectedValue(1);  // an empty control stays without selection
  EXPECT_EQ(choice->GetSelectedValue(), -1);
  EXPECT_EQ(choice->AppendValue("X", 10), 0);
  EXPECT_EQ(choice->AppendValue("Y", 20), 1);
  choice->SetSelectedValue(20);
  EXPECT_EQ(choice->GetSelection(), 1);
  EXPECT_EQ(choice->GetSelectedValue(), 20);
  EXPECT_EQ(choice->FreeValues(), 2u);
  EXPECT_EQ(choice->GetClientData(0), nullptr);
  EXPECT_EQ(choice->GetSelectedValue(), -1);
}

TEST_F(EnumChoice, TheEmptyFormIsFilledByAppendValue) {
  auto* choice = new wxEnumChoice(frame, wxID_ANY);
  choice->SetSelectedValue(3);
  EXPECT_EQ(choice->GetSelectedValue(), -1);
  choice->Append("plain");
  choice->AppendValue("valued", 3);
  choice->SetSelectedValue(3);
  EXPECT_EQ(choice->GetSelectedValue(), 3);
  EXPECT_EQ(choice->GetSelection(), 1);
}

}  // namespace
