// The editable file-list panel on screen: buttons, keys, drops and the chooser.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "util/gui/file_list.h"
#include "tests/support/user_input.h"

namespace {

namespace fs = std::filesystem;

class FileList : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "files", wxPoint(0, 0), wxSize(400, 300));
    box = new wxEditableFileBox(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0x0700);
    frame->Show();
    // A window manager gives the frame its size in its own time; the box is laid out after.
    kordal::user_input::WaitUntilPlaced(frame);
    kordal::user_input::LoopUntil([this] { return box->GetAddButton()->GetSize().y > 0; }, 3000);
  }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->Yield(true);
  }

  void Fill(int n) {
    wxArrayString items;
    for (int i = 0; i < n; ++i) items.push_back(std::string(1, static_cast<char>('a' + i)));
    box->SetItems(items);
  }
  std::string Items() const {
    wxArrayString items;
    box->GetItems(items);
    std::string text;
    for (const auto& item : items) text += item.utf8_string();
    return text;
  }
  // Selects exactly the items marked "x", as a user's clicks would, raising selection events.
  void Select(const std::string& marks) {
    auto* list = box->GetList();
    for (long i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (long i = 0; i < static_cast<long>(marks.size()); ++i)
      if (marks[i] == 'x') list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxTheApp->Yield(true);
  }
  std::string Selected() const {
    std::string marks;
    for (long i = 0; i < box->GetList()->GetItemCount(); ++i)
      marks += box->GetList()->GetItemState(i, wxLIST_STATE_SELECTED) ? 'x' : '.';
    return marks;
  }
  static void Click(wxButton* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
  }
  void Key(int code, bool control = false) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    key.m_controlDown = control;
    key.SetEventObject(box->GetList());
    box->GetList()->ProcessWindowEvent(key);
  }

  wxFrame* frame = nullptr;
  wxEditableFileBox* box = nullptr;
};

TEST_F(FileList, BuildsTheButtonsTheStyleAsksFor) {
  EXPECT_EQ(box->GetList()->GetName(), "cleverListCtrl");
  ASSERT_NE(box->GetAddButton(), nullptr);
  EXPECT_TRUE(box->GetAddButton()->IsEnabled());
  for (auto* button : {box->GetRemoveButton(), box->GetUpButton(), box->GetDownButton()}) {
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsEnabled());
  }
  // Standard buttons that say what they do, not glyphs of an icon's size.
  const std::pair<wxButton*, const char*> named[] = {{box->GetAddButton(), "Add..."},
                                                     {box->GetRemoveButton(), "Remove"},
                                                     {box->GetUpButton(), "Move Up"},
                                                     {box->GetDownButton(), "Move Down"}};
  // The sizer lays the buttons out once the window manager has sized the frame.
  kordal::user_input::LoopUntil(
      [&] {
        for (const auto& [button, label] : named)
          if (button->GetSize().x < button->GetBestSize().x) return false;
        return true;
      },
      3000);
  for (const auto& [button, label] : named) {
    EXPECT_EQ(button->GetLabel(), label);
    EXPECT_GE(button->GetSize().y, wxButton::GetDefaultSize(button).y) << label;
    EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << label << ": the label is cut";
  }
  EXPECT_EQ(box->GetUpButton()->GetToolTipText(), "Move up");

  auto* plain = new wxEditableFileBox(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxEFB_NO_REORDER);
  EXPECT_EQ(plain->GetAddButton(), nullptr);
  EXPECT_EQ(plain->GetRemoveButton(), nullptr);
  EXPECT_EQ(plain->GetUpButton(), nullptr);
  EXPECT_FALSE(plain->GetList()->HasFlag(wxLC_EDIT_LABELS));
  EXPECT_TRUE(box->GetList()->HasFlag(wxLC_EDIT_LABELS));
}

TEST_F(FileList, SetItemsSelectsTheFirstAndGetItemsReadsThemBack) {
  Fill(5);
  EXPECT_EQ(Items(), "abcde");
  EXPECT_EQ(Selected(), "x....");
  box->SetItems(wxArrayString());
  EXPECT_EQ(Items(), "");
}

TEST_F(FileList, MoveUpShiftsSelectedBlocksAndLeavesATopBlock) {
  Fill(5);
  Select("..xx.");
  Click(box->GetUpButton());
  EXPECT_EQ(Items(), "acdbe");
  EXPECT_EQ(Selected(), ".xx..");
  Select("xx...");
  Click(box->GetUpButton());
  EXPECT_EQ(Items(), "acdbe") << "a block at the top keeps its order";
}

TEST_F(FileList, MoveButtonsFollowTheSelection) {
  Fill(5);
  Select("....x");
  EXPECT_TRUE(box->GetUpButton()->IsEnabled());
  EXPECT_FALSE(box->GetDownButton()->IsEnabled());
  EXPECT_TRUE(box->GetRemoveButton()->IsEnabled());
  Select("x....");
  EXPECT_FALSE(box->GetUpButton()->IsEnabled());
  EXPECT_TRUE(box->GetDownButton()->IsEnabled());
  Select("...xx");
  Click(box->GetDownButton());
  EXPECT_EQ(Items(), "abcde") << "a block at the bottom keeps its order";
  Select(".x...");
  Click(box->GetDownButton());
  EXPECT_EQ(Items(), "acbde");
}

TEST_F(FileList, RemoveDeletesTheSelectionAndDisablesTheButtons) {
  Fill(5);
  Select("x.x.x");
  Click(box->GetRemoveButton());
  EXPECT_EQ(Items(), "bd");
  for (auto* button : {box->GetRemoveButton(), box->GetUpButton(), box->GetDownButton()})
    EXPECT_FALSE(button->IsEnabled());
}

TEST_F(FileList, KeysSelectAllAndDelete) {
  Fill(4);
  Select("");
  Key(WXK_DELETE);
  EXPECT_EQ(Items(), "abcd") << "nothing selected: nothing removed";
  Key('A', true);
  EXPECT_EQ(Selected(), "xxxx");
  Select(".x.x");
  Key(WXK_DELETE);
  EXPECT_EQ(Items(), "ac");
  Key('A');
  EXPECT_EQ(Selected(), "..") << "A without Ctrl is passed on";
}

class TempTree {
 public:
  TempTree() : root_(fs::temp_directory_path() / ("kordal_files_" + std::to_string(::getpid()))) {
    fs::create_directories(root_ / "folder");
    for (const char* name : {"one.dat", "two.dat", "three.dat"}) std::ofstream(root_ / name) << "x";
  }
  ~TempTree() { fs::remove_all(root_); }
  wxString operator()(const char* name) const { return (root_ / name).string(); }

 private:
  fs::path root_;
};

TEST_F(FileList, DropsAddOnlyWhatTheListHolds) {
  TempTree tree;
  Fill(1);
  auto* target = static_cast<wxEditableFileBoxDropTarget*>(box->GetDropTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->OnDropFiles(0, 0, wxArrayString(1, tree("folder"))));
  EXPECT_EQ(Items(), "a") << "a folder on a file list adds nothing";
  wxArrayString files;
  for (const char* name : {"one.dat", "two.dat", "three.dat"}) files.push_back(tree(name));
  EXPECT_TRUE(target->OnDropFiles(0, 0, files));
  wxArrayString items;
  box->GetItems(items);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[3], tree("three.dat"));

  auto* folders = new wxEditableFileBox(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0x1700);
  auto* folder_target = static_cast<wxEditableFileBoxDropTarget*>(folders->GetDropTarget());
  EXPECT_TRUE(folder_target->OnDropFiles(0, 0, files));
  folders->GetItems(items);
  EXPECT_TRUE(items.empty()) << "files on a folder list add nothing";
  EXPECT_TRUE(folder_target->OnDropFiles(0, 0, wxArrayString(1, tree("folder"))));
  folders->GetItems(items);
  EXPECT_EQ(items.size(), 1u);
}

TEST_F(FileList, AddAppendsWhatTheChooserReturns) {
  Fill(2);
  bool asked_for_folders = true;
  box->wildcard = "NI TDMS (*.tdms)|*.tdms";
  box->default_folder = "/data";
  wxString seen_wildcard;
  box->SetChooser(
      [&](wxWindow*, bool directories, const wxString& wildcard, wxString& folder) -> std::optional<wxArrayString> {
        asked_for_folders = directories;
        seen_wildcard = wildcard;
        EXPECT_EQ(folder, "/data");
        folder = "/data/run2";
        wxArrayString chosen;
        chosen.push_back("/data/run2/b.tdms");
        chosen.push_back("/data/run2/a.tdms");
        return chosen;
      });
  Click(box->GetAddButton());
  EXPECT_FALSE(asked_for_folders);
  EXPECT_EQ(seen_wildcard, "NI TDMS (*.tdms)|*.tdms");
  EXPECT_EQ(Items(), "ab/data/run2/b.tdms/data/run2/a.tdms");
  EXPECT_EQ(box->default_folder, "/data/run2");
  EXPECT_EQ(Selected(), "x...");

  box->SetChooser([](wxWindow*, bool, const wxString&, wxString&) { return std::nullopt; });
  Click(box->GetAddButton());
  EXPECT_EQ(box->GetList()->GetItemCount(), 4) << "cancelled";
}

TEST_F(FileList, ColumnFillsTheListAndLeavesRoomForTheScrollBar) {
  frame->SetSize(400, 300);
  wxTheApp->Yield(true);
  auto* list = box->GetList();
  Fill(2);
  EXPECT_EQ(list->GetColumnWidth(0), list->GetSize().x);
  wxArrayString many;
  for (int i = 0; i < 200; ++i) many.push_back(wxString::Format("%d", i));
  box->SetItems(many);
  ASSERT_LT(list->GetCountPerPage(), 200);
  EXPECT_EQ(list->GetColumnWidth(0), list->GetSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list));
}

}  // namespace
