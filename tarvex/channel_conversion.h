// Turns decoded MDF 4 raw values into physical values with the channel's conversion block and
// the conversions its table entries link (a partial conversion).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mdf4/blocks.h"

namespace tarvex {

class MDF4File;

// A conversion whose results are texts only (value to text, range to text, text to text,
// bitfield text) gives a numeric channel its raw values: the codes the texts name. A table
// entry of a value-to-text or range-to-text conversion that links another conversion gives
// that conversion's value. A conversion that can't be computed (WhyNotComputed) must not
// be applied: its channel is left out.
class ChannelConversion {
 public:
  ChannelConversion(MDF4File& file, const M4CNBlock& channel);
  ~ChannelConversion();

  bool Present() const { return root_ != nullptr; }
  // The physical value; 1e308 where an algebraic formula has none for x (a division by zero).
  double Apply(double x) const;
  // True when Apply returns every x unchanged: no block, identity, or texts only.
  bool Identity() const;
  // True for a linear conversion with its two parameters: Apply(x) is factor * x + offset.
  bool Linear(double& factor, double& offset) const;
  // Why the values can't be computed ("is of conversion type 9 (text to value), which the
  // reader does not compute"), or null when they can.
  const std::string* WhyNotComputed() const { return why_.empty() ? nullptr : &why_; }

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  uint8_t raw_data_type_ = 0;
  std::string why_;
};

}  // namespace tarvex
