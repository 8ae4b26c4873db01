/*
 * Walks the group and channel chains of an MDF 4 or MDF 3 file and keeps at most one group, one
 * time signal and one signal loaded. CollectGroups lists the usable MDF 4 groups, and LoadGroup
 * turns an index into blocks and, for MDF 4, a record reader. The signal loaders then pick
 * channels of that group for GetSignalDetail to describe. Order matters: loading a group drops
 * both signals and a time signal that is found drops the signal, while loading a signal keeps the
 * time signal.
 */
#include <string>

#include "block_text.h"
#include "mdf4_fields.h"
#include "tarvex_impl.h"
#include "value_decoder.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

constexpr uint32_t kLimitRangeValid = 1u << 4;
constexpr uint16_t kMdf3TimeChannel = 1;

// CountSignals leaves out exactly the channels that LoadTimeSignal4 looks for. Both must use this
// one test, or a channel could be listed twice or not at all.
bool IsMaster(const M4CNBlock& channel) {
  return channel.channel_type == kMasterChannel || channel.channel_type == kVirtualMasterChannel;
}

// Offset and factor of a linear conversion with its two parameters.
bool LinearParameters(const M4CCBlock& cc, double& offset, double& factor) {
  // The stated count and the elements really present are both tested, as either may be short. On
  // false the outputs stay untouched, which GetVirtualTimeAxis relies on. With elements 5 and 0.5,
  // a raw 10 means 5 + 0.5 * 10 = 10.
  if (cc.type != kLinearConversion || cc.value_count < 2 || cc.Elements().size() < 2) return false;
  offset = cc.Elements()[0];
  factor = cc.Elements()[1];
  return true;
}

// Digits are ASCII, so each char widens to the same UTF-16 unit: the stem "Signal" and 3 give
// "Signal3".
std::u16string Numbered(const char16_t* stem, int number) {
  const std::string digits = std::to_string(number);
  return stem + std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Takes over the block, so a chain walk holds its current block only until the next one is loaded.
// A null block gives null, which ends the walk.
std::unique_ptr<m4Block> CTarvexImpl::NextBlock(std::unique_ptr<m4Block> block, uint32_t link, uint16_t expected_id) {
  if (!block) return nullptr;
  return file4_.LoadLinkedBlock(*block, link, expected_id);
}

// Returns the number of groups, or -1 as soon as a data group proves unsorted; the groups listed
// before it then remain in the lists.
int CTarvexImpl::CollectGroups() {
  CheckFileBlocks4();
  int count = 0;
  std::unordered_set<uint64_t> visited;
  // Captures count by reference, so the text fits the moment of the loss: "the file's groups" at
  // 0, "the groups after group 2" once two are listed.
  const Lost lost_groups = [&count] {
    return count == 0 ? std::string("the file's groups") : "the groups after group " + std::to_string(count);
  };
  for (auto dg = As4<M4DGBlock>(FollowChain(file4_.GetHDBlock(), kHDFirstDG, m4id::DG, visited, lost_groups)); dg;
       dg = As4<M4DGBlock>(FollowChain(*dg, kNextLink, m4id::DG, visited, lost_groups))) {
    std::unordered_set<uint64_t> own;
    auto cg = As4<M4CGBlock>(FollowChain(*dg, kDGFirstCG, m4id::CG, own, [&dg] {
      return "the channel group of the data group at " + std::to_string(dg->GetOffset());
    }));
    if (!cg) continue;
    // A group without cycles gets no number. Data groups with 10, 0 and 5 cycles become groups 1
    // and 2, so an index into groups4_ is not a position in the file's chain.
    if (cg->cycle_count != 0) {
      ++count;
      group_names_.push_back(GroupName4(*cg, count));
      groups4_.push_back(CheckGroup4(*dg, *cg, count));
    }
    if (IsUnsorted4(*dg, *cg)) return -1;
  }
  return count;
}

// A data group is unsorted when its first channel group links to a second one that can be read. A
// link that leads nowhere is noted as damage, and the group counts as sorted by its first channel
// group.
bool CTarvexImpl::IsUnsorted4(const M4DGBlock& dg, const M4CGBlock& cg) {
  const uint64_t next = cg.GetLink(kNextLink);
  if (next == 0) return false;
  // A block that links to itself would load as a valid channel group below and make a damaged file
  // look unsorted.
  if (next == cg.GetOffset()) {
    NoteDamage("the channel groups of the data group at " + std::to_string(dg.GetOffset()) + " after its first",
               cg.GetOffset(), next, "leads back into its own chain");
    return false;
  }
  if (file4_.LoadLinkedBlock(cg, kNextLink, m4id::CG)) return true;
  NoteDamage("the channel groups of the data group at " + std::to_string(dg.GetOffset()) + " after its first",
             cg.GetOffset(), next, file4_.WhyUnreadable(next));
  return false;
}

const char16_t* CTarvexImpl::GetOpenWarning() {
  if (damage_.empty()) return nullptr;
  // Works on a copy, since damage_ must keep only the first loss; otherwise each call would append
  // the suffix again. A damage_count_ of 3 adds " (and 2 more damaged links)".
  std::string text = damage_;
  if (damage_count_ > 1) text += " (and " + std::to_string(damage_count_ - 1) + " more damaged links)";
  return SetText(DecodeUtf8(text));
}

int64_t CTarvexImpl::GetNSamples() const {
  // The cap keeps an unsigned count above INT64_MAX from turning negative in the cast.
  if (IsMdf4()) return channel_group4_ ? static_cast<int64_t>(std::min<uint64_t>(samples4_, INT64_MAX)) : 0;
  return channel_group3_ ? samples3_ : 0;
}

int CTarvexImpl::LoadGroup(int group) {
  // A bad index returns before anything is dropped, so the loaded group stays. A load that fails
  // later leaves no group loaded.
  if (group < 0 || group >= group_count_) return 0;
  DropGroup();
  return IsMdf4() ? LoadGroup4(group) : LoadGroup3(group);
}

void CTarvexImpl::DropGroup() {
  DropCaches();
  DropSignal();
  DropTimeSignal();
  // The reader's byte count is added to the running total before the reader goes. The reader must
  // in turn go before data_group4_, to which it holds a plain pointer.
  if (record_reader_) record_bytes_read_ += record_reader_->stream_bytes;
  record_reader_.reset();
  signal_offsets4_.clear();
  channel_group4_.reset();
  data_group4_.reset();
  data_group3_ = nullptr;
  channel_group3_ = nullptr;
  signal_count_ = 0;
  samples4_ = 0;
  samples3_ = 0;
  refused4_ = nullptr;
}

void CTarvexImpl::DropCaches() {
  time_cache_ = {};
  value_cache_ = {};
  reduced_time_cache_ = {};
  reduced_value_cache_ = {};
}

void CTarvexImpl::DropTimeSignal() {
  // The index equals the time flag of the value functions: 1 for the time signal, 0 for the signal
  // in DropSignal. The caches go too, because their values belong to the dropped channel.
  decoders_[1].reset();
  time_signal4_.reset();
  time_signal3_ = nullptr;
  time_cache_ = {};
  reduced_time_cache_ = {};
}

void CTarvexImpl::DropSignal() {
  decoders_[0].reset();
  signal4_.reset();
  signal3_ = nullptr;
  value_cache_ = {};
  reduced_value_cache_ = {};
}

// The data group at the offset the open found for it, so loading one group does not walk the
// chain of every group before it.
int CTarvexImpl::LoadGroup4(int group) {
  if (static_cast<size_t>(group) >= groups4_.size()) return 0;
  Group4& checked = groups4_[static_cast<size_t>(group)];
  auto dg = file4_.LoadBlock(checked.data_group);
  if (!dg || dg->GetId() != m4id::DG) return 0;
  auto cg = As4<M4CGBlock>(file4_.LoadLinkedBlock(*dg, kDGFirstCG, m4id::CG));
  if (!cg || cg->cycle_count == 0) return 0;
  data_group4_ = As4<M4DGBlock>(std::move(dg));
  channel_group4_ = std::move(cg);
  // Must be set before the count: FindChannel4 skips the refused channels through it, and counting
  // them would shift the signal indices.
  refused4_ = &checked.refused;
  signal_count_ = CountSignals(*channel_group4_);
  record_reader_ = std::make_unique<GroupRecordReader>();
  record_reader_->handle = this;
  record_reader_->data_group = data_group4_.get();
  record_reader_->group_number = group + 1;
  record_reader_->cache_limit = group_cache_limit_;
  record_reader_->slab_bytes = group_cache_slab_;
  record_reader_->arena = &cache_arena_;
  // The checked entry lives in groups4_ and outlasts the loaded group, so a later load can skip
  // this. samples4_ is read afterwards because the check can shorten the samples.
  if (!checked.inflation_checked) CheckInflation4(*data_group4_, *channel_group4_, group + 1, checked);
  samples4_ = checked.samples;
  return 1;
}

int CTarvexImpl::LoadGroup3(int group) {
  int position = 0;
  for (mdf3::CDGBlock* dg = mdf3_.FirstDataGroup(); dg; dg = dg->Next()) {
    for (mdf3::CCGBlock* cg = dg->FirstChannelGroup(); cg; cg = cg->Next()) {
      if (!UsableMdf3Group(*dg, *cg)) continue;
      // Only usable groups advance the position, across all data groups. If the second of three is
      // unusable, index 1 means the third.
      if (position++ != group) continue;
      data_group3_ = dg;
      channel_group3_ = cg;
      samples3_ = StoredRecords3();
      for (const mdf3::CCNBlock* cn = cg->FirstChannel(); cn; cn = cn->Next())
        if (cn->GetChannelType() != kMdf3TimeChannel && ListedMdf3Channel(*cn)) ++signal_count_;
      return 1;
    }
  }
  return 0;
}

// The visitor returns true to stop, and the caller then owns that channel. A visitor that never
// does so sees the whole chain. The set of offsets ends a chain that loops back.
template <class Visit>
std::unique_ptr<M4CNBlock> CTarvexImpl::FindChannel4(const M4CGBlock& channel_group, Visit visit) {
  std::unordered_set<uint64_t> visited;
  for (auto cn = As4<M4CNBlock>(file4_.LoadLinkedBlock(channel_group, kCGFirstCN, m4id::CN));
       cn && visited.insert(cn->GetOffset()).second;
       cn = As4<M4CNBlock>(NextBlock(std::move(cn), kNextLink, m4id::CN))) {
    if (refused4_ && refused4_->count(cn->GetOffset()) != 0) continue;
    if (visit(*cn)) return cn;
  }
  return nullptr;
}

// Also notes where each signal's block lies, so that loading one reads that block only.
int CTarvexImpl::CountSignals(const M4CGBlock& channel_group) {
  signal_offsets4_.clear();
  FindChannel4(channel_group, [this](const M4CNBlock& cn) {
    if (!IsMaster(cn)) signal_offsets4_.push_back(cn.GetOffset());
    return false;
  });
  return static_cast<int>(signal_offsets4_.size());
}

const char16_t* CTarvexImpl::LoadTimeSignal() {
  const bool found = IsMdf4() ? LoadTimeSignal4() : LoadTimeSignal3();
  if (!found) return nullptr;
  // Runs only after a time signal was found, so a failed search leaves the current signal loaded.
  DropSignal();
  return Text();
}

bool CTarvexImpl::LoadTimeSignal4() {
  if (!channel_group4_) return false;
  DropTimeSignal();
  time_signal4_ = FindChannel4(*channel_group4_, [](const M4CNBlock& cn) { return IsMaster(cn); });
  if (!time_signal4_) return false;
  const std::u16string name = BlockText(file4_.LoadLinkedBlock(*time_signal4_, kCNName, m4id::TX).get());
  SetText(name.empty() ? u"Time" : name);
  return true;
}

bool CTarvexImpl::LoadTimeSignal3() {
  if (!channel_group3_) return false;
  DropTimeSignal();
  for (mdf3::CCNBlock* cn = channel_group3_->FirstChannel(); cn; cn = cn->Next()) {
    if (cn->GetChannelType() != kMdf3TimeChannel || !ListedMdf3Channel(*cn)) continue;
    // A channel whose bytes lie outside its record is refused.
    if (!data_group3_->GetDataBlock() || !data_group3_->GetDataBlock()->ChannelFitsRecord(*cn)) return false;
    time_signal3_ = cn;
    const std::u16string name = cn->GetShortName();
    SetText(name.empty() ? u"Time" : name);
    return true;
  }
  return false;
}

const char16_t* CTarvexImpl::LoadSignal(int signal) {
  const bool found = IsMdf4() ? LoadSignal4(signal) : LoadSignal3(signal);
  return found ? Text() : nullptr;
}

bool CTarvexImpl::LoadSignal4(int signal) {
  if (!channel_group4_) return false;
  // Dropping comes before the index checks, so a bad index leaves no signal loaded, in LoadSignal3
  // as well.
  DropSignal();
  if (signal < 0) return false;
  if (static_cast<size_t>(signal) >= signal_offsets4_.size()) return false;
  auto block = file4_.LoadBlock(signal_offsets4_[static_cast<size_t>(signal)]);
  if (!block || block->GetId() != m4id::CN) return false;
  signal4_ = As4<M4CNBlock>(std::move(block));
  const std::u16string name = BlockText(file4_.LoadLinkedBlock(*signal4_, kCNName, m4id::TX).get());
  SetText(name.empty() ? Numbered(u"Signal", signal) : name);
  return true;
}

bool CTarvexImpl::LoadSignal3(int signal) {
  if (!channel_group3_) return false;
  DropSignal();
  if (signal < 0) return false;
  int position = 0;
  for (mdf3::CCNBlock* cn = channel_group3_->FirstChannel(); cn; cn = cn->Next()) {
    // The order of the tests matters: position++ runs only for listed channels that are not time
    // channels, the same ones LoadGroup3 counts.
    if (cn->GetChannelType() == kMdf3TimeChannel || !ListedMdf3Channel(*cn) || position++ != signal) continue;
    if (!data_group3_->GetDataBlock() || !data_group3_->GetDataBlock()->ChannelFitsRecord(*cn)) return false;
    signal3_ = cn;
    const std::u16string name = cn->GetShortName();
    SetText(name.empty() ? Numbered(u"Signal", signal) : name);
    return true;
  }
  return false;
}

int CTarvexImpl::GetSignalDetail(int* data_type, int* first_bit, int* bit_count, double* factor, double* offset,
                                 double* raw_minimum, double* raw_maximum, int* no_values, int* invalidation_bit) {
  // Each failure returns before the first write. On success the first bit counts from the record's
  // start: byte offset 2 and bit offset 4 give 20.
  if (!data_type || !first_bit || !bit_count || !factor || !offset || !raw_minimum || !raw_maximum || !no_values ||
      !invalidation_bit)
    return 0;
  const M4CNBlock* cn = signal4_ ? signal4_.get() : time_signal4_.get();
  if (!IsMdf4() || !cn) return 0;
  *data_type = cn->data_type;
  *first_bit = static_cast<int>(cn->bit_offset + 8ULL * cn->byte_offset);
  *bit_count = static_cast<int>(cn->bit_count);
  const bool invalidation = cn->flags & kInvalidationBitValid;
  *no_values = invalidation ? 1 : 0;
  *invalidation_bit = invalidation ? static_cast<int>(cn->invalidation_bit_pos) : -1;
  bool from_limits = false;
  // The value range is already raw, while the limits are physical. Without either flag the
  // caller's minimum and maximum are left as they were.
  if (cn->flags & kValueRangeValid) {
    *raw_minimum = cn->value_range_min;
    *raw_maximum = cn->value_range_max;
  } else if (cn->flags & kLimitRangeValid) {
    *raw_minimum = cn->limit_min;
    *raw_maximum = cn->limit_max;
    from_limits = true;
  }
  SignalScale4(*cn, *factor, *offset);
  // Turns physical limits back into raw ones: limits 0 and 100 with offset -40 and factor 0.5 give
  // 80 and 280.
  if (from_limits && *factor != kNoValue) {
    *raw_minimum = (*raw_minimum - *offset) / *factor;
    *raw_maximum = (*raw_maximum - *offset) / *factor;
  }
  return 1;
}

// Factor and offset tell the physical value only of a linear conversion; for no conversion,
// an identity and texts only (the raw codes are given) they are 1 and 0, for every other
// conversion the missing value.
void CTarvexImpl::SignalScale4(const M4CNBlock& cn, double& factor, double& offset) {
  const ChannelConversion conversion(file4_, cn);
  factor = 1;
  offset = 0;
  if (conversion.Identity() || conversion.Linear(factor, offset)) return;
  factor = offset = kNoValue;
}

void CTarvexImpl::GetVirtualTimeAxis(const M4CNBlock& time_channel, VirtualTimeAxis& axis) {
  const bool value_range = time_channel.flags & kValueRangeValid;
  if (value_range) {
    axis.minimum = time_channel.value_range_min;
    axis.maximum = time_channel.value_range_max;
  }
  auto cc = As4<M4CCBlock>(file4_.LoadLinkedBlock(time_channel, kCNConversion, m4id::CC));
  if (!cc) return;
  // The result is ignored on purpose: for a conversion that is not linear the axis keeps the
  // offset and factor it came with.
  LinearParameters(*cc, axis.offset, axis.factor);
  if (value_range) return;
  if (cc->flags & kPhysicalRangeValid) {
    axis.minimum = cc->physical_range_min;
    axis.maximum = cc->physical_range_max;
  } else if (channel_group4_) {
    // One raster step after the last sample.
    axis.minimum = axis.offset;
    // With 100 samples, factor 0.1 and offset 5 the axis runs from 5 to 15, though the last sample
    // lies at 14.9.
    axis.maximum = static_cast<double>(samples4_) * axis.factor + axis.offset;
  } else {
    axis.minimum = axis.maximum = 0;
  }
}

}  // namespace tarvex
