#include "app/status/status_menu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kordal::app {
namespace {

TEST(StatusMenu, EveryQuantityButThirtyOneHasOneItem) {
  std::set<int> ids;
  std::vector<std::string> submenus;
  for (const StatusSubmenu& sub : StatusMenuLayout()) {
    submenus.push_back(sub.label);
    for (const StatusMenuItem& item : sub.items)
      if (item.id != 0) {
        EXPECT_TRUE(ids.insert(item.id).second) << item.label;
      }
  }
  EXPECT_EQ(submenus, (std::vector<std::string>{"Speed", "DAQ", "Analysis", "Interface", "GUI", "Debug"}));
  EXPECT_EQ(ids.size(), 32u);
  for (int q = 0; q <= 32; ++q) EXPECT_EQ(ids.count(kFirstQuantityId + q), q == 31 ? 0u : 1u) << q;
  EXPECT_EQ(StatusMenuLayout()[1].items[6].label, std::string("Sync Debug"));
  EXPECT_EQ(StatusMenuLayout()[1].items[6].id, 1358);
}

TEST(StatusMenu, CheckedItem) {
  EXPECT_EQ(CheckedStatusItem(-1), 1327);
  EXPECT_EQ(CheckedStatusItem(0), 1328);
  EXPECT_EQ(CheckedStatusItem(30), 1358);
  EXPECT_EQ(CheckedStatusItem(31), 0);
  EXPECT_EQ(CheckedStatusItem(32), 1360);
  EXPECT_EQ(CheckedStatusItem(33), 0);
  EXPECT_EQ(CheckedStatusItem(-2), 0);
  EXPECT_EQ(QuantityOfCommand(1360), 32);
  EXPECT_EQ(QuantityOfCommand(1327), -1);
}

TEST(StatusMenu, DoubleClickSteps) {
  const struct { int32_t from, to; } cases[] = {{0, 1}, {29, 30}, {30, 0}, {31, 0}, {32, 0}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(StepStatusQuantity(c.from), c.to) << c.from;
}

}  // namespace
}  // namespace kordal::app
