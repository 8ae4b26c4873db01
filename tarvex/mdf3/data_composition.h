#pragma once
// The composition of VELBRANT files, which spread one signal over several data groups (one per
// sampling rate): the channels of one base name from every data group joined into one
// time-ordered series.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex::mdf3 {

class CCGBlock;
class CCNBlock;
class CDGBlock;
class CMdf;

// One source of a composed channel: a channel of one channel group.
struct TChanInfo {
  int data_group = 0;     // chain index, from 1
  int channel_group = 0;  // chain index, from 1
  std::uint32_t record_count = 0;
  double sampling_interval = 0;  // the sampling rate of the group's time channel, in seconds
  std::uint16_t channel_type = 0;
  CDGBlock* group = nullptr;         // not owned
  CCNBlock* channel = nullptr;       // not owned
  CCNBlock* time_channel = nullptr;  // not owned; null when the group has none
};

class CChannelInfo {
 public:
  explicit CChannelInfo(bool is_time) : is_time_(is_time) {}
  virtual ~CChannelInfo() = default;

  bool IsTimeChannel() const { return is_time_; }
  const std::vector<TChanInfo>& Sources() const { return sources_; }
  std::vector<TChanInfo>& MutableSources() { return sources_; }

 private:
  bool is_time_;
  std::vector<TChanInfo> sources_;
};

// The merged series of one base name.
struct ComposedSeries {
  std::vector<double> time;
  std::vector<double> value;
};

class CDataComposition {
 public:
  static constexpr double kTimeTolerance = 1e-6;
  static constexpr std::uint32_t kChunkRecords = 4096;

  explicit CDataComposition(CMdf* file);
  virtual ~CDataComposition();
  CDataComposition(const CDataComposition&) = delete;
  CDataComposition& operator=(const CDataComposition&) = delete;

  // Collects the channels of every channel group with records by base name; false when a
  // channel group holds two time channels.
  bool Fill();
  // Merges the sources of one base name into Series(); conflicting samples are reported once
  // per merge (a message while the file's message flag is on, else ReportToUserVariables)
  // and do not stop it. False for an unknown name or when memory runs out.
  bool Merge(const std::u16string& name);
  // Merges every base name in turn (Series() then holds the last one); false when one failed.
  bool MergeAll();

  const std::map<std::u16string, std::unique_ptr<CChannelInfo>>& Channels() const { return channels_; }
  const CChannelInfo* Find(const std::u16string& name) const;
  const ComposedSeries& Series() const { return series_; }
  // The report of the last merge's first conflict; empty when it had none.
  const std::u16string& LastConflict() const { return conflict_; }
  bool IsBusy() const { return busy_; }

 private:
  struct SourceSamples {
    std::vector<double> time, value;
    const TChanInfo* info = nullptr;
  };

  bool FillGroup(CDGBlock& group, CCGBlock& channel_group);
  SourceSamples LoadSource(const TChanInfo& source);
  // tolerance: how far two values may lie apart and still be the same.
  void MergeSources(const std::u16string& name, const std::vector<SourceSamples>& sources, double tolerance);
  void NoteConflict(const std::u16string& name, double time, double value, double kept, const TChanInfo& source);

  std::map<std::u16string, std::unique_ptr<CChannelInfo>> channels_;
  ComposedSeries series_;
  CMdf* file_;
  bool busy_ = false;
  std::vector<std::uint8_t> record_buffer_;
  std::vector<double> work_time_, work_value_;
  bool message_flag_;
  std::u16string conflict_;
};

// Where a report goes when no message may be shown: the current user's registry
// (ClassRegistry::UserPath()), key Software\Lumeno\7.0\Variables, value "ERRNO" "1" and
// "ERRMSG" the text; an empty text deletes "ERRMSG". False when the registry could not be
// read or written (a malformed file is left as it is).
bool ReportToUserVariables(const std::u16string& text);

// A channel's short name cut before its last "(".
std::u16string BaseName(std::u16string_view short_name);

}  // namespace tarvex::mdf3
