#pragma once
// The "Correct TDC" dialog without windows: the data source and cylinder-pressure channel the
// user picks, the correction in degrees, the preview (a private copy of the channel shifted by
// the correction with its pressure offset correction run again, and the plot lists of the two
// diagrams: stored and modified trace over crank angle and over cylinder volume) and OK, which
// shifts every crank-angle channel of the source by the same correction.
//
// The data sources and the acquisition set-up belong to the caller and must outlive the model;
// the model owns its preview source and copy. Nothing in a data source changes before Apply.
// The acquisition's own source is previewed and corrected only while the acquisition is
// offline (no acquisition thread writes it then). GUI thread (or a test's thread).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagram/data_source.h"
#include "util/number_fields.h"

struct DAQStructure;
struct PlotData;

namespace kordal::dialogs {

// A plot list owned by its holder.
struct PlotListDeleter {
  void operator()(PlotData* plots) const;
};
using PlotListPtr = std::unique_ptr<PlotData, PlotListDeleter>;

struct TDCChannel {
  std::string name;
  uint32_t index = 0;
};

// The two diagrams' lists of one preview: the stored trace first, the modified one second.
struct TDCPreviewPlots {
  PlotListPtr crankAngle;
  PlotListPtr volume;
};

class CorrectTDCModel {
 public:
  CorrectTDCModel(DataSource* sources, DAQStructure* daq);
  ~CorrectTDCModel();
  CorrectTDCModel(const CorrectTDCModel&) = delete;
  CorrectTDCModel& operator=(const CorrectTDCModel&) = delete;

  // The display names of every source in list order.
  std::vector<std::string> SourceNames() const;
  int32_t SelectedIndex() const { return selectedIndex_; }
  DataSource* Selected() const { return selected_; }
  // The source at `index` (none beyond the list) becomes the selected one and its channels are
  // offered; the first offered becomes current.
  void SelectSource(int32_t index);

  // The selected source's crank-angle cylinder-pressure channels, in index order.
  const std::vector<TDCChannel>& Channels() const { return channels_; }
  uint32_t CurrentChannel() const { return current_; }
  void SelectChannel(uint32_t index) { current_ = index; }

  float Correction() const { return correction_; }
  void SetCorrection(float degrees) { correction_ = degrees; }
  // The Correction field, named `label`: an angle of at most one engine cycle of the selected
  // source either way (720 degrees of a four-stroke engine, 360 of a two-stroke one), as a float.
  kordal::util::NumberField CorrectionField(const std::string& label) const;
  // Reads `text` as that field holds it: a number read becomes the correction; a refusal
  // (naming the field and the text) leaves the correction as it was.
  kordal::util::NumberReading ReadCorrection(const std::string& text, const std::string& label,
                                             const kordal::util::TranslateText& translate);
  // The correction as the field shows it in the user's locale, as the read-out writes angles
  // ("0.0", or "0,0" where a comma is the decimal separator).
  std::string CorrectionText() const;

  // Whether the current channel can be previewed: a selected source with a data file (the
  // acquisition's own only while offline) and an offered current channel.
  bool CanPreview() const;
  // Builds the preview copy and the two lists; empty lists when CanPreview does not hold (the
  // earlier copy then stays). Without a copy (a source without cycles) each list holds the
  // stored trace alone. `modified_label` is the format of the modified trace's label ("%s").
  TDCPreviewPlots BuildPreview(const std::string& modified_label = "%s Modified");
  DataSource* PreviewSource() const { return preview_.get(); }
  // The current channel's TDC offset as the read-out shows it ("0.0", "1.25"); empty when
  // there is nothing to preview.
  std::string OffsetText() const;

  // OK: with a correction other than 0, every crank-angle channel of the selected source is
  // shifted by it (with its per-cycle pressure offsets, where its analysis holds one for every
  // cycle) and offset-corrected again, and the source is marked unsaved. True when it did so;
  // a correction outside the field's range changes nothing.
  bool Apply();

 private:
  bool Editable(const DataSource* source) const;
  // The degrees of one engine cycle of the selected source.
  double CycleDegrees() const;
  void ReleasePreview();
  // Whether the preview's copy is of the current channel and shaped like it.
  bool ReuseCopy() const;
  bool MakePreviewCopy();

  DataSource* sources_;
  DAQStructure* daq_;
  int32_t selectedIndex_ = 0;
  DataSource* selected_ = nullptr;
  std::vector<TDCChannel> channels_;
  uint32_t current_ = 0;
  float correction_ = 0.0f;
  std::unique_ptr<DataSource> preview_;
  const DataSource* previewOf_ = nullptr;  // what the copy was made of
  uint32_t previewChannel_ = 0;
};

}  // namespace kordal::dialogs
