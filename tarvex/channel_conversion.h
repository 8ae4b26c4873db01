// Turns decoded MDF 4 raw values into physical values with the channel's conversion block.
#pragma once

#include <cstdint>
#include <memory>

#include "mdf4/blocks.h"

namespace tarvex {

class MDF4File;

// Types that produce texts or need a formula pass the raw value unchanged.
class ChannelConversion {
 public:
  ChannelConversion(MDF4File& file, const M4CNBlock& channel);
  ChannelConversion(std::unique_ptr<M4CCBlock> conversion, uint8_t raw_data_type);
  ~ChannelConversion();

  bool Present() const { return present_; }
  double Apply(double x) const;
  // True when Apply returns every x unchanged: no block, or a type that is not computed.
  bool Identity() const;
  // True for a linear conversion with its two parameters: Apply(x) is factor * x + offset.
  bool Linear(double& factor, double& offset) const;

 private:
  double TableLookup(double x, bool interpolate) const;
  double RangeLookup(double x) const;
  size_t ParameterCount() const;

  std::unique_ptr<M4CCBlock> conversion_;
  bool present_ = false;
  uint8_t raw_data_type_ = 0;
};

}  // namespace tarvex
