// The editable file-list panel under the X server's real pointer and keyboard.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/uiaction.h>

#include <string>

#include "tests/support/user_input.h"
#include "util/gui/file_list.h"

namespace {

using kordal::user_input::LoopUntil;

class FileListInput : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "files", wxPoint(0, 0), wxSize(400, 300));
    box = new wxEditableFileBox(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0x0700);
    frame->Show();
    kordal::user_input::WaitUntilPlaced(frame);
    LoopUntil([this] { return box->GetAddButton()->GetSize().y > 0; }, 3000);
  }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->Yield(true);
  }

  std::string Items() const {
    wxArrayString items;
    box->GetItems(items);
    std::string text;
    for (const auto& item : items) text += item.utf8_string();
    return text;
  }

  wxFrame* frame = nullptr;
  wxEditableFileBox* box = nullptr;
};

// A click on "move down", then Ctrl+A and Delete, each after the window manager has placed the
// frame and given it the keyboard.
TEST_F(FileListInput, ClickAndKeysMoveAndDeleteTheEntries) {
  wxArrayString items;
  for (const char* item : {"a", "b", "c"}) items.push_back(item);
  box->SetItems(items);
  auto* down = box->GetDownButton();
  down->Enable();  // the selection event of item 0 enables it too; do not depend on its timing
  ASSERT_TRUE(kordal::user_input::Focus(down)) << "the display gives the frame no keyboard";
  kordal::user_input::Click(down);
  ASSERT_TRUE(LoopUntil([this] { return Items() != "abc"; }, 5000)) << "the click moved nothing";
  EXPECT_EQ(Items(), "bac");

  ASSERT_TRUE(kordal::user_input::Focus(box->GetList())) << "the list gets no keyboard";
  wxUIActionSimulator user;
  user.Char('a', wxMOD_CONTROL);
  user.Char(WXK_DELETE);
  EXPECT_TRUE(LoopUntil([this] { return Items().empty(); }, 5000)) << Items();
}

}  // namespace
