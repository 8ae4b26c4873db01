// Physical values of one MDF 4 channel out of whole records of its group. The decoder is
// chosen once per loaded signal: byte-aligned native integers (8 to 64 bits) and IEEE
// floats (32 and 64 bits) in either byte order, with no, an identity or a linear
// conversion, run as straight loops; every other channel goes through the general path
// (ExtractRawValue and ChannelConversion::Apply per value). Both give the same bits as
// GroupRecordReader::DecodeValue followed by the conversion: a float that is not finite
// becomes 1e308 unless the sample's invalidation bit is set, 1e308 is never converted,
// and a channel that can't be decoded (a data type above 5, no bits, a field outside the
// record) gives 1e308 for every sample. Records come in row order or as the planes of a
// transposed DZ block (GroupRecordReader::RecordView), where a loop reads only the planes
// of its own bytes. Decoding never fails and never reads outside the records it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "channel_conversion.h"
#include "tarvex_impl.h"

namespace tarvex {

class ValueDecoder {
 public:
  // The record layout is the group's, as the reader sees it; with general set, every
  // channel takes the general path (tests compare the two paths with it).
  ValueDecoder(MDF4File& file, const GroupRecordReader& reader, const M4CGBlock& cg, const M4CNBlock& cn, bool general);
  ValueDecoder(const ValueDecoder&) = delete;
  ValueDecoder& operator=(const ValueDecoder&) = delete;

  // The values of count records from the view's first on.
  void Decode(const GroupRecordReader::RecordView& view, size_t count, double* out) const {
    if (view.plane_stride == 0)
      rows_(*this, view.bytes, 0, count, out);
    else
      planes_(*this, view.bytes + view.first_row, view.plane_stride, count, out);
  }
  // True when this channel runs one of the straight loops.
  bool Straight() const { return straight_; }

  // Parameters of the loops; public only so that the loops, free templates, can read them.
  // A loop gets the first record (rows, stride 0) or row 0 of plane 0 and the plane stride.
  using Loop = void (*)(const ValueDecoder&, const uint8_t*, uint64_t stride, size_t, double*);
  ChannelConversion conversion_;
  uint64_t record_size_ = 0;
  uint64_t start_ = 0;  // first byte of the field within a record
  uint8_t type_ = 0;
  unsigned bits_ = 0, shift_ = 0, bytes_ = 0;
  bool invalidation_ = false;  // the channel's invalidation bit lies within the record
  uint64_t invalid_byte_ = 0;
  uint8_t invalid_mask_ = 0;
  double factor_ = 1, offset_ = 0;  // a linear conversion: factor * x + offset

 private:
  Loop rows_ = nullptr;
  Loop planes_ = nullptr;
  bool straight_ = false;
};

}  // namespace tarvex
