// The embedded picture table: sorted for the look-up, every entry a PNG of the size its name
// promises, read from the PNG header rather than through our own decoder.
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using kordal::resources::AllResources;
using kordal::resources::FindResource;

uint32_t BigEndian(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST(EmbeddedResources, SortedAndFoundByExactName) {
  const auto table = AllResources();
  ASSERT_GT(table.size(), 100u);
  for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(std::string(table[i - 1].name), std::string(table[i].name));
  for (const auto& entry : table) EXPECT_EQ(FindResource(entry.name), &entry) << entry.name;
  const char* absent[] = {"", "SAVE_ALL_D", "NEW_3X", "new", "NEW.png", "ZZZ", "A"};
  for (const char* name : absent) EXPECT_EQ(FindResource(name), nullptr) << name;
}

TEST(EmbeddedResources, EveryPictureIsAPngOfItsNamedSize) {
  static const unsigned char kMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (const auto& entry : AllResources()) {
    ASSERT_GE(entry.size, 33u) << entry.name;
    EXPECT_EQ(std::memcmp(entry.data, kMagic, 8), 0) << entry.name;
    EXPECT_EQ(std::memcmp(entry.data + 12, "IHDR", 4), 0) << entry.name;
    const std::string name = entry.name;
    const uint32_t side = name.ends_with("_2X") ? 64 : name.ends_with("_16") ? 16 : 32;
    EXPECT_EQ(BigEndian(entry.data + 16), side) << name;
    EXPECT_EQ(BigEndian(entry.data + 20), side) << name;
  }
}

TEST(EmbeddedResources, EachPictureHasItsDoubleAndGreyedForms) {
  for (const char* name :
       {"NEW", "PLAY", "STOP", "RECORD", "RECORDING", "ZOOM_LOCK", "ZOOM_LOCKED", "EXIT_FULLSCREEN", "HAND_TOOL"}) {
    for (const char* suffix : {"", "_2X", "_D", "_D_2X"})
      EXPECT_NE(FindResource(std::string(name) + suffix), nullptr) << name << suffix;
  }
}

}  // namespace
