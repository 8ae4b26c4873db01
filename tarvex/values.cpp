// The value functions: physical values of the time signal or the current signal, the value
// caches and the time axis questions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include <sys/stat.h>

#include "channel_conversion.h"
#include "mdf3/conversion.h"
#include "mdf4_fields.h"
#include "tarvex_impl.h"
#include "value_decoder.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

// Records are read in blocks of about this many bytes, so long ranges need bounded memory.
constexpr uint64_t kChunkBytes = 4u << 20;

// Gives how many records go into one block: 1000-byte records give 4194304 / 1000 = 4194, or fewer
// when fewer are wanted. A record longer than the block limit makes the quotient 0, which the
// outer max lifts to 1 so that read loops still advance. The inner max keeps a record size of 0
// from dividing by zero. Since wanted = 0 also gives 1, callers rule out an empty range
// themselves.
uint64_t ChunkRecords(uint64_t record_size, uint64_t wanted) {
  return std::max<uint64_t>(1, std::min(wanted, kChunkBytes / std::max<uint64_t>(record_size, 1)));
}

}  // namespace

// The pointer is borrowed from the member that owns the channel block. It is null when no such
// signal is loaded, which GetData, GetDataEx and CacheData test before they go on to a read.
const M4CNBlock* CTarvexImpl::Channel4(int time_flag) const { return time_flag ? time_signal4_.get() : signal4_.get(); }

mdf3::CCNBlock* CTarvexImpl::Channel3(int time_flag) const { return time_flag ? time_signal3_ : signal3_; }

// A virtual master has no samples in the records; its times follow from the record index. Callers
// therefore have to ask this before they turn to ReadValues4.
bool CTarvexImpl::IsVirtualTime(int time_flag) const {
  return time_flag && time_signal4_ && time_signal4_->channel_type == kVirtualMasterChannel;
}

// Both ends are included, so values needs room for last - first + 1 doubles: 10 to 12 writes
// three, the conversions of 10, 11 and 12.
int64_t CTarvexImpl::VirtualTimes(int64_t first, int64_t last, double* values) {
  // The record index through the channel's conversion, whichever type it is.
  const ChannelConversion conversion(file4_, *time_signal4_);
  for (int64_t k = first; k <= last; ++k) values[k - first] = conversion.Apply(static_cast<double>(k));
  return last - first + 1;
}

// Slot 1 serves the time signal and slot 0 the current signal; each is built at its first use. A
// filled slot is returned as it is, so code that replaces a signal, its group or the reader must
// also empty the slot, or records would be decoded with the old layout.
const ValueDecoder& CTarvexImpl::Decoder(int time_flag) {
  std::unique_ptr<ValueDecoder>& decoder = decoders_[time_flag ? 1 : 0];
  if (!decoder)
    decoder = std::make_unique<ValueDecoder>(file4_, *record_reader_, *channel_group4_, *Channel4(time_flag),
                                             general_decoding_);
  return *decoder;
}

// Records come from the group's cache where it holds them, and are decoded where they lie.
int64_t CTarvexImpl::ReadValues4(int time_flag, int64_t first, int64_t count, double* values, bool keep_stream) {
  if (general_decoding_) return ReadValues4General(*Channel4(time_flag), first, count, values, keep_stream);
  // A negative first has to be turned away here, because the cast to uint64_t below would make it
  // a huge record number.
  if (first < 0 || count <= 0) return 0;
  GroupRecordReader& reader = *record_reader_;
  const ValueDecoder& decoder = Decoder(time_flag);
  bool made = false;
  int64_t written = 0;
  // RecordsAt may hand out fewer records than asked for, so the loop moves on by what it got: 1000
  // values may come as views of 600 and 400. Zero records mean that nothing more can be had, and
  // the values written so far count.
  while (written < count) {
    GroupRecordReader::RecordView records;
    const uint64_t got = reader.RecordsAt(*channel_group4_, static_cast<uint64_t>(first + written),
                                          static_cast<uint64_t>(count - written), records, made);
    if (got == 0) break;
    decoder.Decode(records, got, values + written);
    written += static_cast<int64_t>(got);
  }
  // Only a stream that this call brought into being is dropped; one that was there before stays
  // for whoever set it up. GetData and CacheData ask to keep it, GetDataEx does not.
  if (made && !keep_stream) reader.data_stream.reset();
  return written;
}

// Undecodable samples keep the missing-value mark.
int64_t CTarvexImpl::ReadValues4General(const M4CNBlock& cn, int64_t first, int64_t count, double* values,
                                        bool keep_stream) {
  if (first < 0 || count <= 0) return 0;
  GroupRecordReader& reader = *record_reader_;
  const M4CGBlock& cg = *channel_group4_;
  bool made = false;
  if (!reader.EnsureStream(made)) return 0;
  const ChannelConversion conversion(file4_, cn);
  const uint64_t size = reader.RecordSize(cg);
  const uint64_t stored = reader.StoredRecords(cg);
  // The comparison comes before the subtraction because both are unsigned: first = 120 with 100
  // stored records would wrap round instead of giving 0.
  const uint64_t readable = stored > static_cast<uint64_t>(first) ? stored - first : 0;
  // A record longer than the stream is never allocated for.
  const uint64_t chunk = readable ? ChunkRecords(size, std::min(static_cast<uint64_t>(count), readable)) : 0;
  std::vector<uint8_t> buffer(chunk * size);
  int64_t written = 0;
  while (chunk && written < count) {
    const uint64_t wanted = std::min<uint64_t>(chunk, static_cast<uint64_t>(count - written));
    const uint64_t got = reader.ReadRecordsUpTo(cg, buffer.data(), static_cast<uint64_t>(first + written), wanted);
    for (uint64_t j = 0; j < got; ++j) {
      double v = kNoValue;
      reader.DecodeValue(cg, cn, buffer.data() + j * size, v);
      // The mark must not go through the conversion: a factor of 2 would turn 1e308 into infinity,
      // and callers could no longer recognise the missing value.
      if (conversion.Present() && v != kNoValue) v = conversion.Apply(v);
      values[written++] = v;
    }
    // A short block means the records have ended. Without this exit a read of 0 records would
    // leave written unchanged and the loop would never finish.
    if (got != wanted) break;
  }
  if (made && !keep_stream) reader.data_stream.reset();
  return written;
}

// Records first .. first + count - 1 of the MDF 3 group in one read.
uint64_t CTarvexImpl::ReadRecords3(int64_t first, uint64_t count, std::vector<uint8_t>& buffer) {
  std::FILE* stream = mdf3_.Stream();
  if (!stream || first < 0 || count == 0) return 0;
  // Record IDs take one byte each next to the record's own bytes, so the distance between records
  // includes them. With 20 data bytes and one ID the stride is 21, and record 5 of data at 1000
  // starts at 1105.
  const uint64_t stride = uint64_t{channel_group3_->GetRecordSize()} + data_group3_->GetRecordIdCount();
  if (stride == 0) return 0;
  const uint64_t position = data_group3_->GetDataLink() + static_cast<uint64_t>(first) * stride;
  // off_t is signed, so a position above its maximum has to be refused before the cast.
  if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  buffer.resize(count * stride);
  if (fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0) return 0;
  // The integer division drops a record cut off by the end of the file: 50 bytes read at a stride
  // of 21 count as 2 records. The buffer keeps its full size, so only the returned number says how
  // much of it is valid.
  return std::fread(buffer.data(), 1, buffer.size(), stream) / stride;
}

// Records end where the next block the file's tree knows of starts, or at the end of the file.
int64_t CTarvexImpl::StoredRecords3() {
  const uint64_t stride = uint64_t{channel_group3_->GetRecordSize()} + data_group3_->GetRecordIdCount();
  const uint64_t start = data_group3_->GetDataLink(), end = mdf3_.DataEnd(start);
  // Both tests protect the next line, from a division by zero and from an unsigned subtraction
  // that wraps.
  if (stride == 0 || end <= start) return 0;
  // The smaller of what fits and what the group header claims: 2100 bytes at a stride of 21 hold
  // 100 records, even if the header says 120.
  return static_cast<int64_t>(std::min<uint64_t>((end - start) / stride, channel_group3_->GetRecordCount()));
}

// Cuts the range to the group's samples and reads it block by block through ReadRecords3. With 100
// samples, first = 95 and count = 10 give 5 values. The return value is the number written, which
// may be less than asked.
int64_t CTarvexImpl::ReadValues3(mdf3::CCNBlock& cn, int64_t first, int64_t count, double* values) {
  const int64_t records = samples3_;
  if (first < 0 || first >= records) return 0;
  count = std::min(count, records - first);
  const uint64_t stride = uint64_t{channel_group3_->GetRecordSize()} + data_group3_->GetRecordIdCount();
  const uint64_t chunk = ChunkRecords(stride, static_cast<uint64_t>(count));
  std::vector<uint8_t> buffer;
  int64_t written = 0;
  while (written < count) {
    const uint64_t wanted = std::min<uint64_t>(chunk, static_cast<uint64_t>(count - written));
    const uint64_t got = ReadRecords3(first + written, wanted, buffer);
    if (got == 0) break;
    const uint32_t decoded = data_group3_->GetDataBlock()->ReadChannelValues(
        cn, buffer.data(), got * stride, values + written, 0, static_cast<uint32_t>(got), true);
    written += decoded;
    // Comparing with wanted, not got, ends the loop both after a short read and when fewer values
    // than records were decoded.
    if (decoded != wanted) break;
  }
  return written;
}

int64_t CTarvexImpl::GetData(int time_flag, int first_index, int last_index, double* values) {
  const int64_t first = first_index, last = last_index;
  if (!values || first < 0 || last < first) return 0;
  // The last index is not read, except where the range is a single index.
  const int64_t count = std::max<int64_t>(last - first, 1);
  if (IsMdf4()) {
    const M4CNBlock* cn = Channel4(time_flag);
    if (!channel_group4_ || !record_reader_ || !cn) return 0;
    // Virtual times include the last index, so 0 to 10 writes 11 values here and at most 10 from
    // records. A buffer of last - first + 1 doubles fits both.
    if (IsVirtualTime(time_flag)) return VirtualTimes(first, last, values);
    return ReadValues4(time_flag, first, count, values, true);
  }
  mdf3::CCNBlock* cn = Channel3(time_flag);
  if (!channel_group3_ || !data_group3_ || !cn) return 0;
  return ReadValues3(*cn, first, count, values);
}

int64_t CTarvexImpl::GetDataEx(int time_flag, int first_index, int last_index, double* values) {
  const int64_t first = first_index, last = last_index;
  if (!values || first < 0 || last < first) return 0;
  // MDF 3 files take GetData's rule, under which the last index is not read unless it equals the
  // first.
  if (!IsMdf4()) return GetData(time_flag, first_index, last_index, values);
  const M4CNBlock* cn = Channel4(time_flag);
  if (!channel_group4_ || !record_reader_ || !cn) return 0;
  if (IsVirtualTime(time_flag)) return VirtualTimes(first, last, values);
  // Both ends are read; a single index gives it and the next one.
  const int64_t count = std::max<int64_t>(last, first + 1) - first + 1;
  // For recorded channels a single index writes up to two values: first = last = 5 gives count = 6
  // - 5 + 1 = 2, so the caller's buffer needs room for both.
  return ReadValues4(time_flag, first, count, values, false);
}

// Fills the cache that GetCachedValue reads, one for the time signal and one for the current
// signal. An unready MDF 3 file gives -1, an unready MDF 4 file 0. Callers should go by the
// returned count, since it can be smaller than the range.
int CTarvexImpl::CacheData(int time_flag, int first_index, int last_index) {
  const int64_t first = first_index, last = last_index;
  const bool ready = IsMdf4() ? channel_group4_ && record_reader_ && Channel4(time_flag)
                              : channel_group3_ && data_group3_ && Channel3(time_flag);
  if (!ready) return IsMdf4() ? 0 : -1;
  if (first < 0 || last < first) return 0;
  const int64_t n = last - first + 1;
  // Limits the allocation to samples that exist, so a huge last index costs no memory.
  // CacheableValues goes negative when first lies past the end, and the clamp makes that 0.
  const int64_t cacheable = std::clamp<int64_t>(CacheableValues(first), 0, n);
  std::unique_ptr<double[]> array(new (std::nothrow) double[static_cast<size_t>(std::max<int64_t>(cacheable, 1))]());
  if (!array) return 0;
  int64_t count = 0;
  if (!IsMdf4())
    count = ReadValues3(*Channel3(time_flag), first, n, array.get());
  else if (IsVirtualTime(time_flag))
    count = cacheable ? VirtualTimes(first, first + cacheable - 1, array.get()) : 0;
  else
    count = ReadValues4(time_flag, first, std::max<int64_t>(n - 1, 1), array.get(), true);
  // The old cache is replaced only from here on, so the early returns above leave it usable.
  ValueCache& cache = Cache(time_flag);
  cache.first = first;
  cache.count = static_cast<int>(count);
  cache.values = std::move(array);
  return cache.count;
}

// May be negative, which CacheData clamps. A stream opened here is left in place for the read that
// follows.
int64_t CTarvexImpl::CacheableValues(int64_t first) {
  if (!IsMdf4()) return samples3_ - first;
  bool made = false;
  if (!record_reader_->EnsureStream(made)) return 0;
  const uint64_t stored = record_reader_->StoredRecords(*channel_group4_);
  return static_cast<int64_t>(std::min<uint64_t>(stored, INT64_MAX)) - first;
}

double CTarvexImpl::GetCachedValue(int time_flag, int index) {
  const ValueCache& cache = Cache(time_flag);
  // The index counts from the start of the signal, not of the cache: with first = 100 and count =
  // 50, index 120 is slot 20 and 150 gives the missing-value mark.
  const int64_t i = int64_t{index} - cache.first;
  if (!cache.values || i < 0 || i >= cache.count) return kNoValue;
  return cache.values[static_cast<size_t>(i)];
}

double CTarvexImpl::GetFirstTimestamp() { return IsMdf4() ? Timestamp4(false) : Timestamp3(false); }
double CTarvexImpl::GetLastTimestamp() { return IsMdf4() ? Timestamp4(true) : Timestamp3(true); }

// Takes the cheapest source there is: the range in the channel block, then the computed virtual
// axis, and only then a record. Except on the linear axis, v is still a raw value until the
// conversion at the end.
double CTarvexImpl::Timestamp4(bool last) {
  const M4CNBlock* cn = time_signal4_.get();
  if (!cn || !channel_group4_) return kNoValue;
  const int64_t records = static_cast<int64_t>(std::min<uint64_t>(samples4_, INT64_MAX));
  const ChannelConversion conversion(file4_, *cn);
  double v = kNoValue;
  if (cn->flags & kValueRangeValid) {
    v = last ? cn->value_range_max : cn->value_range_min;
  } else if (cn->channel_type == kVirtualMasterChannel && VirtualAxisLinear(conversion)) {
    // The axis already yields times, so this branch returns without the conversion below, which
    // would otherwise be applied twice. With factor 0.01, offset 0 and 100 records the last time
    // is 0.99.
    VirtualTimeAxis axis;
    GetVirtualTimeAxis(*cn, axis);
    // The time of the last sample itself, not of the raster step after it.
    return last ? static_cast<double>(records - 1) * axis.factor + axis.offset : axis.minimum;
  } else if (cn->channel_type == kVirtualMasterChannel) {
    v = last ? static_cast<double>(records - 1) : 0;  // the index, through the conversion below
  } else {
    if (!record_reader_) return kNoValue;
    bool made = false;
    if (!record_reader_->EnsureStream(made)) return kNoValue;
    if (record_reader_->StoredRecords(*channel_group4_) == 0) return kNoValue;
    std::vector<uint8_t> record(record_reader_->RecordSize(*channel_group4_));
    // A group without samples gives k = -1 for the last one, which the next line rejects.
    const int64_t k = last ? records - 1 : 0;
    if (k < 0 || !record_reader_->ReadRecords(*channel_group4_, record.data(), k, k)) return kNoValue;
    record_reader_->DecodeValue(*channel_group4_, *cn, record.data(), v);
  }
  if (cn->GetLink(kCNConversion) != 0) v = conversion.Apply(v);
  return v;
}

double CTarvexImpl::Timestamp3(bool last) {
  mdf3::CCNBlock* cn = time_signal3_;
  if (!cn || !channel_group3_ || !data_group3_) return kNoValue;
  if (cn->GetRangeValid() == 1) return mdf3::Convert(cn->Conversion(), last ? cn->GetRangeMax() : cn->GetRangeMin());
  // With no samples k becomes -1, ReadValues3 refuses it and the result is the missing-value mark.
  const int64_t k = last ? samples3_ - 1 : 0;
  double v = kNoValue;
  return ReadValues3(*cn, k, 1, &v) == 1 ? v : kNoValue;
}

// A virtual master whose conversion is not linear has no factor to its raster: its times are
// the record indices through the conversion.
bool CTarvexImpl::VirtualAxisLinear(const ChannelConversion& conversion) {
  double factor = 1, offset = 0;
  return conversion.Identity() || conversion.Linear(factor, offset);
}

// The first index from start whose time is at or after time, as for a recorded master.
int64_t CTarvexImpl::VirtualTimeToIndex(const ChannelConversion& conversion, double time, int64_t start) {
  // A plain scan, as a conversion that is not linear can't simply be inverted. If the indices 0 to
  // 3 convert to 0, 1, 4 and 9, time 3 gives index 2; a time above them all gives -1.
  const int64_t records = static_cast<int64_t>(std::min<uint64_t>(samples4_, INT64_MAX));
  for (int64_t k = std::max<int64_t>(start, 0); k < records; ++k)
    if (time <= conversion.Apply(static_cast<double>(k))) return k;
  return -1;
}

int64_t CTarvexImpl::TimeToIndex(double time, int start_index) {
  const int64_t start = start_index;
  if (!IsMdf4()) return TimeToIndex3(time, start);
  const M4CNBlock* cn = time_signal4_.get();
  if (!channel_group4_ || !cn || !record_reader_) return -1;
  const ChannelConversion conversion(file4_, *cn);
  if (cn->channel_type == kVirtualMasterChannel && !VirtualAxisLinear(conversion))
    return VirtualTimeToIndex(conversion, time, start);
  if (cn->channel_type == kVirtualMasterChannel) {
    VirtualTimeAxis axis;
    GetVirtualTimeAxis(*cn, axis);
    // Rounds to the nearest raster index, unlike the searches, which take the first time at or
    // after the one given. With minimum 0 and factor 0.01, time 0.024 gives 2 where a search would
    // give 3.
    const double index = std::floor((time - axis.minimum) / axis.factor + 0.5);
    // A zero factor or a far-off time gives no index an int64 can hold.
    if (!(std::fabs(index) < 0x1p63)) return -1;
    // The negated comparison above also catches NaN, as from 0 / 0, so the cast gets only values
    // in range.
    return static_cast<int64_t>(index);
  }
  if (start < 0) return -1;
  GroupRecordReader& reader = *record_reader_;
  const M4CGBlock& cg = *channel_group4_;
  bool made = false;
  if (!reader.EnsureStream(made)) return -1;
  const uint64_t size = reader.RecordSize(cg);
  // The buffer is sized by the records the stream holds, not by the chunk limit alone.
  const uint64_t stored = reader.StoredRecords(cg);
  if (stored <= static_cast<uint64_t>(start)) return -1;
  const uint64_t chunk = ChunkRecords(size, stored - static_cast<uint64_t>(start));
  std::vector<uint8_t> buffer(chunk * size);
  for (uint64_t k = static_cast<uint64_t>(start);;) {
    const uint64_t got = reader.ReadRecordsUpTo(cg, buffer.data(), k, chunk);
    for (uint64_t j = 0; j < got; ++j, ++k) {
      double v = kNoValue;
      reader.DecodeValue(cg, *cn, buffer.data() + j * size, v);
      if (conversion.Present()) v = conversion.Apply(v);
      if (time <= v) return static_cast<int64_t>(k);
    }
    // A block that is not full was the last one, so no sample reaches the time. If the records end
    // exactly with a full block, the next read comes back short and ends the search here.
    if (got != chunk) return -1;
  }
}

// A time after the last sample gives the number of records.
int64_t CTarvexImpl::TimeToIndex3(double time, int64_t start) {
  mdf3::CCNBlock* cn = time_signal3_;
  if (!channel_group3_ || !data_group3_ || !cn) return -1;
  if (start < 0) return -1;
  const int64_t records = samples3_;
  const int64_t stored = samples3_;
  if (start >= stored) return records;
  std::vector<double> values(
      ChunkRecords(uint64_t{channel_group3_->GetRecordSize()} + 1, static_cast<uint64_t>(stored - start)));
  for (int64_t k = start; k < records;) {
    const int64_t got = ReadValues3(*cn, k, static_cast<int64_t>(values.size()), values.data());
    // A failed read ends the search with the same result as a time past the last sample.
    if (got <= 0) break;
    for (int64_t j = 0; j < got; ++j, ++k)
      if (time <= values[static_cast<size_t>(j)]) return k;
  }
  return records;
}

}  // namespace tarvex
