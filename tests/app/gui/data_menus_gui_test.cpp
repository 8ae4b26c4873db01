// The main window's Data and Analysis menus under Xvfb, opened as the menu bar opens them and
// compared with their tables for the data sources and run state of the moment; and their
// commands sent as the menus send them, reaching the window's data-source operations (a fake
// that records each call) or, with the window's own operations, showing nothing for a closed
// file's export.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/projects/data_menu_commands.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "diagram/data_source.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "menu_rows.h"
#include "project/data_sources.h"
#include "project/unique_id.h"

namespace {

using namespace kordal::test::menu_rows;
using namespace kordal::app;

// The two run states the tests hand to SetRunButtons. The rows that depend on a state compare it
// with kOffline, so kOnline stands for the case where the acquisition's own commands are greyed.
constexpr int32_t kOnline = 2, kOffline = 4;

// A submenu's row carries no command id, so it has 0 here. Its contents are not part of the row: a
// test fetches the submenu by this same label and compares it separately.
Row S(const std::string& label) { return {0, label, 'S'}; }

// One flag governs all three rows, because these commands act on the acquisition's data and are
// offered only while no run is on.
std::vector<Row> AcquisitionTable(bool offline) {
  return {N(1262, "Reload Acquisition", offline), N(624, "Export Data", offline), N(1250, "Clear", offline)};
}
// `n` counts files from 0 and leaves out the acquisition's own source. Each command has its own
// base id to which n is added, so the second file (n = 1) has Replace 525, Reload 425 and Close
// 122. Only Configure and Close File need loaded data; the other four stay enabled for a closed
// file, Export Data included.
std::vector<Row> SourceTable(int n, bool loaded) {
  return {N(524 + n, "Replace File"), N(424 + n, "Reload File"),         N(726 + n, "Export Data"),
          N(221 + n, "Configure", loaded), kSeparator, N(121 + n, "Close File", loaded),
          N(626 + n, "Remove File")};
}
// `any` means at least one file is listed and `closed` that at least one listed file is closed.
// The acquisition's own source counts for neither. Add Files needs no source, so it has no
// condition.
std::vector<Row> DataTail(bool any, bool closed) {
  return {kSeparator,
          N(102, "Add Files..."),
          N(422, "&Reload All Files", any),
          N(423, "Reload All Closed Files", closed),
          N(120, "Close &All Files", any),
          N(625, "Remove All Files", any),
          kSeparator,
          N(1224, "Correct TDC...", any)};
}

// Records each operation the commands ask for.
struct RecordingOperations : DataMenuOperations {
  explicit RecordingOperations(MainFrame* frame) : frame_(frame) {}
  std::vector<std::string> calls;
  // Walks the window's real list on every call, so files added after this object was made are
  // included. The acquisition's source is in the list too; OwnSource is what tells it apart from
  // the files.
  std::vector<DataSource*> Sources() override {
    std::vector<DataSource*> list;
    for (DataSource* s = frame_->Projects().GetDataSources(); s; s = s->next) list.push_back(s);
    return list;
  }
  DataSource* OwnSource() override { return frame_->GetDAQ() ? frame_->GetDAQ()->daq_source : nullptr; }
  // The number recorded is the file's index without the acquisition's source, so "close 0" is the
  // first file and not the head of the list.
  void Close(int32_t n) override { calls.push_back("close " + std::to_string(n)); }
  void Reload(int32_t n) override { calls.push_back("reload " + std::to_string(n)); }
  void Replace(int32_t n) override { calls.push_back("replace " + std::to_string(n)); }
  bool Remove(int32_t n, bool) override {
    calls.push_back("remove " + std::to_string(n));
    return true;
  }
  bool RemoveAll() override { return true; }
  void Export(DataSource* source, int) override { calls.push_back("export " + source->display_name); }
  DataSaveAnswer AskSave(DataSource*) override { return DataSaveAnswer::kCancel; }
  void ReleaseData(DataSource*) override {}
  RecalculationOutcome Analyse(DataSource* source, const wxString&) override {
    calls.push_back("analyse " + source->display_name);
    return RecalculationOutcome::kRecalculated;
  }
  // Answering Yes keeps a confirmation from stopping a command before it reaches its operation.
  int Ask(const wxString&, const wxString&, int) override { return wxYES; }
  void Tell(const wxString&, int) override {}
  void HoldViews(bool) override {}
  void ClearAllDiagrams() override {}
  void RefreshDiagrams() override {}
  void SetModified() override {}

 private:
  MainFrame* frame_;
};

// Counts the file dialogs; every one is cancelled.
struct CountingUi : ProjectUi {
  int fileDialogs = 0;
  std::optional<FileChoice> ChooseFile(wxWindow*, const FileDialogRequest&, ExportOptions*) override {
    ++fileDialogs;
    return std::nullopt;
  }
  int Ask(wxWindow*, const wxString&, const wxString&, int, bool) override { return wxNO; }
  std::optional<ChannelSelection> SelectChannels(wxWindow*, const ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString&, const wxString&, const wxString&) override {
    return std::nullopt;
  }
};

class DataMenus : public kordal::test::MainFrameTest {
 protected:
  DataMenus() : MainFrameTest("kordal_data_menus", 100) {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrameWithMenus(std::nullopt, wxSize(1200, 700), 100);
    ASSERT_NE(frame_->GetMenuBar(), nullptr);
    ASSERT_NE(frame_->GetDAQ(), nullptr);
    // The list must start empty so that the source made next is its head. The row order and the
    // ids expected by the tests count from there.
    ASSERT_EQ(frame_->Projects().GetDataSources(), nullptr);
    own_ = frame_->Projects().CreateDAQDataSource();
    // This assignment is what makes the source the acquisition's own. AddFile creates its sources
    // with the same call but leaves daq_source alone.
    frame_->GetDAQ()->daq_source = own_;
    frame_->Runs().SetRunButtons(kOffline);
  }

  // A data file's source at the end of the list, loaded (an empty data file) and saved.
  DataSource* AddFile(const std::string& name) {
    // The new source starts as an acquisition source and is turned into a file by clearing
    // `acquisition`. Setting `saved` keeps the asterisk of unsaved data out of its label.
    DataSource* source = frame_->Projects().CreateDAQDataSource();
    source->file_name = "/data/" + name;
    source->display_name = name;
    source->acquisition = 0;
    source->saved = 1;
    CalcUniqueID(source);
    return source;
  }
  // Call it again after any change to the sources or the run state, since the rows are compared
  // for the moment of opening.
  wxMenu* OpenData() { return OpenMenu(3); }
  wxMenu* OpenAnalysis() { return OpenMenu(4); }

  DataSource* own_ = nullptr;
};

TEST_F(DataMenus, DataMenuWithOnlyTheAcquisitionsSource) {
  std::vector<Row> want = {S("Data Acquisition")};
  for (const Row& row : DataTail(false, false)) want.push_back(row);
  wxMenu* menu = OpenData();
  ExpectRows(menu, want);
  ExpectRows(Submenu(menu, "Data Acquisition"), AcquisitionTable(true));
}

TEST_F(DataMenus, DataMenuTwoFilesTheSecondClosed) {
  DataSource* run1 = AddFile("run1");
  DataSource* run2 = AddFile("run2");
  // Releasing the data closes the file but leaves it in the list, so it keeps index 1 and its
  // label changes to angle brackets.
  kordal::project::ReleaseDataSourceData(run2);
  for (bool saved : {true, false}) {
    run1->saved = saved ? 1 : 0;
    const std::string first = saved ? "1: run1" : "1: run1*";
    std::vector<Row> want = {S("Data Acquisition"), S(first), S("2: <run2>")};
    for (const Row& row : DataTail(true, true)) want.push_back(row);
    wxMenu* menu = OpenData();
    ExpectRows(menu, want, first);
    ExpectRows(Submenu(menu, first.c_str()), SourceTable(0, true), first);
    ExpectRows(Submenu(menu, "2: <run2>"), SourceTable(1, false), "run2");
  }
}

// A run greys the acquisition's submenu alone; a loaded file's submenu and the commands for all
// files stay as they are offline.
TEST_F(DataMenus, DataMenuWhileRunning) {
  AddFile("run1");
  frame_->Runs().SetRunButtons(kOnline);
  wxMenu* menu = OpenData();
  ExpectRows(Submenu(menu, "Data Acquisition"), AcquisitionTable(false));
  ExpectRows(Submenu(menu, "1: run1"), SourceTable(0, true));
  std::vector<Row> want = {S("Data Acquisition"), S("1: run1")};
  for (const Row& row : DataTail(true, false)) want.push_back(row);
  ExpectRows(menu, want);
}

// Families of 100 ids: the 101st file gets no submenu.
TEST_F(DataMenus, DataMenuListsAtMostAHundredFiles) {
  for (int n = 0; n < 101; ++n) AddFile("f" + std::to_string(n));
  wxMenu* menu = OpenData();
  // One acquisition row, 100 file rows and the 8 rows of the tail: 109 items, although 101 files
  // are in the list.
  EXPECT_EQ(menu->GetMenuItemCount(), 1u + 100u + DataTail(true, false).size());
  ASSERT_NE(Submenu(menu, "100: f99"), nullptr);
  // The last Replace id is 623, directly below 624, the acquisition's Export Data. A 101st file
  // would take that id.
  EXPECT_EQ(Submenu(menu, "100: f99")->FindItemByPosition(0)->GetId(), 524 + 99);
  EXPECT_EQ(Submenu(menu, "101: f100"), nullptr);
}

// Unlike the Data menu's file ids, the Recalculate ids count the acquisition's source: it has 322,
// so the first file has 323. Its item follows the run state, while the files' items and Batch
// Process stay enabled in both states.
TEST_F(DataMenus, AnalysisMenuOverTheRunStates) {
  const std::string own_name = own_->display_name;
  AddFile("run1");
  AddFile("run2");
  for (int32_t state : {kOffline, kOnline}) {
    frame_->Runs().SetRunButtons(state);
    const bool offline = state == kOffline;
    wxMenu* menu = OpenAnalysis();
    ExpectRows(menu,
               {N(1242, "Configure", offline), N(1243, "Configure Channels", offline), kSeparator, S("Recalculate"),
                N(321, "Recalculate All", offline), kSeparator, N(1246, "Batch Process...")},
               "state " + std::to_string(state));
    ExpectRows(Submenu(menu, "Recalculate"),
               {N(322, (own_name + "\tAlt+1").c_str(), offline), N(323, "run1\tAlt+2"), N(324, "run2\tAlt+3")},
               "state " + std::to_string(state));
  }
}

TEST_F(DataMenus, RecalculateItemsPastTheNinthAndTheHundredth) {
  // Starting at 1 makes each name match its position, as the acquisition's source holds position
  // 0: f8 is the ninth item. Together they are 101 sources.
  for (int n = 1; n < 101; ++n) AddFile("f" + std::to_string(n));
  wxMenu* recalculate = Submenu(OpenAnalysis(), "Recalculate");
  ASSERT_NE(recalculate, nullptr);
  ASSERT_EQ(recalculate->GetMenuItemCount(), 100u) << "the 101st source has no item";
  EXPECT_EQ(recalculate->FindItemByPosition(8)->GetItemLabel(), "f8\tAlt+9");
  EXPECT_EQ(recalculate->FindItemByPosition(9)->GetItemLabel(), "f9") << "the tenth has no accelerator";
  // 322 + 99 = 421, the last id before 422, Reload All Files.
  EXPECT_EQ(recalculate->FindItemByPosition(99)->GetId(), 421);
}

// What the menus send reaches the operation it names.
TEST_F(DataMenus, CommandsReachTheWindowsOperations) {
  AddFile("B");
  AddFile("C");
  auto operations = std::make_unique<RecordingOperations>(frame_);
  // The window takes ownership in the next statement, so this plain pointer is how the test still
  // reads the calls.
  RecordingOperations* recorded = operations.get();
  frame_->Projects().SetDataMenuOperations(std::move(operations));
  // B is file 0 and C file 1, so 727 - 726 = 1 exports C. 422 becomes one reload per file and
  // passes over the acquisition's source. 123 would close a third file, which is not there, so no
  // call may follow.
  const struct {
    int id;
    std::vector<std::string> calls;
  } cases[] = {
      {121, {"close 0"}},  {122, {"close 1"}},  {424, {"reload 0"}}, {525, {"replace 1"}}, {627, {"remove 1"}},
      {624, {"export " + own_->display_name}},  {727, {"export C"}}, {322, {"analyse " + own_->display_name}},
      {422, {"reload 0", "reload 1"}},          {123, {}},           {1156, {}},           {1185, {}},
  };
  for (const auto& c : cases) {
    // Without this, a case would also be compared with the calls of those before it.
    recorded->calls.clear();
    Command(c.id);
    EXPECT_EQ(recorded->calls, c.calls) << c.id;
  }
}

// The window's own export: a closed file shows no dialog; a loaded one does.
TEST_F(DataMenus, ExportOfAClosedFileShowsNothing) {
  auto ui = std::make_unique<CountingUi>();
  CountingUi* counted = ui.get();
  frame_->Projects().SetProjectUi(std::move(ui));
  DataSource* closed = AddFile("closed");
  kordal::project::ReleaseDataSourceData(closed);
  // 726 is Export Data of file 0, the closed file added above.
  Command(726);
  EXPECT_EQ(counted->fileDialogs, 0);
}

}  // namespace
