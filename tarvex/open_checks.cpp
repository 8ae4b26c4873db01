// What the open of an MDF 4 file checks of each group it counts: every link that the reading
// functions follow later (names, conversions, units, comments, sources, sample reductions,
// the records' data chain) must lead to a block of its kind inside the file, chains must not
// loop, and the records the data holds bound the group's samples; the reduced records, small
// beside them, are inflated here, the records at a group's first load. What cannot be read is
// noted for TvxGetOpenWarning; a channel whose bits lie outside its record, or whose
// conversion is lost or can't be computed, is left out of the group.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "block_text.h"
#include "channel_conversion.h"
#include "mdf4_fields.h"
#include "tarvex_impl.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

using Kinds = std::initializer_list<uint16_t>;
const Kinds kText = {m4id::TX};
const Kinds kTextOrXml = {m4id::TX, m4id::MD};
const Kinds kXml = {m4id::MD};
const Kinds kSource = {m4id::SI};
const Kinds kComposition = {m4id::CA, m4id::CN};
// Signal data, a VLSD channel group, a maximum-length channel or a synchronisation attachment.
const Kinds kChannelData = {m4id::SD, m4id::DL, m4id::HL, m4id::DZ, m4id::LD, m4id::CG, m4id::CN, m4id::AT};

// Integers of up to 64 bits and floats of 16, 32 or 64 bits; the types not decoded as numbers
// and a channel without bits give no values, which the value functions tell as missing.
bool NumberBitCount(const M4CNBlock& cn) {
  if (cn.data_type > kLastDecodedType || cn.bit_count == 0) return true;
  if (cn.data_type >= 4) return cn.bit_count == 16 || cn.bit_count == 32 || cn.bit_count == 64;
  return cn.bit_count <= 64;
}

bool IsMaster(const M4CNBlock& channel) {
  return channel.channel_type == kMasterChannel || channel.channel_type == kVirtualMasterChannel;
}

// At most 60 bytes of the text, cut before a character rather than inside one.
std::string Quoted(const std::u16string& text) {
  const std::string utf8 = EncodeUtf8(text.c_str());
  size_t kept = std::min<size_t>(utf8.size(), 60);
  while (kept < utf8.size() && (static_cast<uint8_t>(utf8[kept]) & 0xC0) == 0x80) --kept;
  return "\"" + utf8.substr(0, kept) + (kept < utf8.size() ? "..." : "") + "\"";
}

}  // namespace

uint64_t GroupRecordSize(const M4DGBlock& dg, const M4CGBlock& cg) {
  uint64_t size = uint64_t{dg.record_id_size} + cg.data_bytes;
  if (!(cg.flags & kVariableLengthGroup)) size += cg.invalidation_bytes;
  return size;
}

void CTarvexImpl::NoteDamage(const std::string& lost, uint64_t from, uint64_t target, const char* why) {
  const std::string where =
      target == 0 ? "the block at " + std::to_string(from) + " "
                  : "the link of the block at " + std::to_string(from) + " to " + std::to_string(target) + " ";
  NoteDamage("damaged file: " + lost + " could not be read: " + where + why);
}

void CTarvexImpl::NoteDamage(const std::string& text) {
  if (damage_count_++ == 0) damage_ = text;
}

// Chains are followed through each offset once, so a damaged file with a link back into its
// own chain ends the walk instead of looping.
std::unique_ptr<m4Block> CTarvexImpl::FollowChain(const m4Block& from, uint32_t link, uint16_t expected_id,
                                                  std::unordered_set<uint64_t>& visited, const Lost& lost) {
  const uint64_t target = from.GetLink(link);
  if (target == 0) return nullptr;
  if (visited.count(target) != 0) {
    NoteDamage(lost(), from.GetOffset(), target, "leads back into its own chain");
    return nullptr;
  }
  std::unique_ptr<m4Block> block = file4_.LoadLinkedBlock(from, link, expected_id);
  if (!block) {
    NoteDamage(lost(), from.GetOffset(), target, file4_.WhyUnreadable(target));
    return nullptr;
  }
  visited.insert(target);
  return block;
}

bool CTarvexImpl::CheckLink(const m4Block& block, uint32_t index, std::initializer_list<uint16_t> kinds,
                            const Lost& lost) {
  return CheckTarget(block.GetOffset(), block.GetLink(index), kinds, lost);
}

// Only the header of the linked block is read.
bool CTarvexImpl::CheckTarget(uint64_t from, uint64_t target, std::initializer_list<uint16_t> kinds, const Lost& lost) {
  if (target == 0) return true;
  m4BlockHeader header;
  if (file4_.ReadBlockHeader(target, header) && BlockFitsFile(header, target, file4_.GetSize())) {
    for (uint16_t kind : kinds)
      if (header.id == kind) return true;
  }
  NoteDamage(lost(), from, target, file4_.WhyUnreadable(target));
  return false;
}

void CTarvexImpl::CheckFileBlocks4() {
  M4HDBlock& hd = file4_.GetHDBlock();
  CheckLink(hd, kHDComment, kTextOrXml, [] { return std::string("the file's comment"); });
  std::unordered_set<uint64_t> visited;
  int entries = 0;
  const Lost lost = [&entries] {
    return entries == 0 ? std::string("the file's history")
                        : "the file's history after its first " + std::to_string(entries);
  };
  for (auto fh = FollowChain(hd, kHDFirstFH, m4id::FH, visited, lost); fh;
       fh = FollowChain(*fh, kNextLink, m4id::FH, visited, lost)) {
    ++entries;
    CheckLink(*fh, kFHComment, kXml,
              [entries] { return "entry " + std::to_string(entries) + " of the file's history"; });
  }
}

std::u16string CTarvexImpl::GroupName4(const M4CGBlock& cg, int group) {
  const std::string digits = std::to_string(group);
  const std::u16string fallback = u"Group" + std::u16string(digits.begin(), digits.end());
  const bool readable = CheckLink(cg, kCGAcquisitionName, kText, [&] {
    return "the name of group " + std::to_string(group) + ", shown as " + EncodeUtf8(fallback.c_str()) + ",";
  });
  std::u16string name = readable ? BlockText(file4_.LoadLinkedBlock(cg, kCGAcquisitionName, m4id::TX).get()) : u"";
  return name.empty() ? fallback : name;
}

CTarvexImpl::Group4 CTarvexImpl::CheckGroup4(const M4DGBlock& dg, const M4CGBlock& cg, int group) {
  const std::string name = "group " + std::to_string(group);
  Group4 checked;
  checked.data_group = dg.GetOffset();
  CheckChannels4(cg, group, checked);
  CheckLink(dg, kDGComment, kTextOrXml, [&] { return "the comment of " + name; });
  CheckLink(cg, kCGComment, kTextOrXml, [&] { return "the comment of " + name; });
  CheckSource4(cg, kCGSource, [&] { return "the source of " + name; });
  CheckSampleReductions4(cg, name);
  checked.samples = CheckRecords4(dg, cg, name);
  return checked;
}

void CTarvexImpl::CheckSource4(const m4Block& owner, uint32_t link, const Lost& lost) {
  if (!CheckLink(owner, link, kSource, lost)) return;
  auto si = file4_.LoadLinkedBlock(owner, link, m4id::SI);
  if (!si) return;
  CheckLink(*si, 0, kText, [&] { return "the name of " + lost(); });
  CheckLink(*si, 1, kText, [&] { return "the path of " + lost(); });
  CheckLink(*si, 2, kTextOrXml, [&] { return "the comment of " + lost(); });
}

void CTarvexImpl::CheckChannels4(const M4CGBlock& cg, int group, Group4& checked) {
  std::unordered_set<uint64_t> visited;
  int channels = 0, signals = 0;
  const Lost lost = [&] {
    const std::string chain = "the channels of group " + std::to_string(group);
    return channels == 0 ? chain : chain + " after its first " + std::to_string(channels);
  };
  for (auto cn = As4<M4CNBlock>(FollowChain(cg, kCGFirstCN, m4id::CN, visited, lost)); cn;
       cn = As4<M4CNBlock>(FollowChain(*cn, kNextLink, m4id::CN, visited, lost))) {
    ++channels;
    if (!CheckLayout4(cg, *cn, group, channels) || !CheckConversion4(*cn, group, channels)) {
      checked.refused.insert(cn->GetOffset());
      continue;
    }
    CheckChannelLinks4(*cn, group, IsMaster(*cn) ? -1 : signals);
    if (!IsMaster(*cn)) ++signals;
  }
}

// The channel's name as the reader gives it, for a report.
std::string CTarvexImpl::ChannelLabel4(const M4CNBlock& cn, int group, int position) {
  const std::u16string name = BlockText(file4_.LoadLinkedBlock(cn, kCNName, m4id::TX).get());
  return (name.empty() ? "channel " + std::to_string(position) : "channel " + Quoted(name)) + " of group " +
         std::to_string(group);
}

// A conversion that can't be read, holds fewer parameters than its type needs or can't be
// computed (a type the reader does not compute, a formula it can't parse, linked conversions
// of those or in a loop) would give raw values as physical ones: the channel is refused
// instead.
bool CTarvexImpl::CheckConversion4(const M4CNBlock& cn, int group, int position) {
  const uint64_t target = cn.GetLink(kCNConversion);
  if (target == 0) return true;
  auto lost = [&] { return "the conversion of " + ChannelLabel4(cn, group, position) + ", which is left out,"; };
  m4BlockHeader header;
  m4CCRecord record{};
  const bool found = file4_.ReadBlockHeader(target, header) && header.id == m4id::CC &&
                     BlockFitsFile(header, target, file4_.GetSize());
  const uint64_t fixed = sizeof header + 8 * header.link_count;
  if (!found || header.length < fixed + sizeof record || !file4_.Read(target + fixed, sizeof record, &record)) {
    NoteDamage(lost(), cn.GetOffset(), target,
               found ? "names a conversion block too short for its record" : file4_.WhyUnreadable(target));
    return false;
  }
  const ChannelConversion conversion(file4_, cn);
  if (const std::string* why = conversion.WhyNotComputed()) {
    NoteDamage(lost() + " could not be computed: " + *why);
    return false;
  }
  uint64_t unit = 0;
  if (header.link_count > kCCUnit && file4_.Read(target + sizeof header + 8 * kCCUnit, sizeof unit, &unit))
    CheckTarget(target, unit, kTextOrXml, [&] { return "the unit of " + ChannelLabel4(cn, group, position); });
  return true;
}

// A channel whose bits, or invalidation bit, lie beyond its group's record would give every
// value as missing, one whose bit count no number of its type has would give wrong values,
// and one whose block is cut too short for its fields would be read wrong: it is refused.
// Virtual channels hold no bits; records of variable length are not checked by their size.
bool CTarvexImpl::CheckLayout4(const M4CGBlock& cg, const M4CNBlock& cn, int group, int position) {
  const bool is_virtual = cn.channel_type == kVirtualMasterChannel || cn.channel_type == kVirtualDataChannel;
  std::string why;
  const m4BlockHeader& header = cn.GetHeader();
  if (header.length < sizeof header + 8 * header.link_count + sizeof(m4CNRecord)) {
    why = "its block at " + std::to_string(cn.GetOffset()) + " is too short for its fields";
  } else if (!is_virtual && !(cg.flags & kVariableLengthGroup)) {
    const uint64_t first = 8 * uint64_t{cn.byte_offset} + cn.bit_offset, end = first + cn.bit_count;
    if (end > 8 * uint64_t{cg.data_bytes})
      why = "its bits " + std::to_string(first) + " to " + std::to_string(end - 1) + " reach past the " +
            std::to_string(cg.data_bytes) + " data bytes of a record";
    else if (!NumberBitCount(cn))
      why = "its bit count " + std::to_string(cn.bit_count) + " is none that a number of its data type has";
    else if ((cn.flags & kInvalidationBitValid) && cn.invalidation_bit_pos >= 8 * uint64_t{cg.invalidation_bytes})
      why = "its invalidation bit " + std::to_string(cn.invalidation_bit_pos) + " lies past the " +
            std::to_string(cg.invalidation_bytes) + " invalidation bytes of a record";
  }
  if (why.empty()) return true;
  NoteDamage("damaged file: " + ChannelLabel4(cn, group, position) + ", which is left out, could not be read: " + why);
  return false;
}

void CTarvexImpl::CheckChannelLinks4(const M4CNBlock& cn, int group, int signal) {
  auto who = [&] {
    return signal < 0 ? "the time channel of group " + std::to_string(group)
                      : "signal " + std::to_string(signal) + " of group " + std::to_string(group);
  };
  CheckLink(cn, kCNName, kText, [&] {
    const std::string shown = signal < 0 ? "Time" : "Signal" + std::to_string(signal);
    return "the name of " + who() + ", shown as " + shown + ",";
  });
  CheckLink(cn, kCNUnit, kTextOrXml, [&] { return "the unit of " + who(); });
  CheckLink(cn, kCNComment, kTextOrXml, [&] { return "the comment of " + who(); });
  CheckLink(cn, kCNComposition, kComposition, [&] { return "the composition of " + who(); });
  CheckLink(cn, kCNData, kChannelData, [&] { return "the data of " + who(); });
  CheckSource4(cn, kCNSource, [&] { return "the source of " + who(); });
}

void CTarvexImpl::CheckSampleReductions4(const M4CGBlock& cg, const std::string& group) {
  std::unordered_set<uint64_t> visited;
  int reductions = 0;
  const Lost lost = [&] {
    const std::string chain = "the sample reductions of " + group;
    return reductions == 0 ? chain : chain + " after its first " + std::to_string(reductions);
  };
  for (auto sr = FollowChain(cg, kCGFirstSR, m4id::SR, visited, lost); sr;
       sr = FollowChain(*sr, kNextLink, m4id::SR, visited, lost)) {
    ++reductions;
    m4DataStream stream(&file4_, sr->GetLink(kSRData), 0);
    m4ChainDamage inflation;
    reduced_data_length_[sr->GetOffset()] =
        stream.IsOk() ? stream.InflatedLength(stream.CheckedLength(), inflation) : 0;
    if (const m4ChainDamage& damage = stream.Damage() ? stream.Damage() : inflation)
      NoteDamage("the records of sample reduction " + std::to_string(reductions) + " of " + group,
                 damage.from ? damage.from : sr->GetOffset(), damage.target, damage.why);
  }
}

namespace {

std::string RecordsLost(const std::string& group, uint64_t present, uint64_t stated) {
  return "the records of " + group + " after its first " + std::to_string(std::min(present, stated)) + " of " +
         std::to_string(stated);
}

}  // namespace

// The records present: those of whole records the data chain holds up to any damage.
uint64_t CTarvexImpl::CheckRecords4(const M4DGBlock& dg, const M4CGBlock& cg, const std::string& group) {
  const uint64_t size = GroupRecordSize(dg, cg);
  const uint64_t stated = cg.cycle_count;
  m4DataStream stream(&file4_, dg.GetLink(kDGData), 0);
  const uint64_t length = stream.IsOk() ? stream.CheckedLength() : 0;
  // Records of variable length, or of none, are not counted by their size.
  const bool counted = size != 0 && !(cg.flags & kVariableLengthGroup);
  const uint64_t present = counted ? length / size : stated;
  if (const m4ChainDamage& damage = stream.Damage()) {
    const std::string lost = present < stated
                                 ? RecordsLost(group, present, stated)
                                 : "the data of " + group + " behind its " + std::to_string(stated) + " records";
    NoteDamage(lost, damage.from ? damage.from : dg.GetOffset(), damage.target, damage.why);
  } else if (present < stated) {
    NoteDamage("damaged file: " + group + " states " + std::to_string(stated) + " records, its data holds " +
               std::to_string(present) + ": the others could not be read");
  }
  return std::min(present, stated);
}

// The open reads the headers of the data blocks only: the first load of a group inflates
// each DZ block of its records once, so that a damaged one bounds the samples and is named
// rather than end the data in silence. Records that fit the group cache are inflated into
// it, for the value functions to read; the blocks are inflated on their own only for a
// larger group, or to find why the cache stopped short.
void CTarvexImpl::CheckInflation4(const M4DGBlock& dg, const M4CGBlock& cg, int group, Group4& checked) {
  checked.inflation_checked = true;
  const uint64_t size = GroupRecordSize(dg, cg);
  if (size == 0 || (cg.flags & kVariableLengthGroup)) return;
  m4DataStream stream(&file4_, dg.GetLink(kDGData), 0);
  if (!stream.IsOk()) return;
  const uint64_t records_length = std::min(stream.CheckedLength(), checked.samples * size);
  const auto& entries = stream.GetEntries();
  if (std::none_of(entries.begin(), entries.end(), [](const m4BlkListEntry& e) { return e.block_id == m4id::DZ; }))
    return;
  if (records_length <= record_reader_->cache_limit && KeepRecords4(cg, checked.samples) == checked.samples) return;
  m4ChainDamage damage;
  const uint64_t present = stream.InflatedLength(records_length, damage) / size;
  if (!damage) return;
  NoteDamage(RecordsLost("group " + std::to_string(group), present, cg.cycle_count),
             damage.from ? damage.from : dg.GetOffset(), damage.target, damage.why);
  checked.samples = std::min(checked.samples, present);
}

// Reads the first count records of the loaded group into its cache; how many could be read.
uint64_t CTarvexImpl::KeepRecords4(const M4CGBlock& cg, uint64_t count) {
  uint64_t first = 0;
  bool made = false;
  GroupRecordReader::RecordView view;
  while (first < count) {
    const uint64_t read = record_reader_->RecordsAt(cg, first, count - first, view, made);
    if (read == 0) break;
    first += read;
  }
  return first;
}

}  // namespace tarvex
