// Reordering and column width of the editable file list, without a display.
#include <gtest/gtest.h>

#include <string>

#include "util/gui/file_list.h"

namespace {

// "x" marks a selected entry; the result spells the new order of the entries a, b, c ...
std::string Moved(const std::string& marks, bool up) {
  std::vector<bool> selected;
  for (char m : marks) selected.push_back(m == 'x');
  const auto order = up ? kordal::gui::MoveSelectedUp(selected) : kordal::gui::MoveSelectedDown(selected);
  std::string result;
  for (int i : order) result += static_cast<char>('a' + i);
  return result;
}

TEST(MoveSelected, UpMovesEachSelectedBlockOnePlace) {
  EXPECT_EQ(Moved("..xx.", true), "acdbe");
  EXPECT_EQ(Moved(".x.x.", true), "badce");
  EXPECT_EQ(Moved("....x", true), "abced");
  EXPECT_EQ(Moved(".....", true), "abcde");
  EXPECT_EQ(Moved("", true), "");
}

TEST(MoveSelected, ABlockAtTheEdgeStaysInOrder) {
  EXPECT_EQ(Moved("xx...", true), "abcde");
  EXPECT_EQ(Moved("xx.x.", true), "abdce");
  EXPECT_EQ(Moved("xxxxx", true), "abcde");
  EXPECT_EQ(Moved("...xx", false), "abcde");
  EXPECT_EQ(Moved("x..xx", false), "bacde");
}

TEST(MoveSelected, DownMirrorsUp) {
  EXPECT_EQ(Moved(".xx..", false), "adbce");
  EXPECT_EQ(Moved("x.x..", false), "badce");
  EXPECT_EQ(Moved("x....", false), "bacde");
}

TEST(FileListColumnWidth, FillsTheVisibleWidth) {
  EXPECT_EQ(kordal::gui::FileListColumnWidth(300, 10, 5, 15, 120), 300);
  EXPECT_EQ(kordal::gui::FileListColumnWidth(300, 10, 10, 15, 120), 300);
  EXPECT_EQ(kordal::gui::FileListColumnWidth(300, 10, 11, 15, 120), 285) << "scroll bar";
  EXPECT_EQ(kordal::gui::FileListColumnWidth(300, 10, 11, 15, 400), 400) << "long entry";
  EXPECT_EQ(kordal::gui::FileListColumnWidth(10, 0, 11, 15, 0), 0);
}

}  // namespace
