#include "channel_conversion.h"

#include <algorithm>

#include "mdf4/mdf4_file.h"
#include "mdf4_fields.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

enum ConversionType : uint8_t {
  kIdentity = 0,
  kLinear = 1,
  kRational = 2,
  kAlgebraic = 3,
  kTableInterpolated = 4,
  kTable = 5,
  kRangeTable = 6,
};

bool IsFloatType(uint8_t data_type) { return data_type == 4 || data_type == 5; }

}  // namespace

ChannelConversion::ChannelConversion(MDF4File& file, const M4CNBlock& channel)
    : ChannelConversion(std::unique_ptr<M4CCBlock>(
                            static_cast<M4CCBlock*>(file.LoadLinkedBlock(channel, kCNConversion, m4id::CC).release())),
                        channel.data_type) {}

ChannelConversion::ChannelConversion(std::unique_ptr<M4CCBlock> conversion, uint8_t raw_data_type)
    : conversion_(std::move(conversion)), present_(conversion_ != nullptr), raw_data_type_(raw_data_type) {}

ChannelConversion::~ChannelConversion() = default;

// A block shorter than its stated count offers only the parameters it holds.
size_t ChannelConversion::ParameterCount() const {
  return std::min<size_t>(conversion_->value_count, conversion_->Elements().size());
}

double ChannelConversion::Apply(double x) const {
  if (!present_) return x;
  const auto& p = conversion_->Elements();
  const size_t count = ParameterCount();
  switch (conversion_->type) {
    case kLinear: return count >= 2 ? p[1] * x + p[0] : x;
    case kRational: return count >= 6 ? (p[0] * x * x + p[1] * x + p[2]) / (p[3] * x * x + p[4] * x + p[5]) : x;
    case kTableInterpolated: return TableLookup(x, true);
    case kTable: return TableLookup(x, false);
    case kRangeTable: return RangeLookup(x);
    default: return x;
  }
}

bool ChannelConversion::Identity() const {
  if (!present_) return true;
  switch (conversion_->type) {
    case kLinear:
    case kRational:
    case kTableInterpolated:
    case kTable:
    case kRangeTable: return false;
    default: return true;
  }
}

bool ChannelConversion::Linear(double& factor, double& offset) const {
  if (!present_ || conversion_->type != kLinear || ParameterCount() < 2) return false;
  factor = conversion_->Elements()[1];
  offset = conversion_->Elements()[0];
  return true;
}

// Keys ascend; a raw value midway between two keys takes the upper key's value.
double ChannelConversion::TableLookup(double x, bool interpolate) const {
  const auto& p = conversion_->Elements();
  const size_t pairs = ParameterCount() / 2;
  if (pairs < 1) return x;
  auto key = [&p](size_t i) { return p[2 * i]; };
  auto value = [&p](size_t i) { return p[2 * i + 1]; };
  const size_t last = pairs - 1;
  if (x <= key(0)) return value(0);
  if (x >= key(last)) return value(last);
  size_t lo = 0, hi = last;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (key(mid) > x)
      hi = mid;
    else if (key(mid) < x)
      lo = mid;
    else
      return value(mid);
  }
  if (interpolate) return value(lo) + (value(hi) - value(lo)) * (x - key(lo)) / (key(hi) - key(lo));
  return key(hi) - x > x - key(lo) ? value(lo) : value(hi);
}

// Integer raw values exclude a range's upper limit, floating-point ones include it.
double ChannelConversion::RangeLookup(double x) const {
  const auto& p = conversion_->Elements();
  const size_t count = ParameterCount();
  if (count < 4) return x;
  const size_t ranges = count / 3;
  const bool inclusive = IsFloatType(raw_data_type_);
  for (size_t i = 0; i < ranges; ++i) {
    const double min = p[3 * i], max = p[3 * i + 1];
    if (min <= x && (inclusive ? x <= max : x < max)) return p[3 * i + 2];
  }
  return p[count - 1];
}

}  // namespace tarvex
