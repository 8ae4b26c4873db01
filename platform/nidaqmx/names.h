#pragma once
// Names of devices, physical channels and terminals as the driver reads them: case does not
// matter, a leading slash does not matter ("/Dev1/PFI0" and "dev1/pfi0" are one terminal),
// lists are comma separated with optional blanks, and a trailing range expands
// ("Dev1/ai0:3" is ai0 to ai3; "Dev1/port0/line7:4" counts down).
#include <string>
#include <string_view>
#include <vector>

namespace kordal::nisim {

std::string Lower(std::string_view text);
std::string Trim(std::string_view text);
// The comparison key of a name: trimmed, without a leading slash, lower case.
std::string NameKey(std::string_view name);
// Items of a comma-separated list, trimmed; empty items dropped.
std::vector<std::string> SplitList(std::string_view list);
// The items of a list with ranges expanded; false (out untouched) for a malformed range.
bool ExpandList(std::string_view list, std::vector<std::string>* out);
std::string JoinList(const std::vector<std::string>& items);  // "a, b, c"
// "Dev1/port0/line3" -> device "Dev1", rest "port0/line3" (leading slash ignored); false
// without a slash after the device.
bool SplitDevice(std::string_view name, std::string* device, std::string* rest);

}  // namespace kordal::nisim
