// Opens any input as a TDMS file and reads everything the reader found in it: a corrupt
// file must be refused or read within its bytes, never crash, read out of bounds or
// allocate without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/tdms/tdms.h"

namespace {

const std::string& InputPath() {
  static const std::string path = "/tmp/kordal_tdms_fuzz_" + std::to_string(getpid()) + ".tdms";
  return path;
}

void ReadText(DDCChannelHandle channel, const char* name) {
  unsigned int length = 0;
  if (DDC_GetChannelStringPropertyLength(channel, name, &length) != DDC_NoError) return;
  std::vector<char> text(length + 1u);
  DDC_GetChannelProperty(channel, name, text.data(), text.size());
}

void ReadChannel(DDCChannelHandle channel) {
  ReadText(channel, "name");
  ReadText(channel, "unit_string");
  double number = 0;
  DDC_GetChannelPropertyDouble(channel, "Gain", &number);
  unsigned long long count = 0;
  if (DDC_GetNumDataValues(channel, &count) != DDC_NoError) return;
  std::vector<double> values(count);
  DDC_GetDataValuesAsDouble(channel, 0, count, values.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* out = std::fopen(InputPath().c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  DDCFileHandle file = nullptr;
  if (DDC_OpenFileEx(InputPath().c_str(), "TDMS", 1, &file) != DDC_NoError) return 0;
  unsigned int count = 0;
  DDC_GetNumChannelGroups(file, &count);
  std::vector<DDCChannelGroupHandle> groups(count);
  DDC_GetChannelGroups(file, groups.data(), count);
  for (DDCChannelGroupHandle group : groups) {
    unsigned int channels = 0;
    DDC_GetNumChannels(group, &channels);
    std::vector<DDCChannelHandle> handles(channels);
    DDC_GetChannels(group, handles.data(), channels);
    for (DDCChannelHandle channel : handles) ReadChannel(channel);
  }
  DDC_CloseFile(file);
  return 0;
}
