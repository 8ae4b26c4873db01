/*
 * Serves the reduced records of the current MDF 4 channel group, each a mean, a minimum and a
 * maximum over a stretch of samples. LoadSRBlock finds a reduction block by its place in the
 * group's chain, and the interval, cycle count and caching methods start from it. CacheSRData
 * reads a range of records, decodes one channel, applies its conversion and keeps the triples in
 * the time or the value cache. GetCachedSRValues only looks in that cache, so CacheSRData must
 * have run before it with the same choice of time_flag.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

#include "channel_conversion.h"
#include "mdf4_fields.h"
#include "tarvex_impl.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

constexpr uint8_t kSRInvalidationBytes = 1;

// Bytes of one sub-record (mean, minimum or maximum) of a reduced record.
uint64_t ReducedSubRecordSize(const M4DGBlock& dg, const M4CGBlock& cg) {
  uint64_t data = cg.data_bytes;
  if (cg.flags & kVariableLengthGroup) data = data > cg.invalidation_bytes ? data - cg.invalidation_bytes : 0;
  return dg.record_id_size + data;
}

// The three sub-records each carry their own record id; the invalidation bytes follow once, after
// all three. With no record id, 8 data bytes and 1 invalidation byte, a record takes 3 * 8 + 1 =
// 25 bytes.
uint64_t ReducedRecordSize(const M4DGBlock& dg, const M4CGBlock& cg, uint8_t sr_flags) {
  return 3 * ReducedSubRecordSize(dg, cg) + ((sr_flags & kSRInvalidationBytes) ? cg.invalidation_bytes : 0);
}

// n reduced records from record first of the stream, or null when they are not all there.
std::unique_ptr<uint8_t[]> ReadReducedRecords(uint64_t record_size, m4DataStream& stream, uint64_t first, uint64_t n) {
  // A zero record size would divide by zero below, and a zero n would put the last byte before the
  // first.
  if (record_size == 0 || n == 0) return nullptr;
  constexpr uint64_t kReadLimit = std::numeric_limits<uint32_t>::max();
  // Dividing the limit instead of multiplying keeps both products below from overflowing, and lets
  // length fit the 32-bit count that Read takes. For 25-byte records the most that can be skipped
  // or read is 171798691.
  if (first > kReadLimit / record_size || n > kReadLimit / record_size) return nullptr;
  const uint64_t begin = first * record_size, length = n * record_size;
  // The last byte must exist before the buffer is allocated.
  if (stream.Seek(begin + length - 1) != begin + length - 1) return nullptr;
  std::unique_ptr<uint8_t[]> records(new (std::nothrow) uint8_t[length]);
  if (!records || stream.Seek(begin) != begin) return nullptr;
  if (stream.Read(static_cast<uint32_t>(length), records.get()) != length) return nullptr;
  return records;
}

// Triples of the channel from n reduced records; false for a channel the decoder does not
// handle or whose bytes lie outside the reduced record.
bool DecodeReducedRecords(const M4SRBlock& sr, const M4DGBlock& dg, const M4CGBlock& cg, const M4CNBlock& cn,
                          uint64_t n, const uint8_t* records, ReducedValue* out) {
  if (cn.data_type > kLastDecodedType) return false;
  // Keeps the loop within the cycles the block states; CacheSRData has already cut n in the same
  // way.
  n = std::min<uint64_t>(n, sr.cycle_count);
  if (n == 0) return true;
  const uint64_t sub = ReducedSubRecordSize(dg, cg);
  const uint64_t size = ReducedRecordSize(dg, cg, sr.flags);
  const uint32_t bits = cn.bit_count & 0xFFFF;
  const uint32_t bytes = (bits + 7) / 8;
  const uint32_t touched = cn.data_type >= 4 ? (bits == 32 ? 4 : 8) : std::min(bytes, 8u);
  // Counted from the start of a sub-record, so the record id is included. With a 1-byte id, byte
  // offset 4 and bit offset 10, start is 1 + 4 + 1 = 6 and shift is 2. The sum is 64 bits wide so
  // that a large byte offset can't wrap past the check below.
  const uint64_t start = dg.record_id_size + uint64_t{cn.byte_offset} + cn.bit_offset / 8;
  if (start + touched > sub) return false;
  const bool invalidation = (sr.flags & kSRInvalidationBytes) && (cn.flags & kInvalidationBitValid);
  // The position counts from the end of the third sub-record: bit 10 is bit 2 of the second
  // invalidation byte.
  const uint64_t invalid_byte = 3 * sub + cn.invalidation_bit_pos / 8;
  if (invalidation && invalid_byte >= size) return false;
  const uint32_t shift = cn.bit_offset % 8;
  for (uint64_t r = 0; r < n; ++r) {
    const uint8_t* record = records + r * size;
    // One bit covers the whole reduced record, so mean, minimum and maximum are dropped together.
    if (invalidation && (record[invalid_byte] >> (cn.invalidation_bit_pos % 8) & 1)) {
      out[r] = {CTarvexImpl::kNoValue, CTarvexImpl::kNoValue, CTarvexImpl::kNoValue};
      continue;
    }
    double v[3];
    for (int k = 0; k < 3; ++k) {
      // Data types 0 to 3 are integers, of which 2 and 3 are signed; 4 and 5 are floating point,
      // and odd types are big-endian. Sub-record k lies k * sub bytes further on.
      v[k] = ExtractRawValue(record + start + k * sub, shift, bits, bytes, cn.data_type <= 3,
                             cn.data_type == 2 || cn.data_type == 3, cn.data_type & 1, cn.data_type >= 4);
      // NaN and infinity become kNoValue here, which lets CacheSRData leave them out of the
      // conversion with one comparison.
      if (!std::isfinite(v[k])) v[k] = CTarvexImpl::kNoValue;
    }
    out[r].mean = v[0];
    out[r].minimum = v[1];
    out[r].maximum = v[2];
  }
  return true;
}

}  // namespace

// Each call walks the chain from its first block, and the caller owns the block it gets. The
// offsets already seen are kept, so a chain that links back to itself ends with null instead of
// looping forever.
std::unique_ptr<M4SRBlock> CTarvexImpl::LoadSRBlock(int index) {
  if (!IsMdf4() || !channel_group4_ || index < 0) return nullptr;
  std::unordered_set<uint64_t> visited;
  auto sr = file4_.LoadLinkedBlock(*channel_group4_, kCGFirstSR, m4id::SR);
  for (int i = 0; sr && visited.insert(sr->GetOffset()).second; ++i) {
    // The cast relies on the SR id asked of LoadLinkedBlock in both places that set sr.
    if (i == index) return std::unique_ptr<M4SRBlock>(static_cast<M4SRBlock*>(sr.release()));
    sr = file4_.LoadLinkedBlock(*sr, kNextLink, m4id::SR);
  }
  return nullptr;
}

// Stops at a repeated block just as LoadSRBlock does, so the valid indices are 0 to the count less
// one.
int CTarvexImpl::GetNoOfSRBlocks() {
  if (!IsMdf4() || !channel_group4_) return 0;
  int count = 0;
  std::unordered_set<uint64_t> visited;
  for (auto sr = file4_.LoadLinkedBlock(*channel_group4_, kCGFirstSR, m4id::SR);
       sr && visited.insert(sr->GetOffset()).second; sr = file4_.LoadLinkedBlock(*sr, kNextLink, m4id::SR))
    ++count;
  return count;
}

double CTarvexImpl::GetSRdt(int block) {
  const auto sr = LoadSRBlock(block);
  return sr ? sr->interval : kNoValue;
}

// The cycles the block states, at most the reduced records its data holds up to a DZ block
// that does not inflate (as the open found it).
int CTarvexImpl::GetSRCycleCount(int block) {
  const auto sr = LoadSRBlock(block);
  // -1 means there is no such block or group; 0 means a block without a complete record.
  if (!sr || !data_group4_) return -1;
  const uint64_t size = ReducedRecordSize(*data_group4_, *channel_group4_, sr->flags);
  const auto found = reduced_data_length_.find(sr->GetOffset());
  // A block with no entry in the map counts as having no data. The division drops a partial
  // record: 260 bytes of 25-byte records give 10.
  const uint64_t length = found != reduced_data_length_.end() ? found->second : 0;
  const uint64_t present = size != 0 ? length / size : 0;
  return static_cast<int>(static_cast<uint32_t>(std::min(sr->cycle_count, present)));
}

int CTarvexImpl::CacheSRData(int block, int time_flag, int first_index, int last_index) {
  if (!IsMdf4() || !channel_group4_ || !data_group4_ || !record_reader_) return 0;
  const M4CNBlock* cn = time_flag ? time_signal4_.get() : signal4_.get();
  const auto sr = LoadSRBlock(block);
  if (!cn || !sr || first_index < 0 || last_index < first_index) return 0;
  ReducedCache& cache = time_flag ? reduced_time_cache_ : reduced_value_cache_;
  // A call refused above keeps the earlier cache; one that fails from here on leaves it empty.
  cache = {};
  // Only the reduced records the block has are cached.
  const uint64_t first = static_cast<uint64_t>(first_index);
  const uint64_t wanted = static_cast<uint64_t>(last_index) - first + 1;
  // Both indices are inclusive. Asking for 10 to 19 of a block with 15 cycles wants 10 records and
  // gets 5.
  const uint64_t n = first < sr->cycle_count ? std::min(wanted, sr->cycle_count - first) : 0;
  if (n == 0) return 0;

  // The records are read first: their presence in the file bounds what is allocated.
  std::unique_ptr<uint8_t[]> records;
  if (file4_.LoadLinkedBlock(*sr, kSRData, 0)) {
    m4DataStream stream(&file4_, sr->GetLink(kSRData), 0);
    if (stream.IsOk())
      records = ReadReducedRecords(ReducedRecordSize(*data_group4_, *channel_group4_, sr->flags), stream, first, n);
    stream.Close();
  }
  if (!records) return 0;
  std::unique_ptr<ReducedValue[]> triples(new (std::nothrow) ReducedValue[n]());
  if (!triples || !DecodeReducedRecords(*sr, *data_group4_, *channel_group4_, *cn, n, records.get(), triples.get()))
    return 0;
  const ChannelConversion conversion(file4_, *cn);
  if (conversion.Present()) {
    // Missing values stay kNoValue; converting them would turn them into ordinary-looking numbers.
    for (uint64_t i = 0; i < n; ++i)
      for (double* v : {&triples[i].mean, &triples[i].minimum, &triples[i].maximum})
        if (*v != kNoValue) *v = conversion.Apply(*v);
  }
  // Filled only after every step has succeeded, so a cache with values is always complete.
  cache.first = first_index;
  cache.count = static_cast<int>(n);
  cache.values = std::move(triples);
  return cache.count;
}

int CTarvexImpl::GetCachedSRValues(int time_flag, int index, double* minimum, double* maximum, double* mean) {
  const ReducedCache& cache = time_flag ? reduced_time_cache_ : reduced_value_cache_;
  // The index counts from the block's first record, not from the cache's. With first 10 and count
  // 5, index 12 reads element 2 and index 15 is refused. The 64-bit difference can't overflow.
  const int64_t i = int64_t{index} - cache.first;
  if (!cache.values || i < 0 || i >= cache.count) return 0;
  const ReducedValue& v = cache.values[i];
  if (minimum) *minimum = v.minimum;
  if (maximum) *maximum = v.maximum;
  if (mean) *mean = v.mean;
  return 1;
}

}  // namespace tarvex
