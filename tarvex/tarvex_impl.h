// The reader handle behind the exported functions: one open MDF 4 or MDF 3 file, its current
// group and signals, and the text buffer that returned texts point into.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "mdf3/mdf_file.h"
#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"
#include "platform/arena.h"

namespace tarvex {

class CTarvexImpl;
class ValueDecoder;
class ChannelConversion;

// Record access of the loaded MDF 4 group; the value functions create the stream on demand.
// The value functions read records through RecordsAt, which keeps what it read in pieces:
// each DZ block inflated whole (a transposed one as it was stored when its rows are the
// group's records, so that a signal touches only its own bytes), and plain blocks in parts
// of slab_bytes. Every further signal read from the group finds its records there: reading
// many signals of a group costs one pass over its data. Pieces are kept first come first
// kept while their sum stays within cache_limit; records beyond are read through the stream
// into one scratch buffer each time, so a pass over a larger group keeps its start and the
// memory stays bounded by the limit plus one slab (and the one DZ block the stream holds).
// The cache lives as long as the reader: TvxLoadGroup, opening a file and TvxExitDll
// release it.
struct GroupRecordReader {
  // Plain data is kept in parts of about this many bytes.
  static constexpr uint64_t kSlabBytes = 1u << 20;

  // Where RecordsAt found records: in row order (plane_stride 0; bytes is the first
  // record), or as the planes of a transposed DZ block, plane c holding byte c of each of
  // its plane_stride records (record k of the view is row first_row + k).
  struct RecordView {
    const uint8_t* bytes = nullptr;
    uint64_t plane_stride = 0;
    uint64_t first_row = 0;
  };

  CTarvexImpl* handle = nullptr;
  M4DGBlock* data_group = nullptr;
  int group_number = 0;
  std::unique_ptr<m4DataStream> data_stream;
  bool stream_made = false;
  uint64_t cache_limit = 0;
  uint64_t slab_bytes = kSlabBytes;
  // Where the pieces' bytes are kept: the handle's, reset when the pieces go.
  platform::Arena* arena = nullptr;
  // Bytes the value functions took from the data stream: a pass over the group's records
  // adds its data length once.
  uint64_t stream_bytes = 0;

  // Record id, data bytes and invalidation bytes, in 64 bits.
  uint64_t RecordSize(const M4CGBlock& cg) const;
  // Whole records the stream holds: what bounds a record buffer, whatever the group states.
  uint64_t StoredRecords(const M4CGBlock& cg) const;
  // 1 when records first to last (both included) were copied into destination, else 0.
  int ReadRecords(const M4CGBlock& cg, uint8_t* destination, uint64_t first, uint64_t last);
  // How many whole records of the count starting at first were copied into destination.
  uint64_t ReadRecordsUpTo(const M4CGBlock& cg, uint8_t* destination, uint64_t first, uint64_t count);
  // The invalid flag; an undecodable type or a field outside the record leaves out unchanged.
  int DecodeValue(const M4CGBlock& cg, const M4CNBlock& cn, const uint8_t* record, double& out) const;
  // Creates the stream when there is none; true when it was made here.
  bool EnsureStream(bool& made);
  // Whole records from first on, at most wanted, in memory (view; valid until the next
  // call): in the cache, or read into the scratch buffer. 0 when none can be read: first
  // lies beyond the stored records, the stream can't be made, a block can't be read or
  // decoded, or memory runs out. Creates the stream only when records must be read (made
  // is set then); records the cache holds need none.
  uint64_t RecordsAt(const M4CGBlock& cg, uint64_t first, uint64_t wanted, RecordView& view, bool& made);
  uint64_t CachedBytes() const { return cached_bytes_; }
  // Frees every piece and the scratch buffer.
  void DropCache();
  ~GroupRecordReader() { DropCache(); }

 private:
  struct Piece {
    const uint8_t* bytes = nullptr;  // in the arena
    uint64_t length = 0;
    uint64_t rows = 0;  // planes of a transposed block: its rows, one record each
  };
  using Pieces = std::map<uint64_t, Piece>;  // by stream position of the first byte
  Pieces::const_iterator FindPiece(uint64_t position) const;
  // Reads the piece that holds position and keeps it; end() when it does not fit the limit
  // or can't be read.
  Pieces::const_iterator KeepPiece(uint64_t position, uint64_t record_size);
  // The record at position assembled from pieces into the scratch buffer.
  bool AssembleRecord(uint64_t position, uint64_t record_size);
  uint8_t* Scratch(uint64_t bytes);
  Pieces pieces_;
  uint64_t cached_bytes_ = 0;
  std::unique_ptr<uint8_t[]> scratch_;
  uint64_t scratch_size_ = 0;
};

// Bytes of one record of the group: record id, data bytes and invalidation bytes.
uint64_t GroupRecordSize(const M4DGBlock& dg, const M4CGBlock& cg);

// The block class MDF4File makes for the id the load was asked to expect.
template <class Block>
std::unique_ptr<Block> As4(std::unique_ptr<m4Block> block) {
  return std::unique_ptr<Block>(static_cast<Block*>(block.release()));
}

double ExtractRawValue(const uint8_t* bytes, unsigned bit_shift, unsigned bit_count, unsigned byte_count, bool integer,
                       bool is_signed, bool big_endian, bool floating_point);

// Time of sample i of a virtual master channel: i * factor + offset.
struct VirtualTimeAxis {
  double minimum = 0;
  double maximum = 0;
  double factor = 1;
  double offset = 0;
};

struct ValueCache {
  int64_t first = 0;
  int count = 0;
  std::unique_ptr<double[]> values;
};

struct ReducedValue {
  double minimum, maximum, mean;
};

struct ReducedCache {
  int64_t first = 0;
  int count = 0;
  std::unique_ptr<ReducedValue[]> values;
};

// No base class and no virtual functions: the MDF4File member must stay at the handle's own
// address, which callers of GetMDF4File rely on.
class CTarvexImpl {
 public:
  static constexpr int kTextCapacity = 256;
  static constexpr int kPathCapacity = 260;
  static constexpr double kNoValue = 1e308;

  CTarvexImpl();
  ~CTarvexImpl();
  CTarvexImpl(const CTarvexImpl&) = delete;
  CTarvexImpl& operator=(const CTarvexImpl&) = delete;

  // Opening a file and its start time.
  int OpenMDF4(const char16_t* path);
  int64_t GetFileTime() const { return start_time_; }
  double GetTimeFraction() const { return start_fraction_; }
  uint64_t GetNanoTimeUTC() const { return start_time_ns_; }
  int GetTimerQualityClass();
  int GetVersion() const { return version_; }
  int get_tz_offset_min();
  int get_dst_offset_min();
  int get_time_flags();
  MDF4File* GetMDF4File() { return &file4_; }

  // Groups and signals.
  int GetNGroups() const { return group_count_; }
  const char16_t* GetGroupName(int group);
  // What the last open could not read of its file: a link that leads to no block of its kind
  // inside the file, a chain that loops, records the group states and its data does not hold,
  // named with what it leaves out; null when nothing was lost.
  const char16_t* GetOpenWarning();
  int LoadGroup(int group);
  int GetNSignals() const { return signal_count_; }
  // The records of the loaded group that its data holds, at most those it states.
  int64_t GetNSamples() const;
  // The MDF 4 form of it, as the value functions use it.
  uint64_t Samples4() const { return samples4_; }
  const char16_t* LoadTimeSignal();
  const char16_t* LoadSignal(int signal);
  int GetSignalDetail(int* data_type, int* first_bit, int* bit_count, double* factor, double* offset,
                      double* raw_minimum, double* raw_maximum, int* no_values, int* invalidation_bit);
  void GetVirtualTimeAxis(const M4CNBlock& time_channel, VirtualTimeAxis& axis);
  // The factor and offset GetSignalDetail gives for the channel's conversion.
  void SignalScale4(const M4CNBlock& cn, double& factor, double& offset);

  // Records and raw values.
  int GetRecordSize();
  int GetInvalidBytes();
  int GetRecord(int64_t first_record, int64_t last_record, uint8_t* buffer);

  // Reading values.
  double GetFirstTimestamp();
  double GetLastTimestamp();
  int64_t TimeToIndex(double time, int start_index);
  int64_t GetData(int time_flag, int first_index, int last_index, double* values);
  int64_t GetDataEx(int time_flag, int first_index, int last_index, double* values);
  int CacheData(int time_flag, int first_index, int last_index);
  double GetCachedValue(int time_flag, int index);

  // Signal properties.
  int GetTimeSignal(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster, int* is_virtual);
  int GetSignal(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment, int* discrete);
  std::u16string GetSignalUnit(const M4CNBlock& cn);

  // Sample reduction.
  int GetNoOfSRBlocks();
  double GetSRdt(int block);
  int GetSRCycleCount(int block);
  int CacheSRData(int block, int time_flag, int first_index, int last_index);
  int GetCachedSRValues(int time_flag, int index, double* minimum, double* maximum, double* mean);

  // Block comments.
  const char16_t* GetComment(int block_kind, int element);

  // Reading settings. The group cache limit (bytes of records kept per handle, see
  // GroupRecordReader) starts from the environment variable TARVEX_GROUP_CACHE_MB
  // (megabytes; 0 turns the cache off), else kDefaultGroupCacheLimit; a new limit (and
  // slab size) applies at once and empties the current group's cache. General decoding
  // reads every value through the per-value path without the cache, as the library did
  // before its straight loops: tests compare the two.
  static constexpr uint64_t kDefaultGroupCacheLimit = uint64_t{256} << 20;
  void SetGroupCacheLimit(uint64_t bytes, uint64_t slab_bytes = GroupRecordReader::kSlabBytes);
  uint64_t GroupCacheLimit() const { return group_cache_limit_; }
  void SetGeneralDecoding(bool general);
  // Bytes of records the value functions took from data streams since the handle was made.
  uint64_t RecordBytesRead() const;

  // The current MDF 4 blocks, null where none is loaded.
  M4DGBlock* DataGroup4() const { return data_group4_.get(); }
  M4CGBlock* ChannelGroup4() const { return channel_group4_.get(); }
  M4CNBlock* TimeSignal4() const { return time_signal4_.get(); }
  M4CNBlock* Signal4() const { return signal4_.get(); }
  GroupRecordReader* RecordReader() const { return record_reader_.get(); }

 private:
  bool IsMdf4() const { return format_mdf4_ == 1; }
  int DetectVersion();
  int CollectGroups();
  // What the open found of one counted MDF 4 group.
  struct Group4 {
    uint64_t data_group = 0;               // the offset of its DG block
    uint64_t samples = 0;                  // the records it states, at most those its data holds
    std::unordered_set<uint64_t> refused;  // channels left out: their layout or conversion is lost
    bool inflation_checked = false;        // its DZ blocks were inflated once (CheckInflation4)
  };
  // The block a chain's link names, or null: at the chain's end, and where the link names no
  // block of `expected_id`, one already in the chain or a place outside the file, which is
  // noted as the loss of `lost`.
  // lost() is called only for a loss.
  using Lost = std::function<std::string()>;
  std::unique_ptr<m4Block> FollowChain(const m4Block& from, uint32_t link, uint16_t expected_id,
                                       std::unordered_set<uint64_t>& visited, const Lost& lost);
  // Whether link index of block is 0 or leads to a block of one of the kinds that fits the
  // file (its header alone is read); one that does not is noted as the loss of lost().
  bool CheckLink(const m4Block& block, uint32_t index, std::initializer_list<uint16_t> kinds, const Lost& lost);
  // The same for a link read from the file: the one at from to target.
  bool CheckTarget(uint64_t from, uint64_t target, std::initializer_list<uint16_t> kinds, const Lost& lost);
  // The checks of the open (open_checks.cpp): the file's comment and history, then of each
  // counted group its channels, comments, sources, sample reductions and records.
  void CheckFileBlocks4();
  std::u16string GroupName4(const M4CGBlock& cg, int group);
  Group4 CheckGroup4(const M4DGBlock& dg, const M4CGBlock& cg, int group);
  void CheckChannels4(const M4CGBlock& cg, int group, Group4& checked);
  // False (noted) when the channel's bits or invalidation bit lie past its group's record, or
  // its block is too short for its fields: it is then left out.
  bool CheckLayout4(const M4CGBlock& cg, const M4CNBlock& cn, int group, int position);
  // False (noted) when the channel's conversion is lost: it is then left out.
  bool CheckConversion4(const M4CNBlock& cn, int group, int position);
  // signal: the channel's signal index, -1 for a master channel.
  void CheckChannelLinks4(const M4CNBlock& cn, int group, int signal);
  void CheckSource4(const m4Block& owner, uint32_t link, const Lost& lost);
  void CheckSampleReductions4(const M4CGBlock& cg, const std::string& group);
  // The records the group's data holds, at most those it states; a loss is noted.
  uint64_t CheckRecords4(const M4DGBlock& dg, const M4CGBlock& cg, const std::string& group);
  // At a group's first load: a DZ block of its records that does not inflate bounds its
  // samples and is noted.
  void CheckInflation4(const M4DGBlock& dg, const M4CGBlock& cg, int group, Group4& checked);
  uint64_t KeepRecords4(const M4CGBlock& cg, uint64_t count);
  std::string ChannelLabel4(const M4CNBlock& cn, int group, int position);
  // A next link of the group's channel group: true when it names another channel group (an
  // unsorted file); a link to anything else is noted.
  bool IsUnsorted4(const M4DGBlock& dg, const M4CGBlock& cg);
  // A loss through the link of the block at from to target (0: the block at from itself).
  void NoteDamage(const std::string& lost, uint64_t from, uint64_t target, const char* why);
  // The first damage's text is kept; later ones are counted.
  void NoteDamage(const std::string& text);
  int OpenMdf4File(const std::filesystem::path& path);
  void NoteUnreadableStart(const std::filesystem::path& path);
  int OpenMdf3File(const std::filesystem::path& path);
  void TakeMdf4StartTime();
  void TakeMdf3StartTime();
  static bool UsableMdf3Group(const mdf3::CDGBlock& dg, const mdf3::CCGBlock& cg);
  int CountMdf3Groups();
  void CheckMdf3Records();
  // Leaves out (and notes) each channel of the loaded MDF 3 group whose bits reach past its record.
  void CheckMdf3Layouts(int group);
  // A channel the MDF 3 reader lists: one whose conversion was not lost and whose bits lie
  // within its record.
  static bool ListedMdf3Channel(const mdf3::CCNBlock& cn) { return !cn.ConversionLost() && !cn.OutsideRecord(); }
  void DropFile();

  std::unique_ptr<m4Block> NextBlock(std::unique_ptr<m4Block> block, uint32_t link, uint16_t expected_id);
  int CountSignals(const M4CGBlock& channel_group);
  int LoadGroup4(int group);
  int LoadGroup3(int group);
  bool LoadTimeSignal4();
  bool LoadTimeSignal3();
  bool LoadSignal4(int signal);
  bool LoadSignal3(int signal);
  // Calls visit(channel) for each channel of the group until it returns true; returns the
  // channel it stopped at.
  template <class Visit>
  std::unique_ptr<M4CNBlock> FindChannel4(const M4CGBlock& channel_group, Visit visit);

  int GetSignal4(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment, int* discrete);
  int GetSignal3(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment, int* discrete);
  void GetTimeSignal4(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster, int* is_virtual);
  void GetTimeSignal3(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster);
  // SR block index of the loaded group's chain, or null.
  std::unique_ptr<M4SRBlock> LoadSRBlock(int index);
  std::u16string LinkedText(const m4Block& block, uint32_t link);
  std::u16string Comment4(int block_kind, int element);
  std::u16string Comment3(int block_kind, int element);
  // Value reading shared by the value functions.
  const M4CNBlock* Channel4(int time_flag) const;
  mdf3::CCNBlock* Channel3(int time_flag) const;
  ValueCache& Cache(int time_flag) { return time_flag ? time_cache_ : value_cache_; }
  bool IsVirtualTime(int time_flag) const;
  int64_t VirtualTimes(int64_t first, int64_t last, double* values);
  // Values of records first .. first + count - 1 until the first that can't be read.
  int64_t ReadValues4(int time_flag, int64_t first, int64_t count, double* values, bool keep_stream);
  int64_t ReadValues4General(const M4CNBlock& cn, int64_t first, int64_t count, double* values, bool keep_stream);
  // The decoder of the time signal (flag 1) or the signal, made at its first use.
  const ValueDecoder& Decoder(int time_flag);
  int64_t ReadValues3(mdf3::CCNBlock& cn, int64_t first, int64_t count, double* values);
  uint64_t ReadRecords3(int64_t first, uint64_t count, std::vector<uint8_t>& buffer);
  // Records of the MDF 3 group that the file holds, at most its stated count.
  int64_t StoredRecords3();
  // Records the file holds from first on: what bounds the array of CacheData, whatever the
  // range asked; a virtual time axis too stops where its group's records do.
  int64_t CacheableValues(int64_t first);
  double Timestamp4(bool last);
  double Timestamp3(bool last);
  int64_t TimeToIndex3(double time, int64_t start);
  static bool VirtualAxisLinear(const ChannelConversion& conversion);
  int64_t VirtualTimeToIndex(const ChannelConversion& conversion, double time, int64_t start);

  void DropGroup();
  void DropTimeSignal();
  void DropSignal();
  void DropCaches();
  const char16_t* SetText(const std::u16string& text);
  const char16_t* Text() const { return text_; }

  MDF4File file4_;
  mdf3::CMdf mdf3_;
  int format_mdf4_ = 0;
  int version_ = 0;
  char16_t path_[kPathCapacity] = {};
  int group_count_ = 0;
  int signal_count_ = 0;
  std::vector<std::u16string> group_names_;
  std::vector<Group4> groups4_;  // each counted group, in order
  // By sample reduction block: the bytes its data inflates to, up to any damage (the open
  // inflates each once).
  std::map<uint64_t, uint64_t> reduced_data_length_;
  std::string damage_;  // the first loss the open found, and how many it found
  int damage_count_ = 0;
  int64_t start_time_ = 0;
  double start_fraction_ = 0;
  uint64_t start_time_ns_ = 0;

  std::unique_ptr<M4DGBlock> data_group4_;
  std::unique_ptr<M4CGBlock> channel_group4_;
  uint64_t samples4_ = 0;                                   // of the loaded group: see Group4
  const std::unordered_set<uint64_t>* refused4_ = nullptr;  // of the loaded group, in groups4_
  int64_t samples3_ = 0;  // of the loaded MDF 3 group: the records stated that its data holds
  // The group caches' memory: kept from one group to the next (its pages free for the system
  // to take back), returned when the file is closed. Declared before the reader, whose
  // pieces live in it, so that it outlives the reader.
  platform::Arena cache_arena_;
  std::unique_ptr<GroupRecordReader> record_reader_;
  std::unique_ptr<M4CNBlock> signal4_;
  std::unique_ptr<M4CNBlock> time_signal4_;
  mdf3::CDGBlock* data_group3_ = nullptr;
  mdf3::CCGBlock* channel_group3_ = nullptr;
  mdf3::CCNBlock* signal3_ = nullptr;
  mdf3::CCNBlock* time_signal3_ = nullptr;

  ValueCache time_cache_;
  ValueCache value_cache_;
  ReducedCache reduced_time_cache_;
  ReducedCache reduced_value_cache_;

  std::vector<uint64_t> signal_offsets4_;  // the current group's signals, in order
  std::unique_ptr<ValueDecoder> decoders_[2];
  uint64_t group_cache_limit_ = kDefaultGroupCacheLimit;
  uint64_t group_cache_slab_ = GroupRecordReader::kSlabBytes;
  bool general_decoding_ = false;
  uint64_t record_bytes_read_ = 0;  // of the groups loaded before the current one

  char16_t text_[kTextCapacity] = {};
};

}  // namespace tarvex
