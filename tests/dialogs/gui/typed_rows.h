#pragma once
// Typing into the number rows of a dialog's property grids in its GUI tests: for every number
// row of every grid, a text the row must refuse typed into its editor, Return, then the
// dialog's OK, inside the dialog's modal run, and what each showed.
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "util/gui/program_property_grid.h"
#include "util/number_fields.h"

namespace dialogs_test {

struct TypedRow {
  std::string label;
  std::string typed;
  std::vector<std::string> boxes;  // the texts of the boxes Return and OK showed
  bool dialog_open = false;        // after OK
};

// A text the row refuses: just past a limit (the next number a decimal row can tell from it: one
// more would be lost in a limit of 1e38), or "abc" for a row without limits.
inline std::string OutOfRange(const kordal::util::NumberField& field) {
  using kordal::util::NumberFieldText;
  const bool decimal = field.form == kordal::util::NumberForm::kDecimal;
  if (field.maximum)
    return NumberFieldText(decimal ? std::nextafter(*field.maximum, HUGE_VAL) : *field.maximum + 1, field.form);
  if (field.minimum && field.form != kordal::util::NumberForm::kHexadecimal)
    return NumberFieldText(*field.minimum - 1, field.form);
  return "abc";
}

inline void GridsOf(wxWindow& window, std::vector<wxPropertyGrid*>& grids) {
  for (wxWindow* child : window.GetChildren()) {
    if (auto* grid = dynamic_cast<wxPropertyGrid*>(child)) grids.push_back(grid);
    GridsOf(*child, grids);
  }
}

// `text` typed into a row's editor, then Return.
inline void Enter(wxTextCtrl& editor, const std::string& text) {
  editor.SetValue(wxString::FromUTF8(text));
  wxCommandEvent enter(wxEVT_TEXT_ENTER, editor.GetId());
  enter.SetEventObject(&editor);
  editor.ProcessWindowEvent(enter);
  RunLoopFor(60);
}

struct RowPlace {
  size_t grid;
  wxString name;
};

// The editable number rows of the dialog's grids.
inline std::vector<RowPlace> NumberRows(wxDialog& dialog) {
  std::vector<wxPropertyGrid*> grids;
  GridsOf(dialog, grids);
  std::vector<RowPlace> rows;
  for (size_t g = 0; g < grids.size(); ++g)
    for (wxPropertyGridIterator it = grids[g]->GetIterator(); !it.AtEnd(); ++it)
      if (kordal::gui::NumberFieldOf(**it) && !(*it)->HasFlag(wxPG_PROP_READONLY) && (*it)->IsEnabled())
        rows.push_back({g, (*it)->GetName()});
  return rows;
}

// One row of a fresh dialog typed into as `text_of` says, Return, then OK, inside the
// dialog's modal run, which then ends with Cancel; none when the row has no text editor.
template <class TextOf>
std::optional<TypedRow> TypeIntoRow(wxDialog& dialog, const RowPlace& place, TextOf text_of) {
  std::optional<TypedRow> row;
  RunModal(&dialog, [&] {
    std::vector<wxPropertyGrid*> grids;
    GridsOf(dialog, grids);
    wxPropertyGrid& grid = *grids[place.grid];
    grid.Show();
    dialog.Layout();
    wxPGProperty* property = grid.GetPropertyByName(place.name);
    grid.SelectProperty(property, true);
    auto* editor = dynamic_cast<wxTextCtrl*>(grid.GetEditorControl());
    if (grid.GetSelection() == property && editor != nullptr && editor->IsEditable()) {
      const kordal::util::NumberField field = *kordal::gui::NumberFieldOf(*property);
      row = TypedRow{field.label, text_of(field), {}, false};
      MessageBoxAnswerer answer;
      Enter(*editor, row->typed);
      Press(dialog, wxID_OK);
      RunLoopFor(60);
      row->boxes = answer.texts();
      row->dialog_open = dialog.IsModal();
    }
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  return row;
}

// Every number row of every property grid of the dialogs `open` makes (hidden grids shown),
// each in a dialog of its own, typed into as `text_of` says.
template <class Open, class TextOf>
std::vector<TypedRow> TypeIntoEveryNumberRow(Open open, TextOf text_of) {
  std::vector<TypedRow> typed;
  std::vector<RowPlace> places;
  {
    auto dialog = open();
    places = NumberRows(*dialog);
  }
  for (const RowPlace& place : places) {
    auto dialog = open();
    if (std::optional<TypedRow> row = TypeIntoRow(*dialog, place, text_of)) typed.push_back(*row);
  }
  return typed;
}

template <class Open>
std::vector<TypedRow> TypeOutOfRangeIntoEveryNumberRow(Open open) {
  return TypeIntoEveryNumberRow(open, OutOfRange);
}

// A number inside the row's limits that differs from what it holds; where that is the middle of
// the limits, their lower end for the minimum of a range and the upper one otherwise, so that
// the range stays in order.
inline double InRange(const kordal::util::NumberField& field, double held) {
  const double low = field.minimum.value_or(-100), high = field.maximum.value_or(low + 200);
  const double middle =
      field.form == kordal::util::NumberForm::kDecimal ? (low + high) / 2 : std::floor((low + high) / 2);
  if (middle != held) return middle;
  return field.label.find("Minimum") != std::string::npos ? low : high;
}

struct KeptRow {
  std::string label;
  std::string typed;
  bool closed = false;  // OK ended the dialog
  double held = 0;      // the row's value afterwards
  double expected = 0;
};

// Every number row of the dialogs `open` makes, each in a dialog of its own: a number inside its
// limits typed into its editor and OK pressed without Return; what the row held afterwards.
template <class Open>
std::vector<KeptRow> TypeWithoutReturnIntoEveryNumberRow(Open open) {
  std::vector<KeptRow> kept;
  std::vector<RowPlace> places;
  {
    auto dialog = open();
    places = NumberRows(*dialog);
  }
  for (const RowPlace& place : places) {
    auto dialog = open();
    RunModal(dialog.get(), [&] {
      std::vector<wxPropertyGrid*> grids;
      GridsOf(*dialog, grids);
      wxPropertyGrid& grid = *grids[place.grid];
      wxPGProperty* property = grid.GetPropertyByName(place.name);
      grid.SelectProperty(property, true);
      auto* editor = dynamic_cast<wxTextCtrl*>(grid.GetEditorControl());
      if (grid.GetSelection() == property && editor != nullptr && editor->IsEditable()) {
        const kordal::util::NumberField field = *kordal::gui::NumberFieldOf(*property);
        double held = 0;
        property->GetValue().Convert(&held);
        KeptRow row{field.label, "", false, 0, InRange(field, held)};
        row.typed = kordal::util::NumberFieldText(row.expected, field.form);
        MessageBoxAnswerer answer;
        editor->SetValue(wxString::FromUTF8(row.typed));
        Press(*dialog, wxID_OK);
        RunLoopFor(40);
        row.closed = !dialog->IsModal();
        property->GetValue().Convert(&row.held);
        kept.push_back(row);
      }
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
  }
  return kept;
}

inline void ExpectEveryRowKept(const std::vector<KeptRow>& rows) {
  EXPECT_FALSE(rows.empty()) << "no number row was typed into";
  for (const KeptRow& row : rows) {
    EXPECT_TRUE(row.closed) << row.label << " \"" << row.typed << "\": OK did not end the dialog";
    EXPECT_DOUBLE_EQ(row.held, row.expected) << row.label << " \"" << row.typed << "\" typed without Return";
  }
}

// Checks each typed row: a box naming the row and the text, and the dialog left open.
inline void ExpectEveryRowRefused(const std::vector<TypedRow>& rows) {
  EXPECT_FALSE(rows.empty()) << "no number row was typed into";
  for (const TypedRow& row : rows) {
    const std::string named = row.label + ": \"" + row.typed + "\"";
    bool found = false;
    for (const std::string& box : row.boxes) found = found || box.rfind(named, 0) == 0;
    EXPECT_TRUE(found) << row.label << " \"" << row.typed << "\": no box names them; "
                       << (row.boxes.empty() ? "none shown" : "first: " + row.boxes.front());
    EXPECT_TRUE(row.dialog_open) << row.label << " \"" << row.typed << "\": OK closed the dialog";
  }
}

// Serves the work the toolkit has waiting (the window system's events, the calls queued after a
// handler, idle work) until none is left, at most `passes` rounds: the work decides, no clock.
inline void ServeUntilIdle(int passes = 100) {
  for (int pass = 0; pass < passes; ++pass) {
    bool served = false;
    for (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop != nullptr && loop->Pending(); served = true)
      loop->Dispatch();
    if (wxTheApp->HasPendingEvents()) {
      wxTheApp->ProcessPendingEvents();
      served = true;
    }
    if (!served && !wxTheApp->ProcessIdle()) return;
  }
}

// What a grid did when the selection moved off a row whose text it refused.
struct MovedRow {
  std::string refused;  // the label of the row "abc" was typed into
  std::string next;     // the label of the row selected after it
  std::string typed;    // the number then typed into it, with Return
  std::vector<std::string> boxes;        // shown until the selection had moved
  std::vector<std::string> later_boxes;  // shown as the next row took its number
  bool moved = false;               // the editor went to the row selected
  bool refused_row_holds = false;   // the refused row shows its value, unmarked
  double held = 0, expected = 0;    // the next row's value afterwards, and the typed number
};

// The first two number rows of the grid with a text editor.
inline std::vector<wxPGProperty*> TwoTextRows(wxPropertyGrid& grid) {
  std::vector<wxPGProperty*> rows;
  for (wxPropertyGridIterator it = grid.GetIterator(); !it.AtEnd() && rows.size() < 2; ++it) {
    if (!kordal::gui::NumberFieldOf(**it) || (*it)->HasFlag(wxPG_PROP_READONLY) || !(*it)->IsEnabled()) continue;
    grid.SelectProperty(*it, true);
    auto* editor = dynamic_cast<wxTextCtrl*>(grid.GetEditorControl());
    if (grid.GetSelection() == *it && editor != nullptr && editor->IsEditable()) rows.push_back(*it);
  }
  return rows;
}

// "abc" typed into `refused` (with Return when `returned`), then `next` selected as a click on it
// selects it, and a number inside its limits typed there with Return.
inline MovedRow MoveOffARefusal(wxPropertyGrid& grid, wxPGProperty* refused, wxPGProperty* next, bool returned) {
  MovedRow row;
  row.refused = refused->GetLabel().utf8_string();
  row.next = next->GetLabel().utf8_string();
  const wxString held = refused->GetValueAsString();
  MessageBoxAnswerer answer;
  grid.SelectProperty(refused, true);
  auto* editor = dynamic_cast<wxTextCtrl*>(grid.GetEditorControl());
  if (returned)
    Enter(*editor, "abc");
  else
    editor->SetValue("abc");
  grid.SelectProperty(next, true);
  // The box comes once the selection has moved (a refusal by Return's came before), in a loop
  // of its own inside the work served.
  ServeUntilIdle();
  row.moved = grid.GetSelection() == next;
  const kordal::util::NumberField field = *kordal::gui::NumberFieldOf(*next);
  next->GetValue().Convert(&row.held);
  row.expected = InRange(field, row.held);
  row.typed = kordal::util::NumberFieldText(row.expected, field.form);
  row.boxes = answer.texts();
  if (auto* next_editor = dynamic_cast<wxTextCtrl*>(grid.GetEditorControl())) Enter(*next_editor, row.typed);
  next->GetValue().Convert(&row.held);
  row.refused_row_holds = refused->GetValueAsString() == held && !refused->HasFlag(wxPG_PROP_INVALID_VALUE);
  row.later_boxes.assign(answer.texts().begin() + static_cast<std::ptrdiff_t>(row.boxes.size()), answer.texts().end());
  return row;
}

// In a dialog `open` makes, for each way a refusal is met (Return, or the selection moving off the
// typed text): the grid follows the selection to the next row, the refused row holds its value,
// one box names the refused row and the text, and the number typed next goes into the next row,
// which takes it without a box.
template <class Open>
void ExpectTheGridToFollowAfterARefusal(Open open) {
  for (const bool returned : {true, false}) {
    SCOPED_TRACE(returned ? "refused by Return" : "refused as the selection moves");
    auto dialog = open();
    std::optional<MovedRow> row;
    RunModal(dialog.get(), [&] {
      std::vector<wxPropertyGrid*> grids;
      GridsOf(*dialog, grids);
      for (wxPropertyGrid* grid : grids) {
        grid->Show();
        dialog->Layout();
        if (const std::vector<wxPGProperty*> rows = TwoTextRows(*grid); !row && rows.size() == 2)
          row = MoveOffARefusal(*grid, rows[0], rows[1], returned);
      }
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    ASSERT_TRUE(row) << "no grid with two number rows";
    EXPECT_TRUE(row->moved) << row->next << " selected after " << row->refused << " refused \"abc\"";
    EXPECT_TRUE(row->refused_row_holds) << row->refused << " after it was left";
    EXPECT_DOUBLE_EQ(row->held, row->expected) << row->next << " \"" << row->typed << "\"";
    EXPECT_EQ(row->boxes.size(), 1u) << "boxes naming " << row->refused << " \"abc\"";
    for (const std::string& box : row->boxes) EXPECT_EQ(box.rfind(row->refused + ": \"abc\"", 0), 0u) << box;
    for (const std::string& box : row->later_boxes) ADD_FAILURE() << row->next << " \"" << row->typed << "\": " << box;
  }
}

}  // namespace dialogs_test
