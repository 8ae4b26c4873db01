/*
 * Builds the stored and shifted plot lists for a chosen channel and, on OK, shifts the source's
 * crank-angle channels in place. SelectSource sets the source, the offered channels and the
 * current one; ReadCorrection sets the angle. BuildPreview checks CanPreview, brings a one-channel
 * copy up to date and makes both lists from the source and that copy. The lists refer to data that
 * the next preview may overwrite or free, so a holder has to drop them before building again.
 */
#include "dialogs/correct_tdc_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/analysis_type_ids.h"
#include "analysis/channel_copy.h"
#include "analysis/filedata.h"
#include "analysis/offset_correction.h"
#include "daq/daq_structure.h"
#include "diagram/plot_list.h"
#include "dialogs/channel_grid_model.h"
#include "dialogs/channel_preview.h"
#include "plot/default_plot.h"
#include "util/utilities.h"

namespace kordal::dialogs {

namespace {

// SelectSource and CanPreview share this test, so an index set through SelectChannel, which checks
// nothing, is still held to the same rule as the offered list.
bool Offered(const ChannelData& c) { return c.abscissa.type == ABSCISSA_CRANKANGLE && c.type == CHANNEL_CYLPR; }

// The per-cycle pressure offsets of channel `n`'s analysis, when they cover every cycle.
const float* CycleOffsets(DataSource* source, uint32_t n) {
  // The results are indexed by analysis type, hence the test of number_of_types before the access.
  // The offsets lie one per cycle in the samples of a single result: 80 values for a file of 100
  // cycles give null, as a reader would run past the end.
  AnalysisConfig* config = Find_AnalysisConfig(source->analysis, n);
  constexpr uint32_t kOffset = AnalysisType::PRESSURE_OFFSET;
  if (!config || !config->results || config->number_of_types <= kOffset) return nullptr;
  const ChannelData& offsets = config->results[kOffset];
  if (!offsets.data || offsets.samples_per_cycle < source->file->number_of_cycles) return nullptr;
  return offsets.data;
}

// The list of one diagram: the stored channel, then the copy's channel 0 labelled as modified.
PlotListPtr DiagramList(DataSource* source, uint32_t channel, DataSource* preview, bool volume,
                        const std::string& modified_label) {
  // Whatever is lacking for the modified trace, the stored one is still returned alone. Once
  // linked through next, the modified plot belongs to the list and is freed with it.
  PlotListPtr list(CreateDefaultPlot(source, channel, volume, false));
  if (!list || !preview || !preview->file) return list;
  PlotData* modified = CreateDefaultPlot(preview, 0, volume, false);
  if (!modified) return list;
  const std::string name =
      list->y_axis ? FieldText(list->y_axis->channel_name, sizeof list->y_axis->channel_name) : std::string();
  char label[256];
  // The label is used as the printf format with one string argument, so %s has to be its only
  // conversion. With "%s Modified" a channel named PCYL1 becomes "PCYL1 Modified"; anything beyond
  // 255 characters is cut.
  std::snprintf(label, sizeof label, modified_label.c_str(), name.c_str());
  modified->label = label;
  list->next = modified;
  return list;
}

// An angle as the dialog's fields show it in the user's locale: "1.25", "0.0".
std::string AngleText(float degrees) {
  char text[64];
  // Three decimals limit what is shown: 1.23456 is written as 1.235 before FormatNumberString puts
  // it into the user's form.
  std::snprintf(text, sizeof text, "%0.3f", static_cast<double>(degrees));
  std::string shown = text;
  FormatNumberString(shown);
  return shown;
}

}  // namespace

void PlotListDeleter::operator()(PlotData* plots) const { FreePlotList(&plots); }

// The first source is selected at once. With an empty list selected_ stays null, and CanPreview
// and Apply both answer false.
CorrectTDCModel::CorrectTDCModel(DataSource* sources, DAQStructure* daq) : sources_(sources), daq_(daq) {
  SelectSource(0);
}

CorrectTDCModel::~CorrectTDCModel() { ReleasePreview(); }

std::vector<std::string> CorrectTDCModel::SourceNames() const {
  std::vector<std::string> names;
  for (const DataSource* s = sources_; s; s = s->next) names.push_back(s->display_name);
  return names;
}

void CorrectTDCModel::SelectSource(int32_t index) {
  selectedIndex_ = index;
  selected_ = nullptr;
  DataSource* s = sources_;
  // The walk ends at null when the index lies beyond the list. A negative index makes no step and
  // would leave the first source, which the test after the loop prevents.
  for (int32_t i = 0; s && i < index; ++i) s = s->next;
  if (index >= 0) selected_ = s;
  channels_.clear();
  const FileData* file = selected_ ? selected_->file : nullptr;
  if (!file || !file->channels) return;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    if (Offered(c)) channels_.push_back({FieldText(c.name, sizeof c.name), i});
  }
  // If nothing is offered, current_ keeps its old value; CanPreview rejects it, as no channel of
  // the file passes Offered.
  if (!channels_.empty()) current_ = channels_.front().index;
}

bool CorrectTDCModel::Editable(const DataSource* source) const {
  if (!source || !source->file) return false;
  // Without an acquisition set-up even a source marked as the acquisition's counts as editable.
  // The status is loaded at each call, so a start or stop while the dialog is open counts from the
  // next preview or Apply.
  return !source->acquisition || !daq_ || daq_->daq_status.load() == DAQ_OFFLINE;
}

bool CorrectTDCModel::CanPreview() const {
  if (!Editable(selected_)) return false;
  const FileData* file = selected_->file;
  return file->channels && current_ < file->number_of_channels && Offered(file->channels[current_]);
}

void CorrectTDCModel::ReleasePreview() { ReleasePreviewSource(&preview_); }

// A copy of the same channel is used again: the moved samples overwrite it, which spares a
// new copy of the whole channel at every keystroke; another channel gets a new copy.
bool CorrectTDCModel::ReuseCopy() const {
  if (!preview_ || !preview_->file || previewOf_ != selected_ || previewChannel_ != current_) return false;
  const ChannelData& stored = selected_->file->channels[current_];
  const ChannelData& copy = preview_->file->channels[0];
  // The same source and channel are not enough: the refill writes samples_per_cycle times
  // number_of_cycles floats, so the copy must have that shape. A copy made for 100 cycles would be
  // overrun if its source now held 200.
  return stored.data && copy.data && copy.samples_per_cycle == stored.samples_per_cycle &&
         preview_->file->number_of_cycles == selected_->file->number_of_cycles;
}

// BuildPreview calls this after CanPreview, which vouches for the source, file and channel used
// here without further tests. If the extraction fails, the preview has no file, so ReuseCopy
// answers false and the next call tries again.
bool CorrectTDCModel::MakePreviewCopy() {
  if (!ReuseCopy()) {
    ReleasePreview();
    preview_ = MakePreviewSource("Correct TDC");
    previewOf_ = selected_;
    previewChannel_ = current_;
    preview_->file = Extract_Channel(selected_->file, current_, 0, 0);
    if (!preview_->file) return false;
    preview_->analysis_state = 1;
  }
  // The stored samples, moved, overwrite the copy's (unmoved where they cannot move).
  FileData* copy = preview_->file;
  const ChannelData& stored = selected_->file->channels[current_];
  // The shift starts from the stored samples and not from the copy's, so corrections do not add
  // up: typing 5 and later 10 previews 10 degrees, not 15.
  if (!Shift_ChannelData_Into(selected_->file, current_, correction_, nullptr, copy->channels[0].data) && stored.data)
    std::memcpy(copy->channels[0].data, stored.data,
                sizeof(float) * stored.samples_per_cycle * selected_->file->number_of_cycles);
  // Comes after the shift, because the pressure offset has to be worked out from the moved
  // samples.
  Offset_Correction(copy, nullptr, 0);
  return true;
}

TDCPreviewPlots CorrectTDCModel::BuildPreview(const std::string& modified_label) {
  TDCPreviewPlots plots;
  if (!CanPreview()) return plots;
  const bool copied = MakePreviewCopy();
  DataSource* preview = copied ? preview_.get() : nullptr;
  plots.crankAngle = DiagramList(selected_, current_, preview, false, modified_label);
  plots.volume = DiagramList(selected_, current_, preview, true, modified_label);
  return plots;
}

std::string CorrectTDCModel::OffsetText() const {
  if (!CanPreview()) return {};
  return AngleText(selected_->file->channels[current_].tdc_offset);
}

double CorrectTDCModel::CycleDegrees() const {
  const FileData* file = selected_ ? selected_->file : nullptr;
  // Any stroke count other than 2, and a missing file, gives the four-stroke cycle of 720 degrees.
  return file != nullptr && file->engine.number_of_strokes == 2 ? 360.0 : 720.0;
}

kordal::util::NumberField CorrectTDCModel::CorrectionField(const std::string& label) const {
  // The limits follow the selected source at each call, and the storage type follows correction_,
  // so changing that member's type carries over to the field.
  return {label, kordal::util::NumberForm::kDecimal, -CycleDegrees(), CycleDegrees(),
          kordal::util::StorageOf<decltype(correction_)>()};
}

kordal::util::NumberReading CorrectTDCModel::ReadCorrection(const std::string& text, const std::string& label,
                                                            const kordal::util::TranslateText& translate) {
  kordal::util::NumberReading reading = kordal::util::ReadNumberField(CorrectionField(label), text, translate);
  if (reading.value) correction_ = static_cast<float>(*reading.value);
  return reading;
}

std::string CorrectTDCModel::CorrectionText() const { return AngleText(correction_); }

bool CorrectTDCModel::Apply() {
  // Written as a negated comparison so that a NaN correction is refused along with 0.
  if (!Editable(selected_) || !(std::fabs(correction_) > 0.0f)) return false;
  // Checked again because SetCorrection takes any number and the source may have changed since the
  // text was read: 500 degrees fit a four-stroke source but exceed the 360 of a two-stroke one.
  if (!(std::fabs(correction_) <= CycleDegrees())) return false;
  FileData* file = selected_->file;
  for (uint32_t i = 0; file->channels && i < file->number_of_channels; ++i) {
    // The cylinder-pressure test of Offered is left out on purpose of scope: other crank-angle
    // channels have to move too, or they would no longer line up with the pressure.
    if (file->channels[i].abscissa.type != ABSCISSA_CRANKANGLE) continue;
    Offset_ChannelData(file, i, correction_, CycleOffsets(selected_, i));
    // Runs on the channel once its samples have moved, with the channel's own analysis set-up,
    // whereas the preview passes none.
    Offset_Correction(file, Find_AnalysisConfig(selected_->analysis, i), i);
  }
  selected_->saved = 0;
  return true;
}

}  // namespace kordal::dialogs
