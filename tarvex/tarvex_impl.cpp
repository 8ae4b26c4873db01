/*
 * Opens a measurement file of either format and prepares the object for loading its groups.
 * OpenMDF4 checks the path, drops all that belonged to the previous file, detects the format and
 * passes on to OpenMdf4File or OpenMdf3File, which take the start time and count the groups. For
 * MDF 3 each group is then loaded once, to compare its stated records with those present and to
 * mark channels that don't fit. What can't be read is noted as damage along the way. The cache
 * limits and the choice of decoding are settings of the object and outlive a change of file.
 */
#include "tarvex_impl.h"
#include "value_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "block_text.h"

namespace tarvex {

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr uint8_t kLocalTimeFlag = 0x01;

// Seconds since 1970 of a local date and time of this machine; false for no valid date.
bool LocalTimeToSeconds(int year, int month, int day, int hour, int minute, int second, int64_t& seconds) {
  // mktime accepts values out of range and carries them over, so they are refused beforehand.
  // Second 60 is let through for a leap second.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60)
    return false;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // A negative value leaves it to mktime to find out whether daylight saving time was in force on
  // that date.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // A day beyond the month's end is moved into the next month by mktime: refuse it.
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return false;
  seconds = static_cast<int64_t>(t);
  return true;
}

// The header's date and time texts are plain ASCII digits and separators.
std::string Narrow(const std::u16string& text) {
  std::string out;
  // A character outside ASCII becomes a question mark, so that cutting it to 8 bits can't turn it
  // into a digit.
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Megabytes from TARVEX_GROUP_CACHE_MB; the default when it is unset or not a number.
uint64_t GroupCacheLimitFromEnvironment() {
  const char* text = std::getenv("TARVEX_GROUP_CACHE_MB");
  if (!text || !*text) return CTarvexImpl::kDefaultGroupCacheLimit;
  char* end = nullptr;
  errno = 0;
  const unsigned long long megabytes = std::strtoull(text, &end, 10);
  // strtoull accepts a minus sign and wraps the number round, hence the test of the first
  // character. Trailing text, as in "64MB", and a number too large for the type give the default
  // as well.
  if (errno != 0 || *end != '\0' || text[0] == '-') return CTarvexImpl::kDefaultGroupCacheLimit;
  // From 2^44 megabytes on, the shift would lose bits, so the limit becomes the largest value
  // instead. A setting of 64 gives 67108864 bytes.
  return megabytes >= (uint64_t{1} << 44) ? UINT64_MAX : uint64_t{megabytes} << 20;
}

}  // namespace

CTarvexImpl::CTarvexImpl() : group_cache_limit_(GroupCacheLimitFromEnvironment()) {}

void CTarvexImpl::SetGroupCacheLimit(uint64_t bytes, uint64_t slab_bytes) {
  group_cache_limit_ = bytes;
  // A slab size of 0 is raised to 1.
  group_cache_slab_ = std::max<uint64_t>(slab_bytes, 1);
  // A reader already at work is emptied before it gets the new limits, so nothing cached under the
  // old ones remains.
  if (record_reader_) {
    record_reader_->DropCache();
    record_reader_->cache_limit = group_cache_limit_;
    record_reader_->slab_bytes = group_cache_slab_;
  }
}

void CTarvexImpl::SetGeneralDecoding(bool general) {
  general_decoding_ = general;
  // Both decoders are dropped so that none made under the earlier setting stays in use.
  decoders_[0].reset();
  decoders_[1].reset();
}

uint64_t CTarvexImpl::RecordBytesRead() const {
  // Adds the count of the current reader, if there is one, to the total kept in the object.
  return record_bytes_read_ + (record_reader_ ? record_reader_->stream_bytes : 0);
}

CTarvexImpl::~CTarvexImpl() {
  DropGroup();
  file4_.Close();
  mdf3_.CloseFile();
}

// The result points into the object's one text buffer and holds until the next call that uses it;
// a caller that needs it longer must copy it.
const char16_t* CTarvexImpl::SetText(const std::u16string& text) {
  const size_t n = WholeCharacters(text, kTextCapacity - 1);
  std::copy_n(text.data(), n, text_);
  text_[n] = 0;
  return text_;
}

int CTarvexImpl::OpenMDF4(const char16_t* path) {
  if (!path) return 0;
  const std::u16string text(path);
  // A path that fills the whole of path_ would leave no room for its closing zero.
  if (text.empty() || text.size() >= kPathCapacity) return 0;
  std::filesystem::path file_path;
  try {
    file_path = std::filesystem::path(text);
  } catch (const std::exception&) {  // not valid UTF-16
    return 0;
  }
  std::error_code error;
  // The overload with an error code doesn't throw; a path that can't be examined counts as
  // missing.
  if (!std::filesystem::exists(file_path, error)) return 0;

  // Up to here a refused path leaves the file already open untouched; after this the old file is
  // gone even if the new one fails to open. path_ must be filled before DetectVersion, which opens
  // the file by it.
  std::fill(std::begin(path_), std::end(path_), char16_t{0});
  std::copy(text.begin(), text.end(), path_);
  DropFile();
  format_mdf4_ = DetectVersion();
  return IsMdf4() ? OpenMdf4File(file_path) : OpenMdf3File(file_path);
}

// path_ is left alone because OpenMDF4 has already stored the new path when it calls this.
void CTarvexImpl::DropFile() {
  DropGroup();
  cache_arena_.Clear();
  file4_.Close();
  mdf3_.CloseFile();
  group_names_.clear();
  groups4_.clear();
  reduced_data_length_.clear();
  damage_.clear();
  damage_count_ = 0;
  group_count_ = 0;
  start_time_ = 0;
  start_fraction_ = 0;
  start_time_ns_ = 0;
}

// Version from the identification text ("4.10" gives 410); 1 for MDF 4, else 0.
int CTarvexImpl::DetectVersion() {
  // One byte more than is read, so that atoi below always finds a closing zero.
  char id[13] = {};
  if (std::FILE* f = std::fopen(std::filesystem::path(std::u16string(path_)).c_str(), "rbe")) {
    const size_t got = std::fread(id, 1, 12, f);
    (void)got;  // a short file keeps zeros
    std::fclose(f);
  }
  // The major digit is at 8 and the minor number starts at 10, after the dot: "3.30" gives 3 * 100
  // + 30 = 330.
  version_ = (id[8] - '0') * 100 + std::atoi(id + 10);
  if (std::memcmp(id, "MDF     4", 9) == 0) return 1;
  return 0;
}

// An MDF file whose identification or header block can't be read is refused: say why.
void CTarvexImpl::NoteUnreadableStart(const std::filesystem::path& path) {
  constexpr size_t kHeaderAt = 64, kBlockHead = 24;
  uint8_t start[kHeaderAt + kBlockHead] = {};
  size_t got = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rbe")) {
    got = std::fread(start, 1, sizeof start, f);
    std::fclose(f);
  }
  // Speaks up only for a file with the MDF mark, and only when no damage has been noted yet, so an
  // earlier and more exact note stands.
  if (got < 8 || std::memcmp(start, "MDF     ", 8) != 0 || !damage_.empty()) return;
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  const bool mdf4 = IsMdf4();
  // The header's head: MDF 4 24 bytes, MDF 3 4 bytes with the block's size in its last two.
  const size_t head = mdf4 ? kBlockHead : 4;
  // The MDF 3 size is put together low byte first: A4 00 gives 164.
  const uint64_t header_size = mdf4 ? head : (start[kHeaderAt + 2] | uint64_t{start[kHeaderAt + 3]} << 8);
  // The order matters: the bytes at 64 mean something only once the first test has shown that they
  // were read. An empty text adds no note.
  const std::string why =
      got < kHeaderAt + head                                   ? "the file ends at " + std::to_string(size)
      : mdf4 && std::memcmp(start + kHeaderAt, "##HD", 4) != 0 ? std::string("the block at 64 is no header block")
      : mdf4 || kHeaderAt + header_size > size ? std::string("the block at 64 runs past the end of the file")
                                               : std::string();
  if (!why.empty())
    NoteDamage("damaged file: its " + std::string(got < kHeaderAt ? "identification" : "header") +
               " block could not be read: " + why);
}

int CTarvexImpl::OpenMdf4File(const std::filesystem::path& path) {
  if (!file4_.Open(path, false, false)) {
    NoteUnreadableStart(path);
    return 0;
  }
  TakeMdf4StartTime();
  group_count_ = CollectGroups();
  // A file without groups counts as not opened, so the lists are emptied and the file is closed
  // again.
  if (group_count_ <= 0) {
    group_names_.clear();
    groups4_.clear();
    file4_.Close();
    return 0;
  }
  return 1;
}

int CTarvexImpl::OpenMdf3File(const std::filesystem::path& path) {
  const int opened = mdf3_.Open(path);
  // These assignments replace what damage_ holds, so they come before the checks below that add
  // notes. They also run after a failed open, to keep its reasons.
  damage_ = mdf3_.Damage();
  damage_count_ = static_cast<int>(mdf3_.DamageCount());
  if (!opened) {
    NoteUnreadableStart(path);
    return 0;
  }
  TakeMdf3StartTime();
  // CheckMdf3Records loops up to group_count_, so the count must be stored first.
  group_count_ = CountMdf3Groups();
  CheckMdf3Records();
  if (group_count_ <= 0) {
    NoteUnreadableStart(path);
    mdf3_.CloseFile();
    return 0;
  }
  return 1;
}

void CTarvexImpl::TakeMdf4StartTime() {
  const m4HDRecord& header = file4_.GetHDBlock().Record();
  start_time_ns_ = header.start_time_ns;
  const uint64_t whole = header.start_time_ns / kNsPerSecond;
  // The whole seconds are taken off as integers, because a double can't hold today's nanosecond
  // counts exactly. 1500000000 ns gives 1 second and a fraction of 0.5.
  start_fraction_ = static_cast<double>(header.start_time_ns - whole * kNsPerSecond) / 1e9;
  // Without the flag the header's time is UTC and is taken as it is.
  if (!(header.time_flags & kLocalTimeFlag)) {
    start_time_ = static_cast<int64_t>(whole);
    return;
  }
  // Local time of the recording machine, read with this machine's zone rules.
  platform::SystemTime local;
  int64_t seconds = 0;
  // When either step fails, start_time_ keeps the 0 set by DropFile.
  if (HDTimeToSystemTime(header, local) &&
      LocalTimeToSeconds(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, seconds))
    start_time_ = seconds;
}

void CTarvexImpl::TakeMdf3StartTime() {
  const mdf3::CHeaderBlock* header = mdf3_.Header();
  if (!header) return;
  // A nonzero time stamp is preferred because it also yields the fraction; the texts below go down
  // to whole seconds only.
  if (header->GetTimeStamp() != 0) {
    start_time_ = header->GetStartTime(&start_fraction_);
    return;
  }
  const std::string date = Narrow(header->GetDate());
  const std::string time = Narrow(header->GetTime());
  if (date.empty() || time.empty()) return;
  int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Accepts "24.12.2019" and "24:12:2019". All three numbers must be found, or the start time
  // stays 0.
  const char* date_pattern = date.find(':') != std::string::npos ? "%2d:%d:%d" : "%2d.%d.%d";
  if (std::sscanf(date.c_str(), date_pattern, &day, &month, &year) != 3) return;
  if (std::sscanf(time.c_str(), "%2d:%2d:%d", &hour, &minute, &second) != 3) return;
  int64_t seconds = 0;
  if (LocalTimeToSeconds(year, month, day, hour, minute, second, seconds)) start_time_ = seconds;
}

// A channel group with records and channels. Channel groups that share their data group's
// records (an unsorted file) can't be told apart without record ids the reader does not
// follow: their data group gives none.
bool CTarvexImpl::UsableMdf3Group(const mdf3::CDGBlock& dg, const mdf3::CCGBlock& cg) {
  if (dg.GetDataLink() == 0 || cg.GetRecordCount() == 0 || !cg.FirstChannel()) return false;
  int with_records = 0;
  // Counts over the whole data group, so two groups with records are both refused, whichever of
  // them is asked about.
  for (const mdf3::CCGBlock* other = dg.FirstChannelGroup(); other; other = other->Next())
    if (other->GetRecordCount() != 0) ++with_records;
  return with_records == 1;
}

int CTarvexImpl::CountMdf3Groups() {
  int count = 0;
  for (const mdf3::CDGBlock* dg = mdf3_.FirstDataGroup(); dg; dg = dg->Next()) {
    int unusable = 0;
    for (const mdf3::CCGBlock* cg = dg->FirstChannelGroup(); cg; cg = cg->Next()) {
      if (UsableMdf3Group(*dg, *cg))
        ++count;
      else if (dg->GetDataLink() != 0 && cg->GetRecordCount() != 0)
        ++unusable;
    }
    // A single one is a group that has records but no channels, which is not the unsorted case the
    // note describes.
    if (unusable > 1)
      NoteDamage("damaged file: the records of data group " + std::to_string(dg->ChainIndex()) +
                 " could not be read: " + std::to_string(unusable) +
                 " of its channel groups hold records in its one data block (an unsorted file)");
  }
  return count;
}

// Each group's stated records against those its data holds.
void CTarvexImpl::CheckMdf3Records() {
  for (int group = 0; group < group_count_; ++group) {
    // The checks below read the members that loading the group fills, so DropGroup comes only at
    // the end of the round. The notes number the groups from 1.
    if (LoadGroup3(group) != 1) continue;
    CheckMdf3Layouts(group + 1);
    const int64_t stated = channel_group3_->GetRecordCount();
    const uint64_t start = data_group3_->GetDataLink(), end = mdf3_.DataEnd(start);
    const std::string lost = "the records of group " + std::to_string(group + 1) + " after its first " +
                             std::to_string(samples3_) + " of " + std::to_string(stated);
    // An end equal to the start means there are no record bytes at all, which gets a note of its
    // own.
    if (samples3_ < stated && end == start)
      NoteDamage(lost, data_group3_->FilePosition(), start, "names a block, not records");
    else if (samples3_ < stated)
      NoteDamage("damaged file: " + lost + " could not be read: the records at " + std::to_string(start) + " end at " +
                 std::to_string(end));
    DropGroup();
  }
}

// The decoder reads a channel only where it fits its record: one that does not (its bits
// reach past the record, or its bit count is none a number of its type has) is left out.
void CTarvexImpl::CheckMdf3Layouts(int group) {
  const mdf3::CDataBlock* data = data_group3_->GetDataBlock();
  const uint64_t record_bits = 8 * uint64_t{channel_group3_->GetRecordSize()};
  for (mdf3::CCNBlock* cn = channel_group3_->FirstChannel(); cn; cn = cn->Next()) {
    // A channel already marked is passed over, so it is noted only once.
    if (!data || data->ChannelFitsRecord(*cn) || cn->OutsideRecord()) continue;
    cn->SetOutsideRecord();
    // The first bit and the additional whole bytes add up to the position in the record. First bit
    // 12, 2 more bytes and 16 bits cover bits 28 to 43, which is too far for a record of 5 bytes,
    // or 40 bits.
    const uint64_t first = cn->GetFirstBit() + 8 * uint64_t{cn->GetAdditionalByteOffset()};
    const uint64_t end = first + cn->GetBitCount();
    const std::string why =
        end > record_bits
            ? "its bits " + std::to_string(first) + " to " + std::to_string(end - 1) + " reach past the " +
                  std::to_string(record_bits / 8) + " bytes of a record"
            : "its bit count " + std::to_string(cn->GetBitCount()) + " is none that a number of its data type has";
    NoteDamage("damaged file: channel \"" + EncodeUtf8(cn->GetShortName().c_str()) + "\" of group " +
               std::to_string(group) + ", which is left out, could not be read: " + why);
  }
}

// These four values exist only in the MDF 4 header, so an MDF 3 file gives 0.
int CTarvexImpl::GetTimerQualityClass() { return IsMdf4() ? file4_.GetHDBlock().Record().time_class : 0; }
int CTarvexImpl::get_tz_offset_min() { return IsMdf4() ? file4_.GetHDBlock().Record().tz_offset_min : 0; }
int CTarvexImpl::get_dst_offset_min() { return IsMdf4() ? file4_.GetHDBlock().Record().dst_offset_min : 0; }
int CTarvexImpl::get_time_flags() { return IsMdf4() ? file4_.GetHDBlock().Record().time_flags : 0; }

// Null for MDF 3 or a group out of range. The name lies in the buffer of SetText, so the next name
// asked for overwrites it.
const char16_t* CTarvexImpl::GetGroupName(int group) {
  if (!IsMdf4() || group < 0 || group >= group_count_ || static_cast<size_t>(group) >= group_names_.size())
    return nullptr;
  return SetText(group_names_[static_cast<size_t>(group)]);
}

}  // namespace tarvex
