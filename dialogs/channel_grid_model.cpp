/*
 * Turns one channel's record into a flat list of named grid rows and keeps the rows consistent
 * while the user edits them. Populate appends identity, processing and parameter rows, then runs
 * the Set...Type methods, which decide from a type code which rows show and which choices they
 * offer. Later edits arrive through SetFromGrid or SetTextFromGrid, and Changed then sends the new
 * value to the same methods. The rows are the working state: the methods find each other's values
 * by row name, and the channel record and the file are only read. A category must be shown or
 * hidden before its rows, because doing so overwrites their own hidden flags.
 */
#include "dialogs/channel_grid_model.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "dialogs/shared/typed_fields.h"

namespace kordal::dialogs {

namespace {

constexpr const char* kOffsetCategory = "Offset Correction";
constexpr const char* kSOCCategory = "Start of Combustion";
constexpr const char* kFilterCategory = "Filtering";
constexpr const char* kDigitalCategory = "Digital Conversion";
constexpr const char* kCamshaftCategory = "Camshaft";
constexpr const char* kParameterCategory = "Parameters";

constexpr const char* kOffsetRows[] = {"OC Value",   "OC Window Start", "OC Window Finish", "OC Polytropic Index",
                                       "OC Channel", "OC Window"};
constexpr const char* kSOCRows[] = {"SOC Value",   "SOC Window Start", "SOC Window Finish",
                                    "SOC Channel", "SOC Align",        "SOC Invert"};
constexpr const char* kDigitalRows[] = {"Digitise Latch High", "Digitise Latch Low", "Digitise Filter",
                                        "Digitise Invert"};
constexpr const char* kIdentityRows[] = {"Channel Name", "Channel Description", "Channel Units",
                                         "Cylinder",     "TDC Offset",          "Channel Type"};

// The two polytropic offset types are offered only for these three pressure channel types.
bool PolytropicChannelType(int32_t type) {
  return type == CHANNEL_CYLPR || type == CHANNEL_INLETPR || type == CHANNEL_EXHPR;
}

// The sign and range tests come before the lookup, since a negative type cast to unsigned would
// become a huge index. A type outside the table requires nothing, so the categories that depend on
// it are hidden.
bool Requires(uint32_t analysis_type, int32_t channel_type) {
  return channel_type >= 0 && static_cast<uint32_t>(channel_type) < kNumberOfChannelTypes &&
         Get_Analysis_Type_Requirement(analysis_type, static_cast<uint32_t>(channel_type)) > 0;
}

// Name and label are the same text, and the child rows carry it in their category field. Show and
// Visible link the two by comparing these strings.
GridRow Category(const char* name) {
  GridRow row;
  row.name = row.label = name;
  row.kind = GridRowKind::kCategory;
  return row;
}

// A value of whatever kind is held as a double: flags as 0 or 1, choices as their code. 32-bit
// integers fit exactly, so codes can later be compared with ==. Text rows pass 0 and fill in text
// afterwards.
GridRow Property(const char* category, const char* label, const char* name, GridRowKind kind, double number) {
  GridRow row;
  row.category = category;
  row.label = label;
  row.name = name;
  row.kind = kind;
  row.number = number;
  return row;
}

GridRow Limited(GridRow row, double minimum, double maximum) {
  row.hasLimits = true;
  row.minimum = minimum;
  row.maximum = maximum;
  return row;
}

// A float row without limits of its own holds what a float can (1e308 once stored infinity).
GridRow FloatRow(GridRow row) { return Limited(std::move(row), -kLargestFloat, kLargestFloat); }

GridRow WithUnits(GridRow row, std::string units) {
  row.units = std::move(units);
  return row;
}

// Pass false for translate where the labels are channel names or type descriptions, which must be
// shown as they are.
GridRow WithChoices(GridRow row, std::vector<GridChoice> choices, bool translate = true) {
  row.choices = std::move(choices);
  row.translateChoices = translate;
  return row;
}

// The format must match the type of the value passed. Output is cut at 63 characters, which is
// ample for the numbers and short row names built here; longer texts go through FieldText.
template <typename T>
std::string Formatted(const char* format, T value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Copying the bytes avoids a misaligned read, as the value pointer need not be aligned for T. The
// memory behind it must hold at least sizeof(T) bytes.
template <typename T>
T Read(const void* value) {
  T out;
  std::memcpy(&out, value, sizeof out);
  return out;
}

}  // namespace

// The fields have a fixed width and may be filled to the last byte without a closing zero, so the
// search for the end stops at the width. A null field gives an empty text.
std::string FieldText(const char* field, size_t width) {
  if (!field) return {};
  return std::string(field, strnlen(field, width));
}

// The value type code selects how the raw bytes are read. Only a text uses the count; for a number
// the first element is shown, however many there are. A null value gives "Empty" whatever its
// type, and a code without a case gives "Unknown".
std::string ParameterText(uint32_t value_type, const void* value, uint64_t count) {
  if (!value) return "Empty";
  switch (value_type) {
    case 2: return Formatted("%g", static_cast<double>(Read<float>(value)));
    case 3: return Formatted("%" PRIu32, Read<uint32_t>(value));
    case 4: return Formatted("%" PRId32, Read<int32_t>(value));
    case 5: return Formatted("%g", Read<double>(value));
    // Codes 6 and 7 are listed as the unsigned and the signed byte.
    case 6: return Formatted("%u", static_cast<unsigned>(Read<uint8_t>(value)));
    case 7: return Formatted("%d", static_cast<int>(Read<int8_t>(value)));
    case 8: return Formatted("%u", static_cast<unsigned>(Read<uint16_t>(value)));
    case 9: return Formatted("%d", static_cast<int>(Read<int16_t>(value)));
    case 10: return Formatted("%" PRIu64, Read<uint64_t>(value));
    case 11: return Formatted("%" PRId64, Read<int64_t>(value));
    // A text is read within its value count, whether or not it ends with a zero.
    case 12: return FieldText(static_cast<const char*>(value), static_cast<size_t>(count));
    case 13: return Read<uint8_t>(value) != 0 ? "True" : "False";
    default: return "Unknown";
  }
}

// Creates no rows: the model stays empty until Populate is called. File and channel are read again
// whenever a choice list is rebuilt, so both must stay alive as long as the model is in use. The
// file may be null, which leaves the lists drawn from it empty or reduced to the edited channel.
ChannelGridModel::ChannelGridModel(const FileData* file, const ChannelData* channel, ChannelGridFlags flags)
    : file_(file), channel_(channel), flags_(flags) {
  if (file_) strokes_ = file_->engine.number_of_strokes;
}

// Names must be unique, as the first match wins. Labels such as "Type" repeat from category to
// category, which is why names carry a prefix, as in "OC Type". The pointer is good only until a
// row is appended or the rows are cleared.
const GridRow* ChannelGridModel::Find(const std::string& name) const {
  for (const GridRow& row : rows_)
    if (row.name == name) return &row;
  return nullptr;
}

GridRow* ChannelGridModel::Row(const std::string& name) { return const_cast<GridRow*>(Find(name)); }

std::vector<kordal::util::RangePair> ChannelGridModel::ShownRangePairs() const {
  // A channel without processing rows has no "OC Type", and its code counts as 0. For the
  // polytropic codes 2 and 6 both window rows are shown, yet their pair is left out, so start and
  // finish are not reported as a range there.
  const int32_t offset_type = Has("OC Type") ? Code("OC Type") : 0;
  const bool polytropic = offset_type == 2 || offset_type == 6;
  std::vector<kordal::util::RangePair> pairs;
  for (const kordal::util::RangePair& pair : {kordal::util::RangePair{"OC Window Start", "OC Window Finish"},
                                              {"SOC Window Start", "SOC Window Finish"},
                                              {"Filter Lower Frequency", "Filter Upper Frequency"}})
    if (Visible(pair.first) && Visible(pair.second) && !(polytropic && pair.first == std::string("OC Window Start")))
      pairs.push_back(pair);
  return pairs;
}

// Both the row's own flag and its category's flag count. The type methods may show a row whose
// category is hidden, for example "OC Truncate", and the category test keeps such a row out of
// sight.
bool ChannelGridModel::Visible(const std::string& name) const {
  const GridRow* row = Find(name);
  if (!row || row->hidden) return false;
  if (row->category.empty()) return true;
  const GridRow* category = Find(row->category);
  return !category || !category->hidden;
}

// A missing row reads as 0, the same as a row that holds 0. Where the difference matters, ask Has
// first.
double ChannelGridModel::Number(const std::string& name) const {
  const GridRow* row = Find(name);
  return row ? row->number : 0;
}

// The negated test also catches NaN, for which every comparison is false; NaN and values too large
// for 64 bits give INT32_MIN. Going through int64_t lets a code stored as unsigned keep its bits:
// 4294967295 becomes -1, whereas a direct cast from double to int32_t would be undefined for it.
int32_t ChannelGridModel::Code(const std::string& name) const {
  const double number = Number(name);
  if (!(std::fabs(number) < 9.0e18)) return INT32_MIN;
  return static_cast<int32_t>(static_cast<int64_t>(number));
}

std::string ChannelGridModel::Text(const std::string& name) const {
  const GridRow* row = Find(name);
  return row ? row->text : std::string();
}

bool ChannelGridModel::Modified(const std::string& name) const {
  const GridRow* row = Find(name);
  return row && row->modified;
}

// A row's number may match no choice, such as -1 for a channel that was not found or a code that a
// rebuilt list lacks. The row then has no selection but keeps its number.
bool ChannelGridModel::HasSelection(const std::string& name) const {
  const GridRow* row = Find(name);
  if (!row) return false;
  for (const GridChoice& choice : row->choices)
    if (choice.value == row->number) return true;
  return false;
}

std::string ChannelGridModel::SelectedLabel(const std::string& name) const {
  const GridRow* row = Find(name);
  if (!row) return {};
  for (const GridChoice& choice : row->choices)
    if (choice.value == row->number) return choice.label;
  return {};
}

// Stores and marks the value only. Rows that depend on it are not updated until Changed is called
// with the same name.
void ChannelGridModel::SetFromGrid(const std::string& name, double number) {
  if (GridRow* row = Row(name)) {
    row->number = number;
    row->modified = true;
  }
}

void ChannelGridModel::SetTextFromGrid(const std::string& name, const std::string& text) {
  if (GridRow* row = Row(name)) {
    // A maxLength of 0 means no limit; otherwise the text is cut so that it fits its record field
    // with the closing zero.
    row->text = row->maxLength ? text.substr(0, row->maxLength) : text;
    row->modified = true;
  }
}

// Call this after the new value is in the row, because the handlers get it by reading the row
// back. A name that is not listed here has no dependent rows and does nothing.
void ChannelGridModel::Changed(const std::string& name) {
  if (name == "OC Type")
    SetOffsetType(Code(name));
  else if (name == "SOC Type")
    SetSOCType(Code(name));
  else if (name == "Filter Type")
    SetFilterType(Code(name));
  else if (name == "Digitise Type")
    SetDigitiseType(Code(name));
  else if (name == "Channel Units")
    SetValueUnits(Text(name));
  else if (name == "Channel Type")
    SetChannelType(Code(name));
  else if (name == "Camshaft Type")
    SetCamshaftType(Code(name));
}

// The returned reference points into the vector and may dangle after the next Append, so use it at
// once, as the cylinder and window size rows do.
GridRow& ChannelGridModel::Append(GridRow row) {
  rows_.push_back(std::move(row));
  return rows_.back();
}

// As the grid does it: showing or hiding a category shows or hides its rows with it.
void ChannelGridModel::Show(const std::string& name, bool shown) {
  GridRow* row = Row(name);
  if (!row) return;
  row->hidden = !shown;
  if (row->kind != GridRowKind::kCategory) return;
  // Showing a category also shows rows that the current type had hidden. Callers must therefore
  // apply the type methods again afterwards, as SetChannelType does.
  for (GridRow& child : rows_)
    if (child.category == name) child.hidden = !shown;
}

// Only the list is replaced; the row's number stays and may no longer match a choice. The version
// goes up on every replacement, even when the new list equals the old one.
void ChannelGridModel::SetChoices(const std::string& name, std::vector<GridChoice> choices) {
  if (GridRow* row = Row(name)) {
    row->choices = std::move(choices);
    ++row->choicesVersion;
  }
}

// Can be called again to start over from the record, which drops unsaved edits and modified marks.
// Without a channel the model ends up empty.
void ChannelGridModel::Populate() {
  rows_.clear();
  if (!channel_) return;
  AppendIdentity();
  const uint32_t abscissa = channel_->abscissa.type;
  // Processing rows exist only for crank angle and time channels. Any other channel, such as one
  // per cycle, gets just its identity and parameter rows, so the methods that look up processing
  // rows must cope with their absence.
  if (abscissa == ABSCISSA_CRANKANGLE || abscissa == ABSCISSA_TIME) {
    AppendOffsetCorrection();
    AppendStartOfCombustion();
    AppendFiltering();
    AppendDigitalConversion();
    AppendCamshaft();
    // The channel type goes first, because it shows or hides whole categories and would undo the
    // row visibility set by the other methods. SetCamshaftType is not called here, as it would
    // replace stored camshaft values and mark them modified merely by opening the page.
    SetChannelType(static_cast<int32_t>(channel_->type));
    SetOffsetType(static_cast<int32_t>(channel_->offset_config.type));
    SetSOCType(static_cast<int32_t>(channel_->soc_config.type));
    SetFilterType(channel_->filter.type);
    SetDigitiseType(channel_->digital.type);
    // This must come last: SetChannelType may have just shown the offset or digital category that
    // is hidden here.
    ApplyFinalVisibility();
  }
  AppendParameters();
}

// The identity rows have an empty category, so no category row can hide them together.
void ChannelGridModel::AppendIdentity() {
  const double s = strokes_;
  GridRow name = Property("", "Name", "Channel Name", GridRowKind::kText, 0);
  name.text = FieldText(channel_->name, sizeof channel_->name);
  // The record's texts always end with a zero: the rows take one character less than the field.
  name.maxLength = sizeof channel_->name - 1;
  Append(name);
  GridRow description = Property("", "Description", "Channel Description", GridRowKind::kText, 0);
  description.text = FieldText(channel_->description, sizeof channel_->description);
  description.maxLength = sizeof channel_->description - 1;
  Append(description);
  GridRow units = Property("", "Units", "Channel Units", GridRowKind::kText, 0);
  units.text = FieldText(channel_->units, sizeof channel_->units);
  units.maxLength = sizeof channel_->units - 1;
  Append(units);
  // The offset covers one whole engine cycle: 4 strokes give 0 to 720 degrees, 2 strokes 0 to 360.
  Append(WithUnits(
      Limited(Property("", "TDC Offset", "TDC Offset", GridRowKind::kFloat, channel_->tdc_offset), 0, 180 * s), "deg"));
  GridRow& cylinder = Append(
      WithChoices(Property("", "Cylinder", "Cylinder", GridRowKind::kChoice, channel_->cylinder), CylinderChoices()));
  cylinder.choiceFormat = "Cylinder %u";
  Append(WithChoices(Property("", "Type", "Channel Type", GridRowKind::kChoice, channel_->type), ChannelTypeChoices(),
                     false));
  Row("TDC Offset")->disabled = flags_.fixedCylinder;
  Row("Cylinder")->disabled = flags_.fixedCylinder;
  // The rows are hidden, not left out, because other methods still read them: SetOffsetType takes
  // the channel type from its row, and SOCEdgeChannelChoices takes the channel name.
  if (flags_.hideIdentity)
    for (const char* row : kIdentityRows) Show(row, false);
}

void ChannelGridModel::AppendOffsetCorrection() {
  const OffsetConfig& oc = channel_->offset_config;
  // Windows reach half an engine cycle to either side of zero: 4 strokes give -360 to 360 degrees,
  // 2 strokes -180 to 180.
  const double a = 90.0 * strokes_;
  const char* c = kOffsetCategory;
  const std::string units = FieldText(channel_->units, sizeof channel_->units);
  Append(Category(c));
  Append(WithChoices(Property(c, "Type", "OC Type", GridRowKind::kChoice, oc.type),
                     OffsetTypeChoices(static_cast<int32_t>(channel_->type))));
  // The value is in the channel's own units, so SetValueUnits replaces this text when the units
  // row is edited.
  Append(WithUnits(FloatRow(Property(c, "Value", "OC Value", GridRowKind::kFloat, oc.fixed_value)), units));
  Append(WithUnits(Limited(Property(c, "Window Start", "OC Window Start", GridRowKind::kFloat, oc.start_window), -a, a),
                   "deg"));
  Append(WithUnits(
      Limited(Property(c, "Window Finish", "OC Window Finish", GridRowKind::kFloat, oc.finish_window), -a, a), "deg"));
  Append(
      Limited(Property(c, "Polytropic Index", "OC Polytropic Index", GridRowKind::kFloat, oc.polytropic_value), 0, 3));
  const int32_t type = static_cast<int32_t>(oc.type);
  // The number is a channel's index in the file, or -1 when the stored reference name is not among
  // the listed channels.
  Append(WithChoices(Property(c, "Channel", "OC Channel", GridRowKind::kChoice, OffsetChannelCode(type)),
                     OffsetChannelChoices(type), false));
  GridRow& window = Append(WithUnits(
      Limited(Property(c, "Window Size", "OC Window", GridRowKind::kInt, static_cast<double>(oc.window_size)), 0, 100),
      "\u00b1 deg"));
  window.spin = true;
  Append(Property(c, "Truncate", "OC Truncate", GridRowKind::kBool, oc.truncate != 0));
}

void ChannelGridModel::AppendStartOfCombustion() {
  const SOCConfig& soc = channel_->soc_config;
  const double a = 90.0 * strokes_;
  const char* c = kSOCCategory;
  Append(Category(c));
  Append(WithChoices(Property(c, "Type", "SOC Type", GridRowKind::kChoice, soc.type), SOCTypeChoices()));
  Append(WithUnits(FloatRow(Property(c, "Value", "SOC Value", GridRowKind::kFloat, soc.fixed_value)), "Deg"));
  Append(WithUnits(
      Limited(Property(c, "Window Start", "SOC Window Start", GridRowKind::kFloat, soc.start_window), -a, a), "deg"));
  Append(WithUnits(
      Limited(Property(c, "Window Finish", "SOC Window Finish", GridRowKind::kFloat, soc.finish_window), -a, a),
      "deg"));
  // The list starts with the stored channel alone. SetSOCType reads its label, builds the full
  // list for the type and selects that label again; without this entry the stored selection would
  // be lost.
  std::vector<GridChoice> seed = SOCChannelSeed();
  // The code is taken before the seed is moved into the row, since the moved vector must not be
  // read afterwards. It is -1 when the stored name matches no channel in the file.
  const double code = seed.empty() ? -1 : seed.front().value;
  Append(WithChoices(Property(c, "Channel", "SOC Channel", GridRowKind::kChoice, code), std::move(seed), false));
  Append(Property(c, "Align with TDC Offset", "SOC Align", GridRowKind::kBool, soc.aligned != 0));
  Append(Property(c, "Invert Value", "SOC Invert", GridRowKind::kBool, soc.invert != 0));
}

void ChannelGridModel::AppendFiltering() {
  const FilterConfig& filter = channel_->filter;
  const char* c = kFilterCategory;
  Append(Category(c));
  // The numbers are the codes held in the record, not positions in the list, hence the gaps. A
  // stored code that is not listed stays in the row and shows no selection.
  Append(WithChoices(Property(c, "Type", "Filter Type", GridRowKind::kChoice, filter.type),
                     {{"None", 0},
                      {"FIR Low Pass", 5},
                      {"FIR High Pass", 6},
                      {"FIR Band Pass", 7},
                      {"3-pt Median", 11},
                      {"Butterworth Low Pass (2nd Order)", 12}}));
  Append(WithUnits(
      Limited(Property(c, "Lower Frequency", "Filter Lower Frequency", GridRowKind::kFloat, filter.lower_frequency), 0,
              100000),
      "Hz"));
  Append(WithUnits(
      Limited(Property(c, "Upper Frequency", "Filter Upper Frequency", GridRowKind::kFloat, filter.upper_frequency), 0,
              100000),
      "Hz"));
}

void ChannelGridModel::AppendDigitalConversion() {
  const DigitalConfig& digital = channel_->digital;
  const char* c = kDigitalCategory;
  const std::string units = FieldText(channel_->units, sizeof channel_->units);
  Append(Category(c));
  Append(WithChoices(Property(c, "Type", "Digitise Type", GridRowKind::kChoice, digital.type),
                     {{"None", 0}, {"Automatic", 1}, {"Threshold", 2}}));
  // Both latch levels are compared with the channel's signal values and so carry its units;
  // SetValueUnits keeps them in step.
  Append(WithUnits(FloatRow(Property(c, "Latch High", "Digitise Latch High", GridRowKind::kFloat, digital.set_high)),
                   units));
  Append(WithUnits(FloatRow(Property(c, "Latch Low", "Digitise Latch Low", GridRowKind::kFloat, digital.clear_low)),
                   units));
  Append(
      WithUnits(Limited(Property(c, "Filter", "Digitise Filter", GridRowKind::kFloat, digital.filter), 0, 100), "deg"));
  Append(Property(c, "Invert Value", "Digitise Invert", GridRowKind::kBool, digital.invert != 0));
}

void ChannelGridModel::AppendCamshaft() {
  const CamConfig& cam = channel_->camshaft;
  const char* c = kCamshaftCategory;
  Append(Category(c));
  Append(WithChoices(Property(c, "Type", "Camshaft Type", GridRowKind::kChoice, cam.type), {{"None", 0},
                                                                                            {"Inlet ID", 1},
                                                                                            {"Exhaust ID", 2},
                                                                                            {"4+2", 3},
                                                                                            {"Bosch Quick Sync", 4},
                                                                                            {"4-1", 5},
                                                                                            {"Strata Inlet", 6},
                                                                                            {"Strata Exhaust", 7}}));
  Append(WithUnits(
      FloatRow(Property(c, "Reference Angle", "Camshaft Reference Angle", GridRowKind::kFloat, cam.reference_angle)),
      "deg"));
  Append(WithUnits(FloatRow(Property(c, "Offset", "Camshaft Offset", GridRowKind::kFloat, cam.offset)), "deg"));
  Append(WithChoices(Property(c, "Edge", "Camshaft Edge", GridRowKind::kChoice, cam.edge),
                     {{"Falling", CAM_EDGE_FALLING}, {"Rising", CAM_EDGE_RISING}, {"Both", CAM_EDGE_BOTH}}));
  Append(Property(c, "Invert Value", "Camshaft Invert", GridRowKind::kBool, cam.invert != 0));
}

void ChannelGridModel::AppendParameters() {
  // A channel without parameters gets no category row either, so no empty heading appears.
  if (!channel_->parameters) return;
  Append(Category(kParameterCategory));
  uint32_t i = 0;
  for (const Parameter* p = channel_->parameters; p; p = p->next, ++i) {
    GridRow row = Property(kParameterCategory, "", "", GridRowKind::kText, 0);
    // Rows are named by their position in the linked list, "Parameter 0", "Parameter 1" and so on.
    // The parameter's own name serves only as the label, because it might be empty or occur twice
    // and could not identify a row.
    row.name = Formatted("Parameter %u", i);
    row.label = FieldText(p->name, sizeof p->name);
    row.translateLabel = false;
    row.text = ParameterText(p->value_type, p->value, p->count);
    row.units = FieldText(p->units, sizeof p->units);
    Append(std::move(row));
  }
}

// Hides categories and never shows one, so it can only narrow what the type methods left visible.
// Camshaft rows remain for CHANNEL_CID channels alone, and offset correction for crank angle
// channels alone.
void ChannelGridModel::ApplyFinalVisibility() {
  if (flags_.hideProcessing) {
    Show(kFilterCategory, false);
    Show(kDigitalCategory, false);
  }
  if (channel_->type != CHANNEL_CID) Show(kCamshaftCategory, false);
  if (channel_->abscissa.type != ABSCISSA_CRANKANGLE) Show(kOffsetCategory, false);
}

// ---- Choice lists ------------------------------------------------------------------------------

std::vector<GridChoice> ChannelGridModel::CylinderChoices() const {
  std::vector<GridChoice> choices;
  const uint32_t cylinders = file_ ? file_->engine.number_of_cylinders : 0;
  for (uint32_t n = 1; n <= cylinders; ++n) choices.push_back({Formatted("Cylinder %u", n), static_cast<int32_t>(n)});
  return choices;
}

// Only types with the channel's own abscissa are offered, so a new type cannot contradict how the
// data is laid out. "Unknown" is listed only while the record itself has that type; once another
// type is stored it cannot be chosen again.
std::vector<GridChoice> ChannelGridModel::ChannelTypeChoices() const {
  std::vector<GridChoice> choices;
  if (channel_->type == CHANNEL_UNKNOWN) choices.push_back({"Unknown", 0});
  for (uint32_t type = 1; type < kNumberOfChannelTypes; ++type) {
    const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(type);
    if (definition && definition->abscissa_type == channel_->abscissa.type)
      choices.push_back(
          {FieldText(definition->description, sizeof definition->description), static_cast<int32_t>(type)});
  }
  return choices;
}

// The list is in display order, not code order: for a cylinder pressure channel the codes run 0,
// 1, 2, 6, 3, 4, 5, 7. Choices are matched by code, so the order may change freely but the codes
// may not.
std::vector<GridChoice> ChannelGridModel::OffsetTypeChoices(int32_t channel_type) const {
  std::vector<GridChoice> choices = {{"None", 0}, {"Fixed Value", 1}};
  if (PolytropicChannelType(channel_type)) {
    choices.push_back({"Polytropic (2-Point)", 2});
    choices.push_back({"Polytropic (3-Point)", 6});
  }
  choices.insert(
      choices.end(),
      {{"Reference Channel", 3}, {"Mean", 4}, {"Reference Channel (Absolute CA)", 5}, {"Cycle Based Channel", 7}});
  return choices;
}

// The heat release entry depends on the type in the record, not on the type currently chosen in
// the grid, unlike the offset type list.
std::vector<GridChoice> ChannelGridModel::SOCTypeChoices() const {
  std::vector<GridChoice> choices = {{"Fixed Value", 1},
                                     {"Channel Rising Edge", 2},
                                     {"Channel Falling Edge", 3},
                                     {"Channel Average", 4},
                                     {"Channel Value", 5}};
  if (channel_->type == CHANNEL_CYLPR) choices.push_back({"Positive Heat Release", 6});
  choices.insert(choices.end(), {{"Digital Rising Edge", 7}, {"Digital Falling Edge", 8}});
  return choices;
}

std::vector<GridChoice> ChannelGridModel::OffsetChannelChoices(int32_t offset_type) const {
  std::vector<GridChoice> choices;
  if (!file_ || !file_->channels) return choices;
  // Offset type 7 refers to channels with one value per cycle; every other type gets the crank
  // angle channels. The value of a choice is the channel's index in the file, not its place in
  // this shorter list: if only channels 1 and 4 qualify, the codes are 1 and 4.
  const uint32_t wanted = offset_type == 7 ? ABSCISSA_CYCLE : ABSCISSA_CRANKANGLE;
  for (uint32_t i = 0; i < file_->number_of_channels; ++i) {
    const ChannelData& c = file_->channels[i];
    if (c.abscissa.type == wanted) choices.push_back({FieldText(c.name, sizeof c.name), static_cast<int32_t>(i)});
  }
  return choices;
}

// The last listed channel named as the offset's reference channel, or -1.
int32_t ChannelGridModel::OffsetChannelCode(int32_t offset_type) const {
  int32_t code = -1;
  const std::string wanted = FieldText(channel_->offset_config.channel, sizeof channel_->offset_config.channel);
  for (const GridChoice& choice : OffsetChannelChoices(offset_type))
    if (choice.label == wanted) code = choice.value;
  return code;
}

std::vector<GridChoice> ChannelGridModel::SOCChannelSeed() const {
  const SOCConfig& soc = channel_->soc_config;
  const std::string name = FieldText(soc.channel, sizeof soc.channel);
  uint32_t index = 0;
  if (!file_ || Find_Channel_By_Name(file_, name.c_str(), 0, &index) != 1) return {};
  // The file's spelling of the name, which the rebuilt lists use too.
  const ChannelData& found = file_->channels[index];
  std::string label = FieldText(found.name, sizeof found.name);
  // The suffix must equal the one SOCValueChannelChoices adds to crank angle channels. The
  // selection is carried over by label, and a differing text would leave the row at -1.
  if (soc.type == SOC_CYC_CHANNEL && found.abscissa.type == ABSCISSA_CRANKANGLE) label += ".SOC";
  return {{label, static_cast<int32_t>(index)}};
}

// Compares with the name in the record, not with the name typed into the grid, so a rename in
// progress does not hide the channel from the test. The file must be present and the index within
// its channel count.
bool ChannelGridModel::IsEditedChannel(uint32_t index) const {
  const ChannelData& c = file_->channels[index];
  return std::strncmp(c.name, channel_->name, sizeof c.name) == 0;
}

std::vector<GridChoice> ChannelGridModel::SOCEdgeChannelChoices() const {
  std::vector<GridChoice> choices;
  const std::string typed = Text("Channel Name");
  bool edited_listed = false;
  const uint32_t count = file_ && file_->channels ? file_->number_of_channels : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const ChannelData& c = file_->channels[i];
    if (c.abscissa.type != ABSCISSA_CRANKANGLE) continue;
    const bool edited = IsEditedChannel(i);
    edited_listed = edited_listed || edited;
    // The edited channel appears under the name currently in the grid, so the list agrees with
    // what the user sees in the name row.
    choices.push_back({edited ? typed : FieldText(c.name, sizeof c.name), static_cast<int32_t>(i)});
  }
  // An edited channel that the file does not list as a crank angle channel is added at the end
  // with the first free index: in a file of 4 channels, numbered 0 to 3, it gets code 4. That code
  // must not be used to index the file's channels.
  if (!edited_listed) choices.push_back({typed, static_cast<int32_t>(count)});
  return choices;
}

std::vector<GridChoice> ChannelGridModel::SOCValueChannelChoices() const {
  std::vector<GridChoice> choices;
  const uint32_t count = file_ && file_->channels ? file_->number_of_channels : 0;
  const char* soc = Get_Analysis_Type_Short_Name(AnalysisType::START_OF_COMBUSTION);
  for (uint32_t i = 0; i < count; ++i) {
    const ChannelData& c = file_->channels[i];
    // The edited channel is left out here, whereas the edge list includes it.
    if (IsEditedChannel(i)) continue;
    const std::string name = FieldText(c.name, sizeof c.name);
    if (c.abscissa.type == ABSCISSA_CYCLE)
      choices.push_back({name, static_cast<int32_t>(i)});
    else if (c.abscissa.type == ABSCISSA_CRANKANGLE &&
             Requires(AnalysisType::START_OF_COMBUSTION, static_cast<int32_t>(c.type)))
      choices.push_back({name + "." + (soc ? soc : ""), static_cast<int32_t>(i)});
  }
  return choices;
}

void ChannelGridModel::SelectLabel(const std::string& name, const std::string& label) {
  GridRow* row = Row(name);
  if (!row) return;
  // Set before the search, so a label missing from the new list leaves the row without a selection
  // instead of with an index from the old list.
  row->number = -1;
  for (const GridChoice& choice : row->choices)
    if (choice.label == label) {
      row->number = choice.value;
      return;
    }
}

// ---- Page updates ------------------------------------------------------------------------------

void ChannelGridModel::SetChannelType(int32_t type) {
  if (Has(kOffsetCategory)) Show(kOffsetCategory, Requires(AnalysisType::PRESSURE_OFFSET, type));
  if (Has(kSOCCategory)) Show(kSOCCategory, Requires(AnalysisType::START_OF_COMBUSTION, type));
  if (Has(kDigitalCategory)) Show(kDigitalCategory, Requires(AnalysisType::DIGITAL_SIGNAL, type));
  if (Has("OC Type")) SetOffsetType(Code("OC Type"));
  if (Has("SOC Type")) SetSOCType(Code("SOC Type"));
  if (Has("Filter Type")) SetFilterType(Code("Filter Type"));
  if (Has("Digitise Type")) SetDigitiseType(Code("Digitise Type"));
}

void ChannelGridModel::SetOffsetType(int32_t type) {
  if (!Has("OC Type")) return;
  // The type list follows the grid's channel type; the chosen code stays (a code the new list
  // lacks then shows no selection and keeps its rows).
  SetChoices("OC Type", OffsetTypeChoices(Code("Channel Type")));
  // The row keeps the code as given, while a code outside 0 to 7 is treated as 0 for visibility.
  // An unknown stored code thus shows only the rows of "None" and is not overwritten.
  Row("OC Type")->number = type;
  const int32_t t = type < 0 || type > 7 ? 0 : type;
  const bool polytropic = t == 2 || t == 6;
  const bool reference = t == 3 || t == 5;
  Show("OC Value", t == 1 || t == 4);
  Show("OC Window Start", polytropic || reference || t == 4);
  Show("OC Window Finish", polytropic || reference || t == 4);
  Show("OC Polytropic Index", polytropic);
  Show("OC Window", polytropic);
  Show("OC Channel", reference || t == 7);
  if (reference || t == 7) {
    // The number is a file index, which means the same channel in either list, so it can be kept
    // across the rebuild. If the new list lacks that channel, the row shows no selection.
    const double held = Number("OC Channel");
    SetChoices("OC Channel", OffsetChannelChoices(t));
    Row("OC Channel")->number = held;
  }
  Show("OC Truncate", true);
}

void ChannelGridModel::SetSOCType(int32_t type) {
  if (!Has("SOC Type")) return;
  const bool edge = type >= 2 && type <= 4;
  const bool window = edge || type == 7 || type == 8;
  Show("SOC Value", type == 1);
  Show("SOC Window Start", window);
  Show("SOC Window Finish", window);
  Show("SOC Channel", edge || type == 5);
  Show("SOC Align", edge);
  Show("SOC Invert", type == 4 || type == 5);
  // The other types do not use a channel, so the list and its selection stay as they are and are
  // still there when the user returns to a type that does.
  if (!edge && type != 5) return;
  // The label must be read before the list is replaced. The selection goes by label and not by
  // index, because one channel can stand for different things in the two lists: its signal under
  // the plain name, or its result under the name with a suffix.
  const std::string shown = SelectedLabel("SOC Channel");
  SetChoices("SOC Channel", edge ? SOCEdgeChannelChoices() : SOCValueChannelChoices());
  SelectLabel("SOC Channel", shown);
}

// Codes 8, 13, 14 and 15 are not offered in the type list but are handled, so a record holding one
// of them still shows its frequencies. A code in neither set, such as 0 or 11, hides both rows.
void ChannelGridModel::SetFilterType(int32_t type) {
  const bool lower = type == 5 || type == 7 || type == 8 || type == 12 || type == 14 || type == 15;
  const bool upper = type == 6 || type == 7 || type == 8 || type == 13 || type == 14 || type == 15;
  Show("Filter Lower Frequency", lower);
  Show("Filter Upper Frequency", upper);
}

void ChannelGridModel::SetDigitiseType(int32_t type) {
  // Type 2 shows all four rows and type 1 only the filter row. The loop must run first, as it
  // hides the filter row for type 1 as well.
  for (const char* row : kDigitalRows) Show(row, type == 2);
  if (type == 1) Show("Digitise Filter", true);
}

void ChannelGridModel::SetCamshaftType(int32_t type) {
  // Other camshaft types change nothing: values forced earlier stay in the rows when the user
  // moves on from a Strata type.
  if (type != CAM_STRATA_INLET && type != CAM_STRATA_EXHAUST) return;
  // The Strata types fix these three settings: the inlet gets a reference angle of 24 degrees, the
  // exhaust -204, and both use the falling edge without inversion.
  const std::pair<const char*, double> forced[] = {
      {"Camshaft Reference Angle", type == CAM_STRATA_INLET ? 24.0 : -204.0},
      {"Camshaft Edge", CAM_EDGE_FALLING},
      {"Camshaft Invert", 0}};
  // The marks make OK store these values although the user did not touch them.
  for (const auto& [name, value] : forced) {
    GridRow* row = Row(name);
    if (!row) continue;
    Show(name, true);
    row->number = value;
    row->modified = true;
  }
}

// These three rows hold values in the channel's units. On a channel without processing rows none
// of them exists and the call has no effect.
void ChannelGridModel::SetValueUnits(const std::string& units) {
  for (const char* name : {"OC Value", "Digitise Latch High", "Digitise Latch Low"})
    if (GridRow* row = Row(name)) row->units = units.substr(0, sizeof channel_->units);
}

}  // namespace kordal::dialogs
