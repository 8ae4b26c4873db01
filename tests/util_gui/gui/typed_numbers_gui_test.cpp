// The GUI side of the typed-number reading on real controls: a count "n in m" refused goes back
// to the field it names, with a box naming both texts; a number shown in a field reads back.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <clocale>
#include <string>
#include <vector>

#include "tests/dialogs/gui/modal_helpers.h"
#include "util/gui/typed_numbers.h"

namespace {

using kordal::util::NumberField;
using kordal::util::NumberForm;
using kordal::util::StorageOf;

using BoxAnswerer = dialogs_test::MessageBoxAnswerer;

// Two text controls in a shown dialog are handed to the reading and showing functions together
// with NumberField descriptions of what each may hold. A BoxAnswerer lives through each read and
// collects the texts of the boxes raised, so an empty list proves that the read was silent. After
// a refusal the tests also look at focus, selection and the untouched text.
class TypedNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_->Show();
    first_->SetFocus();
  }
  void TearDown() override { dialog_->Destroy(); }

  // The dialog must be declared before the controls, since members are initialised in order and
  // both take it as parent. It owns them, so destroying it is enough.
  wxDialog* dialog_ = new wxDialog(nullptr, wxID_ANY, "pair");
  wxTextCtrl* first_ = new wxTextCtrl(dialog_, wxID_ANY, "", wxPoint(10, 10));
  wxTextCtrl* second_ = new wxTextCtrl(dialog_, wxID_ANY, "", wxPoint(10, 50));
};

TEST_F(TypedNumbers, APairRefusedGoesBackToTheFieldItNames) {
  const NumberField triggered{"If triggered", NumberForm::kWhole, 0.0, 999.0, StorageOf<uint32_t>()};
  const NumberField in{"in", NumberForm::kWhole, 1.0, 999.0, StorageOf<uint32_t>()};
  // In the first case 5 and 1 each fit their own range, but 5 is above 1, so the pair is refused
  // at the first field. In the second case 2 is fine and "abc" sends the user to the second field.
  const struct {
    const char* n;
    const char* m;
    const char* box;  // empty: read
    bool second_focused;
  } cases[] = {
      {"5", "1", "If triggered: \"5\" is above in: \"1\".", false},
      {"2", "abc", "in: \"abc\" is not a number.", true},
      {"2", "3", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.n) + " in " + c.m);
    first_->ChangeValue(c.n);
    second_->ChangeValue(c.m);
    BoxAnswerer answerer;
    const auto read = kordal::gui::ReadTextPair(first_, triggered, second_, in, dialog_);
    if (*c.box == '\0') {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->first, 2);
      EXPECT_EQ(read->second, 3);
      EXPECT_TRUE(answerer.texts().empty());
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{c.box});
    wxTextCtrl* refused = c.second_focused ? second_ : first_;
    // Focus may change only once events are handled, so the loop runs for up to 1000 ms before the
    // check.
    dialogs_test::RunLoopUntil([refused] { return wxWindow::FindFocus() == refused; }, 1000);
    EXPECT_EQ(wxWindow::FindFocus(), refused);
    EXPECT_EQ(refused->GetStringSelection(), refused->GetValue()) << "the refused text is selected";
    EXPECT_EQ(first_->GetValue(), c.n) << "no typed character is dropped";
    EXPECT_EQ(second_->GetValue(), c.m);
  }
}

TEST_F(TypedNumbers, AFloatShownInTheUsersLocaleReadsBackAsTheSameFloat) {
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string had = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
  const NumberField slope{"Slope", NumberForm::kDecimal, std::nullopt, std::nullopt, StorageOf<float>()};
  kordal::gui::ShowNumber(first_, 0.02f, slope);
  EXPECT_EQ(first_->GetValue(), "0,02");
  BoxAnswerer answerer;
  const std::optional<double> read = kordal::gui::ReadTextField(first_, slope, dialog_);
  // Restored before the assertion below, which could leave the test early and pass the comma
  // locale on to later tests.
  std::setlocale(LC_NUMERIC, had.c_str());
  ASSERT_TRUE(read);
  // Compared as floats: 0.02f is really about 0.01999999955, so a double read from "0,02" need not
  // equal it until narrowed.
  EXPECT_EQ(static_cast<float>(*read), 0.02f);
  EXPECT_TRUE(answerer.texts().empty());
}

}  // namespace
