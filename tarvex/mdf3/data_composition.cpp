#include "mdf3/data_composition.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "block_text.h"
#include "com/class_registry.h"
#include "mdf3/blocks.h"
#include "mdf3/listing_text.h"
#include "mdf3/mdf_file.h"

namespace tarvex::mdf3 {

namespace {

// The missing-value mark; every merged time has a source, so it stands only until one is found.
constexpr double kMissingValue = 1e308;

// Values of a time channel are times, equal within the tolerance of the merge.
bool SameValue(double a, double b, double tolerance) {
  return std::fabs(a - b) <= tolerance || a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

bool ReportToUserVariables(const std::u16string& text) {
  constexpr char kVariables[] = "Software\\Lumeno\\7.0\\Variables";
  com::ClassRegistry registry(com::ClassRegistry::UserPath());
  if (!registry.Load()) return false;
  registry.SetValue(kVariables, "ERRNO", "1");
  if (text.empty())
    registry.DeleteValue(kVariables, "ERRMSG");
  else
    registry.SetValue(kVariables, "ERRMSG", EncodeUtf8(text.c_str()));
  return registry.Save();
}

std::u16string BaseName(std::u16string_view short_name) {
  return std::u16string(short_name.substr(0, short_name.rfind(u'(')));
}

CDataComposition::CDataComposition(CMdf* file) : file_(file), message_flag_(file && file->MessageFlag()) {}

CDataComposition::~CDataComposition() { file_ = nullptr; }

const CChannelInfo* CDataComposition::Find(const std::u16string& name) const {
  const auto it = channels_.find(name);
  return it == channels_.end() ? nullptr : it->second.get();
}

bool CDataComposition::Fill() {
  if (!file_) return false;
  for (CDGBlock* dg = file_->FirstDataGroup(); dg; dg = dg->Next())
    for (CCGBlock* cg = dg->FirstChannelGroup(); cg; cg = cg->Next())
      if (cg->GetRecordCount() > 0 && !FillGroup(*dg, *cg)) return false;
  return true;
}

bool CDataComposition::FillGroup(CDGBlock& group, CCGBlock& channel_group) {
  CCNBlock* time = nullptr;
  for (CCNBlock* cn = channel_group.FirstChannel(); cn; cn = cn->Next()) {
    if (cn->GetChannelType() != 1) continue;
    if (time) return false;
    time = cn;
  }
  const double interval = time ? time->GetSamplingRate() : 0;
  for (CCNBlock* cn = channel_group.FirstChannel(); cn; cn = cn->Next()) {
    const bool is_time = cn->GetChannelType() == 1;
    std::unique_ptr<CChannelInfo>& info = channels_[BaseName(cn->GetShortName())];
    if (!info) info = std::make_unique<CChannelInfo>(is_time);
    // A name that is a time channel in one group and a data channel in another is left out there.
    if (info->IsTimeChannel() != is_time) continue;
    info->MutableSources().push_back(TChanInfo{group.ChainIndex(), channel_group.ChainIndex(),
                                               channel_group.GetRecordCount(), interval, cn->GetChannelType(), &group,
                                               cn, time});
  }
  return true;
}

bool CDataComposition::MergeAll() {
  bool all = true;
  for (const auto& [name, info] : channels_) all = Merge(name) && all;
  return all;
}

bool CDataComposition::Merge(const std::u16string& name) {
  const CChannelInfo* info = Find(name);
  if (!info) return false;
  busy_ = true;
  series_ = {};
  conflict_.clear();
  bool merged = true;
  try {
    std::vector<SourceSamples> sources;
    for (const TChanInfo& source : info->Sources()) sources.push_back(LoadSource(source));
    MergeSources(name, sources, info->IsTimeChannel() ? kTimeTolerance : 0.0);
  } catch (const std::exception&) {
    series_ = {};
    merged = false;
  }
  record_buffer_ = {};
  work_time_ = {};
  work_value_ = {};
  busy_ = false;
  if (!conflict_.empty()) {
    if (message_flag_)
      file_->ShowMessage(conflict_);
    else
      ReportToUserVariables(conflict_);
  }
  return merged;
}

CDataComposition::SourceSamples CDataComposition::LoadSource(const TChanInfo& source) {
  SourceSamples samples;
  samples.info = &source;
  CDataBlock* data = source.group->GetDataBlock();
  const CCGBlock* cg = source.group->FirstChannelGroup();
  // The decoder reads the data group's first channel group, the only one a sorted file has.
  if (!data || !cg || cg->ChainIndex() != source.channel_group || !source.time_channel || !file_->Stream() ||
      !data->ChannelFitsRecord(*source.channel) || !data->ChannelFitsRecord(*source.time_channel))
    return samples;
  BlockStream stream(file_->Stream(), file_->CodePage());
  const std::size_t stride = std::size_t{cg->GetRecordSize()} + source.group->GetRecordIdCount();
  const std::uint64_t link = source.group->GetDataLink();
  if (stride == 0 || link >= stream.Size()) return samples;
  // A damaged record count cannot make the series longer than the records the file holds.
  const auto total =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(cg->GetRecordCount(), (stream.Size() - link) / stride));
  const std::uint32_t chunk = std::min(kChunkRecords, total);
  samples.time.reserve(total);
  samples.value.reserve(total);
  record_buffer_.resize(chunk * stride);
  work_time_.resize(chunk);
  work_value_.resize(chunk);

  double last = -std::numeric_limits<double>::infinity();
  for (std::uint32_t first = 0; first < total; first += chunk) {
    const std::uint32_t count = std::min(chunk, total - first);
    if (!stream.Seek(link + std::uint64_t{first} * stride)) break;
    const std::size_t bytes = stream.Read(record_buffer_.data(), count * stride);
    const std::uint8_t* records = record_buffer_.data();
    const std::uint32_t times =
        data->ReadChannelValues(*source.time_channel, records, bytes, work_time_.data(), 0, count, true);
    // The time channel is decoded once, so its repaired time stamps are also its values.
    const std::uint32_t values =
        source.channel == source.time_channel
            ? times
            : data->ReadChannelValues(*source.channel, records, bytes, work_value_.data(), 0, count, true);
    const double* value = source.channel == source.time_channel ? work_time_.data() : work_value_.data();
    for (std::uint32_t k = 0; k < std::min(times, values); ++k) {
      const double t = work_time_[k];
      // A time stamp that goes back would break the order of the merged series.
      if (!(t >= last - kTimeTolerance)) continue;
      last = t;
      samples.time.push_back(t);
      samples.value.push_back(value[k]);
    }
    if (bytes < count * stride) break;
  }
  return samples;
}

void CDataComposition::MergeSources(const std::u16string& name, const std::vector<SourceSamples>& sources,
                                    double tolerance) {
  std::size_t total = 0;
  for (const SourceSamples& s : sources) total += s.time.size();
  series_.time.reserve(total);
  series_.value.reserve(total);
  std::vector<std::size_t> next(sources.size(), 0);
  for (;;) {
    // The earliest time any source has left; every source with a sample within the tolerance of
    // it contributes, the first of them gives the value.
    bool any = false;
    double now = 0;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      if (next[s] >= sources[s].time.size()) continue;
      const double t = sources[s].time[next[s]];
      if (!any || t < now) now = t;
      any = true;
    }
    if (!any) break;
    bool taken = false;
    double value = kMissingValue;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      if (next[s] >= sources[s].time.size() || !(sources[s].time[next[s]] <= now + kTimeTolerance)) continue;
      const double v = sources[s].value[next[s]++];
      if (!taken) {
        value = v;
        taken = true;
      } else if (!SameValue(v, value, tolerance)) {
        NoteConflict(name, now, v, value, *sources[s].info);
      }
    }
    series_.time.push_back(now);
    series_.value.push_back(value);
  }
}

void CDataComposition::NoteConflict(const std::u16string& name, double time, double value, double kept,
                                    const TChanInfo& source) {
  if (!conflict_.empty()) return;
  conflict_ = u"Error reading channel '" + name + u"':\n\n" +
              Format("Different data at time %g s (%g instead of %g in data group %d, channel group %d)", time, value,
                     kept, source.data_group, source.channel_group);
}

}  // namespace tarvex::mdf3
