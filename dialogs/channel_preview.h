#pragma once
// The Edit Channel dialog's preview without a window: a private data source holding a copy of
// the edited channel (channel 0, which the grid's settings are applied to), an untouched twin
// "<name> Original" (channel 1) and, for a reference-channel offset correction, the reference
// channel. Each refresh restores channel 0's samples from the twin before it applies the offset
// correction and the filter, so a setting is never applied twice.
//
// The source is never entered in the main window's list; the preview owns it and the copy and
// frees both when it is rebuilt or destroyed. GUI thread; the diagram that draws the copy is
// kept from reading it while a refresh rewrites it by its caller (the plot mutex).
#include <cstdint>
#include <memory>

#include "diagram/data_source.h"

struct ChannelData;
struct FileData;

namespace kordal::dialogs {

// A dialog's private data source for a preview copy: named `name` (file and display name), the
// format and output flags of a loaded data file, no id, no data file yet. Never in the main
// window's list.
std::unique_ptr<DataSource> MakePreviewSource(const char* name);
// Frees the source's data file and the source itself; nothing for none.
void ReleasePreviewSource(std::unique_ptr<DataSource>* source);

// The engine speed a filter falls back on without a DAQStructure, or without a positive speed.
inline constexpr float kPreviewDefaultSpeed = 1000.0f;

class ChannelPreview {
 public:
  ChannelPreview() = default;
  ~ChannelPreview();
  ChannelPreview(const ChannelPreview&) = delete;
  ChannelPreview& operator=(const ChannelPreview&) = delete;

  // Releases any earlier copy and copies `channel` of `file` (from cycle 0, with its twin).
  // False, with no copy, when the channel has no data, is not one of the file's or the file
  // has no cycle; the source is made in any case.
  bool Build(const FileData* file, const ChannelData* channel);
  // The private source ("Edit Channel"); null before Build.
  DataSource* Source() { return source_.get(); }
  bool HasCopy() const { return source_ && source_->file; }
  // Channel 0 of the copy, to which the grid's settings go; null without a copy.
  ChannelData* Working();
  // The copy's cycle count for a crank-angle or frequency channel, else -1.
  int32_t CycleCount() const { return cycleCount_; }
  // Channel 0's samples again from the twin, then its offset correction and filter (the
  // filter with `default_speed` rpm for cycles without a measured speed). Nothing without a copy.
  void Process(float default_speed);

 private:
  void Release();
  void RestoreWorkingSamples();

  std::unique_ptr<DataSource> source_;
  int32_t cycleCount_ = -1;
};

}  // namespace kordal::dialogs
