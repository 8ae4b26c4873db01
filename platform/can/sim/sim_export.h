#pragma once
// The simulated CAN driver libraries: every entry point of a vendor, exported under the
// vendor's name with C linkage, answering success. They stand in for the vendors' libraries
// when the binding is tested; the version queries answer fixed versions (below) so that the
// about box has something to show. The CAN bus itself is not simulated here.
#include "platform/can/can_vendor_api.h"

#define CANSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace kordal::cansim {

// The versions the simulated libraries report.
inline constexpr unsigned int kKvaserMajor = 5, kKvaserMinor = 41;
inline constexpr unsigned int kVectorVersion = (20u << 24) | (30u << 16) | 14u;  // 20.30.14
inline constexpr const char* kPeakApiVersion = "4.8.0.830";
inline constexpr int kSimulatedChannels = 2;
// The status whose text the Kvaser and PEAK libraries write over their whole buffer without a
// terminator, as a faulty driver might.
inline constexpr int kUnterminatedTextStatus = 0x7EADBEEF;

}  // namespace kordal::cansim
