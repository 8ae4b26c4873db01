// Headless answers and the message list, without a display.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>
#include <vector>

#include "util/gui/message_window.h"
#include "util/gui/messages.h"

namespace {

using kordal::gui::NoChangeAnswer;
using kordal::gui::MessageList;

// Escape's, the close's and the headless answer: Cancel, else No, else OK, whatever the default.
TEST(NoChangeAnswer, IsCancelElseNoElseOkWhateverTheDefault) {
  struct Case {
    int style;
    int answer;
  } cases[] = {
      {wxYES_NO, wxNO},
      {wxYES_NO | wxNO_DEFAULT, wxNO},
      {wxYES_NO | wxCANCEL, wxCANCEL},
      {wxYES_NO | wxCANCEL | wxNO_DEFAULT, wxCANCEL},
      {wxOK | wxCANCEL, wxCANCEL},
      {static_cast<int>(wxOK | wxCANCEL | wxCANCEL_DEFAULT), wxCANCEL},
      {wxOK | wxICON_ERROR, wxOK},
      {wxCANCEL, wxCANCEL},
      {0, wxOK},
      {wxICON_WARNING | wxCENTRE, wxOK},
  };
  for (const auto& c : cases) EXPECT_EQ(NoChangeAnswer(c.style), c.answer) << std::hex << c.style;
}

TEST(MessageIcon, RequestsCarryTheBoxSeverity) {
  EXPECT_EQ(kordal::gui::MessageIconStyle(wxOK | wxICON_ERROR), wxICON_ERROR);
  EXPECT_EQ(kordal::gui::MessageIconStyle(wxYES_NO | wxICON_WARNING), wxICON_WARNING);
  EXPECT_EQ(kordal::gui::MessageIconStyle(wxOK), wxICON_INFORMATION);
}

TEST(PopupIcon, UnknownStylesBecomeInformation) {
  EXPECT_EQ(PopupIconStyle(0), 2048);
  EXPECT_EQ(PopupIconStyle(wxICON_WARNING | wxOK), 2048);
  for (int style : {256, 512, 2048}) EXPECT_EQ(PopupIconStyle(style), style);
}

TEST(WarningSound, IsTheDesktopsWarningEventElseTheBell) {
  for (const bool available : {true, false}) {
    std::vector<std::string> events;
    int bells = 0;
    PlayWarningSound(
        [&](const std::string& id) {
          events.push_back(id);
          return available;
        },
        [&] { ++bells; });
    EXPECT_EQ(events, std::vector<std::string>{"dialog-warning"});
    EXPECT_EQ(bells, available ? 0 : 1);
  }
}

TEST(MessageList, RepeatsAreCountedOnOneLine) {
  MessageList list;
  for (int i = 0; i < 3; ++i) list.Add("Disk full", wxICON_WARNING);
  EXPECT_EQ(list.Text(), "Disk full (Repeated 3 times)\n");
  list.Add("Sensor open", wxICON_ERROR);
  EXPECT_EQ(list.Text(), "Disk full (Repeated 3 times)\nSensor open\n");
  EXPECT_EQ(list.Size(), 2u);
}

TEST(MessageList, RemovalTakesRepeatsOrTheWholeMessage) {
  struct Case {
    int n;
    bool stays;
    unsigned count;
  } cases[] = {{1, true, 2}, {0, true, 3}, {2, true, 1}, {3, false, 0}, {7, false, 0}, {-1, false, 0}};
  for (const auto& c : cases) {
    MessageList list;
    for (int i = 0; i < 3; ++i) list.Add("Disk full", wxICON_WARNING);
    EXPECT_TRUE(list.Remove("Disk full", c.n));
    ASSERT_EQ(!list.Empty(), c.stays) << "n = " << c.n;
    if (c.stays) {
      EXPECT_EQ(list.Count(0), c.count) << "n = " << c.n;
    }
  }
}

TEST(MessageList, RemovingAnAbsentMessageChangesNothing) {
  MessageList list;
  list.Add("Disk full", wxICON_WARNING);
  EXPECT_FALSE(list.Remove("disk full", -1));  // case-sensitive
  EXPECT_EQ(list.Text(), "Disk full\n");
}

TEST(MessageList, ErrorWinsOverWarningWinsOverInformation) {
  MessageList list;
  EXPECT_EQ(list.Icon(), wxICON_INFORMATION);
  list.Add("a", wxICON_INFORMATION);
  EXPECT_EQ(list.Icon(), wxICON_INFORMATION);
  list.Add("b", wxICON_WARNING);
  EXPECT_EQ(list.Icon(), wxICON_WARNING);
  list.Add("c", wxICON_ERROR);
  list.Add("d", wxICON_WARNING);
  EXPECT_EQ(list.Icon(), wxICON_ERROR);

  MessageList combined;  // styles compare whole
  combined.Add("e", wxICON_ERROR | wxOK);
  EXPECT_EQ(combined.Icon(), wxICON_INFORMATION);
}

TEST(MessageList, RepeatKeepsTheFirstStyle) {
  MessageList list;
  list.Add("a", wxICON_INFORMATION);
  list.Add("a", wxICON_ERROR);
  EXPECT_EQ(list.Icon(), wxICON_INFORMATION);
  list.Clear();
  list.Add("a", wxICON_ERROR);
  EXPECT_EQ(list.Icon(), wxICON_ERROR);
  EXPECT_EQ(list.Count(0), 1u);
}

TEST(MessageList, PercentSignsAreText) {
  MessageList list;
  list.Add("100%s %d done", wxICON_WARNING);
  list.Add("100%s %d done", wxICON_WARNING);
  EXPECT_EQ(list.Text(), "100%s %d done (Repeated 2 times)\n");
}

}  // namespace
