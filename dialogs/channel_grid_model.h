#pragma once
// The "Edit Channel" dialog's property grid without a window: the rows of one channel of a data
// file (identity, offset correction, start of combustion, filtering, digital conversion,
// camshaft, parameters) with their labels, kinds, limits, units, choice lists, values, modified
// marks and visibility, and the page updates that follow a change of a type row.
//
// The dialog (dialogs/edit_channel_dlg.h) builds one grid property per row, passes each value
// the user enters to SetFromGrid and Changed, and shows what the rows then hold. Rows are found
// by their internal names, which are never translated. The model reads the channel and its
// file only (it never writes them); both must outlive it. GUI thread (or a test's thread).
#include <cstdint>
#include <string>
#include <vector>

#include "util/number_fields.h"

struct ChannelData;
struct FileData;
struct OffsetConfig;

namespace kordal::dialogs {

enum class GridRowKind { kCategory, kText, kFloat, kInt, kChoice, kBool };

struct GridChoice {
  std::string label;
  int32_t value = 0;
};

struct GridRow {
  std::string name;      // internal name
  std::string label;     // shown; translated unless translateLabel is false
  std::string category;  // internal name of the category holding the row; empty at the top
  GridRowKind kind = GridRowKind::kText;
  bool translateLabel = true;
  std::string units;  // the "Units" attribute; shown as it is
  bool hasLimits = false;
  double minimum = 0;
  double maximum = 0;
  uint32_t maxLength = 0;  // text rows: 0 for no limit
  bool spin = false;       // integer rows edited with a spin control, step 1
  std::vector<GridChoice> choices;
  bool translateChoices = true;
  // Non-empty: each choice's label is this (translated) format filled with the choice's value.
  std::string choiceFormat;
  uint32_t choicesVersion = 0;  // raised whenever the choice list is rebuilt
  double number = 0;            // value of every kind but text (a choice's code, a bool's 0 or 1)
  std::string text;             // value of a text row (bytes as the channel holds them)
  bool hidden = false;          // the row's own flag; a hidden category hides its rows as well
  bool disabled = false;
  bool modified = false;
};

// The constructor flags of the dialog.
struct ChannelGridFlags {
  bool fixedCylinder = false;   // "Cylinder" and "TDC Offset" shown disabled, never read back
  bool hideIdentity = false;    // the six identity rows hidden, never read back
  bool hideProcessing = false;  // "Filtering" and "Digital Conversion" hidden
};

// Warnings a read-back asks to show, in order, untranslated.
using GridMessages = std::vector<std::string>;

// The text of a channel's fixed-width field: up to its width or its first zero.
std::string FieldText(const char* field, size_t width);
// A parameter's value as the grid lists it; `count` bounds a text value's bytes.
std::string ParameterText(uint32_t value_type, const void* value, uint64_t count);
// UTF-8 text as 7-bit ASCII: each other character becomes one "_".
std::string AsciiText(const std::string& utf8);

class ChannelGridModel {
 public:
  ChannelGridModel(const FileData* file, const ChannelData* channel, ChannelGridFlags flags);

  // Builds every row from the channel and runs the page updates; without a channel there are
  // no rows.
  void Populate();

  const std::vector<GridRow>& Rows() const { return rows_; }
  const GridRow* Find(const std::string& name) const;
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  // Shown in the grid: the row and its category are not hidden. False for a row not held.
  bool Visible(const std::string& name) const;
  double Number(const std::string& name) const;
  // A choice row's code as the channel's 32-bit field holds it: a stored code beyond int32_t
  // (a damaged file's) wraps as the field's bits do, and one that is no number is INT32_MIN.
  int32_t Code(const std::string& name) const;
  std::string Text(const std::string& name) const;
  bool Modified(const std::string& name) const;
  // Whether a choice row's code is one of its choices (a row without one shows no selection).
  bool HasSelection(const std::string& name) const;
  // The label of the first choice holding the row's code; empty without a selection.
  std::string SelectedLabel(const std::string& name) const;
  // The ranges of two rows, both shown, that OK refuses upside down: the offset and start of
  // combustion windows and the filter's band. The polytropic offset window is not among them:
  // OK puts it in order itself, with a notice.
  std::vector<kordal::util::RangePair> ShownRangePairs() const;
  uint32_t Strokes() const { return strokes_; }
  const ChannelGridFlags& Flags() const { return flags_; }

  // A value the user entered: stored with the modified mark.
  void SetFromGrid(const std::string& name, double number);
  void SetTextFromGrid(const std::string& name, const std::string& text);
  // What follows the change of a row whose new value SetFromGrid holds: the page update that
  // depends on it, by internal name; other names change nothing here.
  void Changed(const std::string& name);

  // ---- The page updates ----
  void SetChannelType(int32_t type);
  void SetOffsetType(int32_t type);
  void SetSOCType(int32_t type);
  void SetFilterType(int32_t type);
  void SetDigitiseType(int32_t type);
  void SetCamshaftType(int32_t type);
  void SetValueUnits(const std::string& units);
  // Aliases by which the same updates are also known.
  void UpdateChannelType(int32_t type) { SetChannelType(type); }
  void UpdateOffsetPage(int32_t type) { SetOffsetType(type); }
  void UpdateSOCPage(int32_t type) { SetSOCType(type); }
  void UpdateFilterPage(int32_t type) { SetFilterType(type); }
  void UpdateDigitisePage(int32_t type) { SetDigitiseType(type); }
  void UpdateCamshaftPage(int32_t type) { SetCamshaftType(type); }
  void UpdateUnits(const std::string& units) { SetValueUnits(units); }

  // ---- The read-backs ----
  // Each stores the rows of its category that carry the modified mark into `target` (the
  // dialog's channel at OK, the preview's copy at a refresh), checking them as it goes, and
  // sets *changed when a stored value differs. Reference channels are resolved by name in the
  // dialog's file. Nothing for a null target or one of an abscissa the category does not
  // serve (offset, SOC, camshaft and digitise: crank angle; filter: crank angle and time).
  void GetOffsetFromGrid(ChannelData* target, bool* changed, GridMessages* messages) const;
  void GetSOCFromGrid(ChannelData* target, bool* changed) const;
  void GetFilterFromGrid(ChannelData* target, bool* changed) const;
  void GetDigitiseFromGrid(ChannelData* target, bool* changed) const;
  void GetCamshaftFromGrid(ChannelData* target, bool* changed) const;
  // The five in OK's order: filter, offset, SOC, camshaft, digitise.
  void ReadProcessingPages(ChannelData* target, bool* changed, GridMessages* messages) const;
  // OK: the identity rows (unless hidden) and the position (unless fixed), then the five
  // pages for a crank-angle or time channel. Never refuses.
  void Ok(ChannelData* target, bool* changed, GridMessages* messages) const;
  // Aliases by which the read-backs are also known.
  void ReadOffsetPage(ChannelData* target, bool* changed, GridMessages* messages) const {
    GetOffsetFromGrid(target, changed, messages);
  }
  void ReadSOCPage(ChannelData* target, bool* changed) const { GetSOCFromGrid(target, changed); }
  void ReadFilterPage(ChannelData* target, bool* changed) const { GetFilterFromGrid(target, changed); }
  void ReadDigitisePage(ChannelData* target, bool* changed) const { GetDigitiseFromGrid(target, changed); }
  void ReadCamshaftPage(ChannelData* target, bool* changed) const { GetCamshaftFromGrid(target, changed); }

 private:
  GridRow* Row(const std::string& name);
  GridRow& Append(GridRow row);
  void Show(const std::string& name, bool shown);
  void SetChoices(const std::string& name, std::vector<GridChoice> choices);
  void AppendIdentity();
  void AppendOffsetCorrection();
  void AppendStartOfCombustion();
  void AppendFiltering();
  void AppendDigitalConversion();
  void AppendCamshaft();
  void AppendParameters();
  void ApplyFinalVisibility();
  std::vector<GridChoice> CylinderChoices() const;
  std::vector<GridChoice> ChannelTypeChoices() const;
  std::vector<GridChoice> OffsetTypeChoices(int32_t channel_type) const;
  std::vector<GridChoice> SOCTypeChoices() const;
  std::vector<GridChoice> OffsetChannelChoices(int32_t offset_type) const;
  std::vector<GridChoice> SOCChannelSeed() const;
  std::vector<GridChoice> SOCEdgeChannelChoices() const;
  std::vector<GridChoice> SOCValueChannelChoices() const;
  int32_t OffsetChannelCode(int32_t offset_type) const;
  void SelectLabel(const std::string& name, const std::string& label);
  bool IsEditedChannel(uint32_t index) const;
  // The value of a row that exists and carries the modified mark.
  bool Read(const std::string& name, double* value) const;
  void ResolveReference(const std::string& text, char* field, size_t size, bool* changed) const;
  void CheckPolytropicWindow(OffsetConfig* oc, bool* changed, GridMessages* messages) const;
  void ReadIdentity(ChannelData* target, bool* changed) const;

  const FileData* file_;
  const ChannelData* channel_;
  ChannelGridFlags flags_;
  uint32_t strokes_ = 4;
  std::vector<GridRow> rows_;
};

}  // namespace kordal::dialogs
