#pragma once
// The names of a device list or of a device's channel list, in order, for comparisons.
#include <string>
#include <vector>

#include "daq/device_info.h"

namespace daq_test {

template <class Node>
std::vector<std::string> Names(const Node* list) {
  std::vector<std::string> names;
  for (; list != nullptr; list = list->next) names.emplace_back(list->name);
  return names;
}

}  // namespace daq_test
