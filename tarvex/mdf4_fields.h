#pragma once
// MDF 4 link positions and flag bits that several reader units look up.
#include <cstdint>

namespace tarvex::mdf4_fields {

// Link positions within a block's link list.
inline constexpr uint32_t kNextLink = 0;
inline constexpr uint32_t kHDFirstDG = 0, kHDFirstFH = 1, kHDComment = 5;
inline constexpr uint32_t kFHComment = 1;
inline constexpr uint32_t kDGFirstCG = 1, kDGData = 2, kDGComment = 3;
inline constexpr uint32_t kCGFirstCN = 1, kCGAcquisitionName = 2, kCGSource = 3, kCGFirstSR = 4, kCGComment = 5;
inline constexpr uint32_t kCNComposition = 1, kCNName = 2, kCNSource = 3, kCNConversion = 4, kCNData = 5, kCNUnit = 6,
                          kCNComment = 7;
inline constexpr uint32_t kCCUnit = 1;
inline constexpr uint32_t kSRData = 1;

// Channel types.
inline constexpr uint8_t kMasterChannel = 2;
inline constexpr uint8_t kVirtualMasterChannel = 3;
inline constexpr uint8_t kVirtualDataChannel = 6;

// Channel flags.
inline constexpr uint32_t kInvalidationBitValid = 1u << 1;
inline constexpr uint32_t kValueRangeValid = 1u << 3;

// Channel group flags.
inline constexpr uint16_t kVariableLengthGroup = 1u << 0;

// Conversion flags and types.
inline constexpr uint16_t kPhysicalRangeValid = 1u << 1;
inline constexpr uint8_t kLinearConversion = 1;

// Data types up to this one are numbers the record decoder reads.
inline constexpr uint8_t kLastDecodedType = 5;

}  // namespace tarvex::mdf4_fields
