// The main window's layout and project commands on a real window under Xvfb, with the file
// dialogs, message boxes and project writers replaced by fakes that record each call: the
// status bar's cycle controls, tiling real child frames, page changes, full screen, the save
// question and exit, the menus' items, the watermark's pixels, the project commands with their
// history and versions, saving a data source under another format, and the data sources
// the commands name, their deletion and their recalculation with its progress.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "app/shared/startup_settings.h"
#include "app/mdi/window_arrangement.h"
#include "app/projects/window_layout.h"
#include "app/status/cycle_controls.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "plot/data_list.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "project/unique_id.h"
#include "tests/support/synthetic_traces.h"
#include "tests/support/user_input.h"
#include "util/gui/messages.h"

namespace {

using kordal::test::RunEventLoopFor;
using namespace kordal::app;

// Answers queued by the test; every question and dialog is recorded.
struct FakeUi : ProjectUi {
  struct Dialog {
    FileDialogRequest request;
    // Set when the caller passed somewhere to store export options, so a test can tell which
    // commands offer tick boxes: 726 passes one, 114 passes null.
    bool options;
  };
  std::vector<Dialog> dialogs;
  // Used up front first, one entry for each dialog. An empty queue, or an entry that is itself
  // empty, stands for a cancelled dialog.
  std::deque<std::optional<FileChoice>> choices;
  std::optional<ExportOptions> ticked;  // what the user leaves ticked; none: the preset
  std::vector<wxString> questions;
  std::deque<int> answers;
  std::optional<wxString> text;

  std::optional<FileChoice> ChooseFile(wxWindow*, const FileDialogRequest& request, ExportOptions* options) override {
    // Recorded before the queue is looked at, so a cancelled dialog still counts in
    // dialogs.size().
    dialogs.push_back({request, options != nullptr});
    if (choices.empty()) return std::nullopt;
    std::optional<FileChoice> choice = choices.front();
    choices.pop_front();
    // The options are filled in only on a confirmed choice. On a cancel the caller's own values
    // stay, which is why the source keeps its preset mask after a cancelled export.
    if (choice && options) *options = ticked ? *ticked : ExportOptionsForType(choice->filter);
    return choice;
  }
  int Ask(wxWindow*, const wxString& message, const wxString&, int, bool) override {
    questions.push_back(message);
    // A question the test did not expect gets Cancel instead of waiting for input. Its text has
    // already been recorded, so the test can still see that it was asked.
    if (answers.empty()) return wxCANCEL;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  int selections = 0;
  // Set together with selectDataList before a command runs. The count gives the length of the plot
  // list handed back, and the flag decides whether NewDiagram makes a data list window or a
  // diagram.
  int selectionItems = 0;  // plots the dialog hands back; 0: cancelled
  bool selectDataList = false;
  std::optional<ChannelSelection> SelectChannels(wxWindow*, const ChannelSelectionRequest& request) override {
    ++selections;
    // These checks sit inside the fake, so they hold for each selection dialog that any test in
    // this fixture opens, without the test repeating them.
    EXPECT_EQ(request.mode, 2);
    EXPECT_EQ(request.pageSet, 7);
    EXPECT_NE(request.daq, nullptr);  // its statistic names and units go to the dialog
    if (selectionItems == 0) return std::nullopt;
    ChannelSelection selection;
    for (int i = 0; i < selectionItems; ++i) AppendPlot(&selection.plots);
    selection.dataList = selectDataList;
    return selection;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString& message, const wxString&, const wxString&) override {
    questions.push_back(message);
    return text;
  }
};

// Stands in for the project and data writers. Calls are recorded before success or failure is
// decided, so the vectors count attempts, and a test has to look at the project or source itself
// to learn what a failed attempt left behind.
struct FakeFiles : ProjectFiles {
  struct Save {
    wxString path;
    uint32_t version;
  };
  struct DataSave {
    wxString path;
    int32_t format;
    // A copy of output_mask as it was during the write. The command puts the preset back
    // afterwards, so the mask used for writing can be seen only here: a CSV export records 0x220
    // while the source ends at 0x22.
    uint32_t flags;
  };
  std::vector<wxString> loads;
  std::vector<Save> saves;
  std::vector<DataSave> dataSaves;
  bool loadWorks = true;
  bool saveWorks = true;

  bool LoadProject(const wxString& path, bool) override {
    loads.push_back(path);
    return loadWorks;
  }
  bool SaveProject(const wxString& path, bool, uint32_t version) override {
    saves.push_back({path, version});
    // An empty path fails even while saveWorks is true. SaveProjectWithoutAPath depends on this to
    // see an attempt recorded and the project still marked as changed.
    return saveWorks && !path.empty();
  }
  bool WriteDataSource(DataSource* source, const wxString& path, int32_t format,
                       const kordal::ifile::AcquisitionSetupView*) override {
    dataSaves.push_back({path, format, source->output_mask});
    // On failure the source's saved flag is left as it was, so the data still counts as unsaved.
    if (!saveWorks) return false;
    source->saved = 1;
    return true;
  }
};

// Each test gets a shown frame with both fakes and a history in place. Tests queue answers and
// choices first, then run a command or call the frame directly, and finally compare the fakes'
// records with the state of the project.
class MainFrameCommands : public kordal::test::MainFrameTest {
 protected:
  MainFrameCommands() : MainFrameTest("kordal_m2") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    MakeFrame(wxSize(1200, 700));
    auto ui = std::make_unique<FakeUi>();
    auto files = std::make_unique<FakeFiles>();
    // The plain pointers have to be taken before the moves below, because the unique_ptrs are
    // empty afterwards. They stay valid only as long as the frame keeps these fakes; a test that
    // installs another ProjectUi must stop using ui_.
    ui_ = ui.get();
    files_ = files.get();
    frame_->Projects().SetProjectUi(std::move(ui));
    frame_->Projects().SetProjectFiles(std::move(files));
    // 1126 is the command id of the first history entry, so Command(1126) opens whatever is at
    // index 0. The fixture owns the history and the frame is given a plain pointer, so history_
    // has to stay alive for as long as the frame uses it.
    history_ = std::make_unique<wxFileHistory>(kProjectHistorySize, 1126);
    frame_->Projects().SetProjectHistory(history_.get());
    frame_->Show();
    RunEventLoopFor(100);
  }

  ChildFrame* AddWindow(const wxString& title, int32_t tab) {
    auto* child = new ChildFrame(frame_, title);
    // The "frame_" prefix is what makes the window count as a plot window; PlotWindowTest shows
    // that one named "messages" does not. This counter belongs to the fixture and is separate from
    // the one NewDiagram uses for its own names.
    child->SetName(wxString::Format("frame_%d", ++names_));
    child->SetTabNumber(tab);
    child->Show();
    return child;
  }

  // A loaded data file as the list holds it: with a data file and an analysis.
  DataSource* AddSource(const std::string& file_name) {
    DataSource* source = frame_->Projects().CreateDAQDataSource();
    source->file_name = file_name;
    source->display_name = file_name;
    // CreateDAQDataSource makes an acquisition entry; clearing this flag turns it into an ordinary
    // file entry.
    source->acquisition = 0;
    // Has to come after both names are set, because the id is worked out from the file name and
    // the display name. ExportCommands compares it with UniqueIdOf on the same two strings.
    CalcUniqueID(source);
    return source;
  }

  FakeUi* ui_ = nullptr;
  FakeFiles* files_ = nullptr;
  std::unique_ptr<wxFileHistory> history_;
  int names_ = 0;
};

// ---- Layout --------------------------------------------------------------------------------

TEST_F(MainFrameCommands, CycleControlsFollowTheStatusBarWidth) {
  frame_->CreateStatusBar(1);
  frame_->Status().CreateCycleControls();
  // The second width makes the bar lay its controls out again after they were created, so the test
  // covers resizing as well as the first placement.
  for (int width : {1200, 700}) {
    frame_->SetSize(width, 600);
    RunEventLoopFor(100);
    wxStatusBar* bar = frame_->GetStatusBar();
    wxClientDC dc(bar);
    dc.SetFont(bar->GetFont());
    // The width of an "M" in the bar's own font is the unit of the layout. Measuring it here keeps
    // the expected positions right whatever font the display provides.
    const int cw = dc.GetTextExtent("M").GetWidth();
    wxSlider* slider = nullptr;
    wxTextCtrl* entry = nullptr;
    for (wxWindow* child : bar->GetChildren()) {
      if (auto* s = dynamic_cast<wxSlider*>(child)) slider = s;
      if (auto* e = dynamic_cast<wxTextCtrl*>(child)) entry = e;
    }
    ASSERT_TRUE(slider && entry);
    const int w = bar->GetSize().GetWidth();
    EXPECT_EQ(slider->GetSize().GetWidth(), SliderCharacters(w, cw) * cw) << width;
    // The entry is five characters wide and placed from the right edge. For a bar 1200 wide with a
    // character width of 10 it starts at 1200 - 20 - 50 - 4 = 1126, and the slider then has to end
    // 4 pixels before it, at 1122.
    EXPECT_EQ(entry->GetPosition().x, w - 20 - 5 * cw - 4) << width;
    EXPECT_EQ(slider->GetPosition().x + slider->GetSize().GetWidth() + 4, entry->GetPosition().x) << width;
  }
}

TEST_F(MainFrameCommands, TilesThreeWindowsVertically) {
  ChildFrame* w10 = AddWindow("Diagram 10", 0);
  ChildFrame* w2 = AddWindow("Diagram 2", 0);
  ChildFrame* w3 = AddWindow("Diagram 3", 0);
  // This title would sort ahead of the other three, so if tiling took in windows from another tab,
  // both the order and the number of tiles would change.
  ChildFrame* other_tab = AddWindow("Diagram 1", 1);
  RunEventLoopFor(50);
  const wxRect other_before = other_tab->GetRect();
  // The expected tiles fit an area 4 pixels smaller each way: 1001 by 601. Three windows take two
  // columns and two rows, so a tile is 500 by 300, and the odd pixel goes to the end of a full row
  // and to the last row. The third window does not end a full row, so it stays 500 wide.
  frame_->GetClientWindow()->SetSize(1005, 605);
  // Adding windows may have marked the project as changed. Clearing the mark here ties the final
  // check to the tiling alone.
  frame_->Projects().ClearModified();
  frame_->Windows().TileWindows(kTileVertically);
  EXPECT_EQ(w2->GetRect(), wxRect(0, 0, 500, 300));     // natural order: 2, 3, 10
  EXPECT_EQ(w3->GetRect(), wxRect(500, 0, 501, 300));   // end of the full row
  EXPECT_EQ(w10->GetRect(), wxRect(0, 300, 500, 301));  // the last row
  EXPECT_EQ(other_tab->GetRect(), other_before);
  EXPECT_TRUE(frame_->Projects().IsModified());
}

TEST_F(MainFrameCommands, TilingSkipsCollapsedWindowsAndDoesNothingWithoutWindows) {
  frame_->Projects().ClearModified();
  frame_->Windows().TileWindows(kTileHorizontally);
  EXPECT_FALSE(frame_->Projects().IsModified());  // no window: nothing happens
  ChildFrame* a = AddWindow("Diagram 1", 0);
  ChildFrame* b = AddWindow("Diagram 2", 0);
  b->Iconize(true);
  RunEventLoopFor(100);
  ASSERT_TRUE(b->IsCollapsed());
  const wxRect collapsed = b->GetRect();
  // One open window in 604 by 404 gets the whole area less 4 pixels each way, 600 by 400. The
  // collapsed strip is not given a share of it.
  frame_->GetClientWindow()->SetSize(604, 404);
  frame_->Windows().TileWindows(kTileHorizontally);
  EXPECT_EQ(a->GetRect(), wxRect(0, 0, 600, 400));
  // The strip kept its slot at the bottom of the smaller area, drawn above the tile.
  EXPECT_EQ(b->GetRect(), wxRect(collapsed.x, 404 - collapsed.height, collapsed.width, collapsed.height));
  // The last window in the draw order is painted on top, so the strip has to be at the back of
  // this vector or the tile would cover it.
  const std::vector<kordal::app::MdiChildFrame*> drawn = frame_->GetClientWindow()->GetDrawOrder();
  EXPECT_EQ(drawn.back(), b);
  EXPECT_EQ(frame_->Windows().CountPlotWindows(0, false), 1u);
  // Passing true counts collapsed windows too, which raises the result from one to two. A tab of
  // -1 accepts windows of any tab.
  EXPECT_EQ(frame_->Windows().CountPlotWindows(0, true), 2u);
  EXPECT_EQ(frame_->Windows().CountPlotWindows(-1, true), 2u);
}

TEST_F(MainFrameCommands, PlotWindowTest) {
  ChildFrame* plot = AddWindow("Diagram 1", 2);
  auto* other = new ChildFrame(frame_, "Messages");
  other->SetName("messages");
  other->Show();
  EXPECT_TRUE(frame_->Windows().IsPlotWindow(plot, 2));
  // A tab of -1 matches any tab, but the other conditions still apply: the name has to fit, the
  // window has to be shown, and a null pointer gives false.
  EXPECT_TRUE(frame_->Windows().IsPlotWindow(plot, -1));
  EXPECT_FALSE(frame_->Windows().IsPlotWindow(plot, 0));
  EXPECT_FALSE(frame_->Windows().IsPlotWindow(other, -1));
  EXPECT_FALSE(frame_->Windows().IsPlotWindow(nullptr, -1));
  plot->Hide();
  EXPECT_FALSE(frame_->Windows().IsPlotWindow(plot, 2));
}

TEST_F(MainFrameCommands, FullScreenTwiceRestoresWindowAndImage) {
  ASSERT_NE(frame_->GetToolBar(), nullptr);
  // The size the window manager gives the window, which full screen must give back.
  kordal::user_input::WaitUntilPlaced(frame_);
  const wxRect before = frame_->GetRect();
  Command(1219);
  RunEventLoopFor(300);
  EXPECT_TRUE(frame_->IsFullScreen());
  // The image stands for what the command would do next, not for the present state, so it is
  // EXIT_FULLSCREEN while the window fills the screen.
  EXPECT_STREQ(frame_->GetFullScreenImage(), "EXIT_FULLSCREEN");
  Command(1219);
  // The window manager gives the old size back in its own time, so the size is polled for up to
  // three seconds instead of being read straight after the command.
  kordal::user_input::LoopUntil([&] { return frame_->GetSize() == before.GetSize(); }, 3000);
  EXPECT_FALSE(frame_->IsFullScreen());
  EXPECT_STREQ(frame_->GetFullScreenImage(), "FULLSCREEN");
  EXPECT_EQ(frame_->GetSize(), before.GetSize());
}

// ---- Save question and exit ------------------------------------------------------------------

TEST_F(MainFrameCommands, SaveQuestion) {
  frame_->Projects().ClearModified();
  // Yes means the caller may go on with nothing left to save, so an unchanged project gives it
  // too. No means go on and drop the changes, and Cancel means stop.
  EXPECT_EQ(frame_->Projects().AskSaveProject(), wxYES);
  EXPECT_TRUE(ui_->questions.empty());  // answered unseen

  frame_->Projects().SetModified();
  ui_->answers = {wxNO};
  EXPECT_EQ(frame_->Projects().AskSaveProject(), wxNO);
  ui_->answers = {wxCANCEL};
  EXPECT_EQ(frame_->Projects().AskSaveProject(), wxCANCEL);
  EXPECT_EQ(ui_->questions.back(), "Do you want to save the current project?  Any changes made will otherwise be lost");

  // "Save" on a project with a file saves it in the current version.
  frame_->Projects().SetProjectPath("/tmp/p.kpj");
  ui_->answers = {wxYES};
  EXPECT_EQ(frame_->Projects().AskSaveProject(), wxYES);
  ASSERT_EQ(files_->saves.size(), 1u);
  EXPECT_EQ(files_->saves[0].path, "/tmp/p.kpj");
  EXPECT_EQ(files_->saves[0].version, 132u);
}

TEST_F(MainFrameCommands, SaveQuestionOnAProjectWithoutAFileRunsSaveAs) {
  frame_->Projects().SetModified();
  // Save As cancelled: the question answers Cancel, nothing saved.
  ui_->answers = {wxYES};
  // The choices queue is empty, so the Save As dialog counts as cancelled. Passing that on as
  // Cancel keeps the caller from going on after the user had asked for a save that did not happen.
  EXPECT_EQ(frame_->Projects().AskSaveProject(), wxCANCEL);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_EQ(ui_->dialogs[0].request.title, "Save Project");
  EXPECT_TRUE(files_->saves.empty());
  // A failed save answers Cancel too.
  files_->saveWorks = false;
  ui_->answers = {wxYES};
  ui_->choices = {FileChoice{(home_ / "a.kpj").string(), home_.string(), 0}};
  // The user chose a file, but the writer refused it. If this answered Yes, the caller would go on
  // and the unsaved changes would be lost.
  EXPECT_EQ(frame_->Projects().AskSaveProject(), wxCANCEL);
  // A save that worked answers Yes and names the project.
  files_->saveWorks = true;
  ui_->answers = {wxYES};
  ui_->choices = {FileChoice{(home_ / "a.kpj").string(), home_.string(), 0}};
  EXPECT_EQ(frame_->Projects().AskSaveProject(), wxYES);
  EXPECT_EQ(frame_->Projects().GetProjectPath(), wxString((home_ / "a.kpj").string()));
}

TEST_F(MainFrameCommands, ExitCanBeVetoed) {
  frame_->Runs().SetRunButtons(kRunOnline);
  // Only the status is set; no run is started. That is enough for the close to ask its online
  // question, and it is why the test puts the status back to offline by hand at the end.
  frame_->GetDAQ()->daq_status = DAQ_RUNNING;
  ui_->answers = {wxNO};
  Command(119);  // Exit Without Saving, declined
  RunEventLoopFor(50);
  EXPECT_FALSE(frame_->IsClosing());
  EXPECT_FALSE(frame_->IsExitWithoutSaving());  // the next close asks again
  EXPECT_EQ(ui_->questions.back(), "Are you sure you want to exit whilst online?");

  // Refused while the acquisition finishes: the choice is kept for the close that follows.
  frame_->GetDAQ()->daq_status = DAQ_FINISHING;
  Command(119);
  RunEventLoopFor(50);
  EXPECT_FALSE(frame_->IsClosing());
  EXPECT_TRUE(frame_->IsExitWithoutSaving());
  // A pending close is noted for the acquisition instead of a question being asked. The
  // exit-without-saving flag has to survive with it, or the later close would offer to save after
  // all.
  EXPECT_EQ(frame_->GetDAQ()->close_pending.load(), 1);
  frame_->GetDAQ()->daq_status = DAQ_OFFLINE;
  frame_->Runs().SetRunButtons(kRunOffline);
}

// ---- Menus and watermark ----------------------------------------------------------------------

TEST_F(MainFrameCommands, DiagramMenuWithoutAndWithWindows) {
  // FindItem comes first because wxMenu::IsEnabled asserts on an id the menu does not hold. As a
  // result, an absent item reads as disabled here.
  auto enabled = [](wxMenu* menu, int id) { return menu->FindItem(id) && menu->IsEnabled(id); };
  std::unique_ptr<wxMenu> menu(frame_->Windows().BuildDiagramMenu());
  for (int id : {1210, 5230, 5231, 5232, 5233}) EXPECT_FALSE(enabled(menu.get(), id)) << id;
  EXPECT_TRUE(enabled(menu.get(), 1207));
  EXPECT_TRUE(enabled(menu.get(), 1400));
  ChildFrame* child = AddWindow("Diagram 1", 0);
  child->Iconize(true);  // a collapsed window counts
  RunEventLoopFor(100);
  // Item states are settled when the menu is built, so a menu made before the window was added has
  // to be built again to show the change. The unique_ptr deletes it, since no menu bar or parent
  // menu owns it.
  menu.reset(frame_->Windows().BuildDiagramMenu());
  for (int id : {1210, 5230, 5231, 5232, 5233}) EXPECT_TRUE(enabled(menu.get(), id)) << id;
}

TEST_F(MainFrameCommands, ChangeSourcesMenu) {
  auto change_sources = [](wxMenu* menu) -> wxMenuItem* {
    for (wxMenuItem* item : menu->GetMenuItems())
      if (item->GetItemLabelText() == "Change Sources") return item;
    return nullptr;
  };
  // The acquisition's own source alone: present and disabled.
  frame_->Projects().CreateDAQDataSource();
  std::unique_ptr<wxMenu> menu(frame_->Projects().BuildPageMenu());
  wxMenuItem* item = change_sources(menu.get());
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->IsEnabled());

  AddSource("/data/b.dat");
  AddSource("/data/c.dat");
  menu.reset(frame_->Projects().BuildPageMenu());
  item = change_sources(menu.get());
  ASSERT_TRUE(item && item->IsEnabled() && item->GetSubMenu());
  wxMenu* sources = item->GetSubMenu();
  ASSERT_EQ(sources->GetMenuItemCount(), 3u);
  const char* from[] = {"From: DAQ", "From: /data/b.dat", "From: /data/c.dat"};
  const char* to[3][2] = {
      {"To: /data/b.dat", "To: /data/c.dat"}, {"To: DAQ", "To: /data/c.dat"}, {"To: DAQ", "To: /data/b.dat"}};
  // Ids count through the ordered pairs, source by source. With three sources there are 3 * 2 = 6
  // pairs, so group a and target b have the id 926 + 2a + b, and the last pair, c.dat to b.dat,
  // has 931. Each group leaves out its own source and keeps the others in list order.
  int id = 926;
  for (size_t a = 0; a < 3; ++a) {
    wxMenuItem* group = sources->FindItemByPosition(a);
    EXPECT_EQ(group->GetItemLabelText(), from[a]);
    for (size_t b = 0; b < 2; ++b) {
      wxMenuItem* target = group->GetSubMenu()->FindItemByPosition(b);
      EXPECT_EQ(target->GetId(), id++);
      EXPECT_EQ(target->GetItemLabelText(), to[a][b]);
    }
  }
}

TEST_F(MainFrameCommands, ChangeSourcesCommandNeedsAPair) {
  frame_->Projects().CreateDAQDataSource();
  frame_->Projects().ClearModified();
  Command(926);  // one source: no pair
  EXPECT_FALSE(frame_->Projects().IsModified());
  AddSource("/data/b.dat");
  Command(928);  // two sources have pairs 926 and 927 only
  EXPECT_FALSE(frame_->Projects().IsModified());
  // The first pair, from the acquisition's source to b.dat. It is a valid pair now, so the same id
  // that did nothing with one source changes the project.
  Command(926);
  EXPECT_TRUE(frame_->Projects().IsModified());
}

TEST_F(MainFrameCommands, PasteFollowsTheClipboard) {
  // Builds the menu afresh on each call, because whether paste is offered is decided from the
  // clipboard at that moment.
  auto paste_enabled = [this] {
    std::unique_ptr<wxMenu> menu(frame_->Windows().BuildDiagramMenu());
    return menu->IsEnabled(1203);
  };
  ASSERT_TRUE(wxTheClipboard->Open());
  auto* object = new wxCustomDataObject(wxDataFormat("application/vnd.meridel.diagram"));
  // Seven bytes are the characters of "frame_1" without the terminating null.
  object->SetData(7, "frame_1");
  // The clipboard takes ownership of the object, so the test must not delete it or use it again.
  wxTheClipboard->SetData(object);
  wxTheClipboard->Close();
  RunEventLoopFor(50);
  EXPECT_TRUE(paste_enabled());
  // While the clipboard is held open (by anyone), paste is not offered.
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_FALSE(paste_enabled());
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
  EXPECT_FALSE(paste_enabled());
}

TEST_F(MainFrameCommands, WatermarkIsEngravedAQuarterOfTheWayDown) {
  wxWindow* client = frame_->GetClientWindow();
  client->Refresh();
  RunEventLoopFor(300);
  const wxSize size = client->GetClientSize();
  const wxColour workspace = wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
  const auto level = [](const wxColour& c) { return c.Red() + c.Green() + c.Blue(); };
  const int dark = level(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
  const int light = level(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT));
  // The engraving uses colours around the workspace colour. If the theme's dark shadow were not
  // darker than the background, counting darker pixels would prove nothing, so the test stops
  // here.
  ASSERT_LT(dark, level(workspace));
  // Along the row a quarter of the way down the text's edges show darker and lighter
  // pixels; far below it the background is plain.
  const wxImage row =
      kordal::test::CaptureScreen(wxRect(client->ClientToScreen(wxPoint(0, size.y / 4)), wxSize(size.x, 1)));
  int darker = 0, lighter = 0, plain = 0, first = -1, last = -1;
  for (int x = 0; x < row.GetWidth(); ++x) {
    const wxColour c(row.GetRed(x, 0), row.GetGreen(x, 0), row.GetBlue(x, 0));
    if (c == workspace) {
      ++plain;
      continue;
    }
    if (first < 0) first = x;
    last = x;
    if (level(c) < level(workspace)) ++darker;
    if (level(c) > level(workspace)) ++lighter;
  }
  EXPECT_GT(darker, 4);
  // Some themes have a light colour no brighter than the workspace. No lighter pixels could appear
  // then, so the check applies only when they can.
  if (light > level(workspace)) {
    EXPECT_GT(lighter, 4);
  }
  // Centred across: the marks start and end about as far from either side.
  EXPECT_NEAR(first, size.x - 1 - last, 40);
  EXPECT_GT(plain, size.x / 4);  // the text itself is in the background colour
  const wxImage low =
      kordal::test::CaptureScreen(wxRect(client->ClientToScreen(wxPoint(0, size.y * 7 / 8)), wxSize(size.x, 1)));
  for (int x = 0; x < low.GetWidth(); x += 7)
    EXPECT_EQ(wxColour(low.GetRed(x, 0), low.GetGreen(x, 0), low.GetBlue(x, 0)), workspace) << x;
}

// ---- Project commands ---------------------------------------------------------------------------

TEST_F(MainFrameCommands, SaveAsInAnOlderVersionLeavesTheProjectAlone) {
  frame_->Projects().SetProjectPath("/old/p.kpj");
  frame_->Projects().SetModified();
  ui_->choices = {FileChoice{"/new/q.kpj", "/new", 26}};  // 18.6
  EXPECT_TRUE(frame_->Projects().SaveProjectAs());
  ASSERT_EQ(files_->saves.size(), 1u);
  // Saving in an older version works like exporting a copy: the call succeeds, but the project
  // keeps its path and its changed mark, so the next plain save still writes the current version
  // to the old file.
  EXPECT_EQ(files_->saves[0].version, 66u);
  EXPECT_EQ(frame_->Projects().GetProjectPath(), "/old/p.kpj");
  EXPECT_TRUE(frame_->Projects().IsModified());
  EXPECT_EQ(ui_->dialogs[0].request.name, "p.kpj");
  EXPECT_EQ(ui_->dialogs[0].request.wildcard, ProjectSaveWildcard());

  // These three filters write the current version, and each of them makes the new file the
  // project's own and clears the changed mark.
  for (int filter : {57, 58, 0}) {
    ui_->choices = {FileChoice{wxString::Format("/new/r%d.kpj", filter), "/new", filter}};
    EXPECT_TRUE(frame_->Projects().SaveProjectAs());
    EXPECT_EQ(files_->saves.back().version, 132u);
    EXPECT_EQ(frame_->Projects().GetProjectPath(), wxString::Format("/new/r%d.kpj", filter));
    EXPECT_FALSE(frame_->Projects().IsModified());
    // Marks the project as changed again, so the next pass shows that its own save clears the
    // mark.
    frame_->Projects().SetModified();
  }
  auto registry = OpenRegistry();
  // What is remembered is the folder from the dialog's choice, without the file name.
  EXPECT_EQ(registry->Read("Pathnames/Project", wxString()), "/new");
}

TEST_F(MainFrameCommands, SaveProjectWithoutAPath) {
  frame_->Projects().SetModified();
  // SaveCurrentProject opens no dialog. It passes the empty path to the writer, which refuses it,
  // so choosing Save As for an unnamed project is left to the command handler.
  EXPECT_FALSE(frame_->Projects().SaveCurrentProject());
  ASSERT_EQ(files_->saves.size(), 1u);
  EXPECT_TRUE(files_->saves[0].path.empty());
  EXPECT_TRUE(frame_->Projects().IsModified());
  // The command asks for a name instead.
  Command(107);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_EQ(ui_->dialogs[0].request.title, "Save Project");
  // With a name, 107 saves straight and 109 asks.
  frame_->Projects().SetProjectPath("/p/a.kpj");
  Command(107);
  EXPECT_EQ(files_->saves.back().path, "/p/a.kpj");
  EXPECT_EQ(ui_->dialogs.size(), 1u);
  Command(109);
  EXPECT_EQ(ui_->dialogs.size(), 2u);
}

TEST_F(MainFrameCommands, OpenThenCancelKeepsTheOldProject) {
  frame_->Projects().SetProjectPath("/p/old.kpj");
  frame_->Projects().SetModified();
  ui_->choices = {FileChoice{"/p/new.kpj", "/p", 0}};
  ui_->answers = {wxCANCEL};
  // The file is chosen first and the save question follows, so Cancel at the question comes after
  // the choice has been used up. The old project may be closed only after that question, which is
  // why its path is still there and nothing was loaded.
  frame_->Projects().OpenProject();
  EXPECT_TRUE(files_->loads.empty());
  EXPECT_EQ(frame_->Projects().GetProjectPath(), "/p/old.kpj");
  // The same for a project that has no file yet.
  frame_->Projects().SetProjectPath("");
  ui_->choices = {FileChoice{"/p/new.kpj", "/p", 0}};
  ui_->answers = {wxCANCEL};
  frame_->Projects().OpenProject();
  EXPECT_TRUE(files_->loads.empty());
  EXPECT_TRUE(frame_->Projects().IsModified());
  // Don't Save: the project closes and the chosen one loads.
  ui_->choices = {FileChoice{"/p/new.kpj", "/p", 0}};
  ui_->answers = {wxNO};
  frame_->Projects().OpenProject();
  ASSERT_EQ(files_->loads.size(), 1u);
  EXPECT_EQ(frame_->Projects().GetProjectPath(), "/p/new.kpj");
  EXPECT_FALSE(frame_->Projects().IsModified());
}

TEST_F(MainFrameCommands, HistoryKeepsThirtyAndWritesEverySlot) {
  // One more opening than there are slots: 31.kpj ends at index 0 and 1.kpj drops off the end,
  // which leaves 2.kpj at index 29.
  for (int i = 1; i <= 31; ++i) ASSERT_TRUE(frame_->Projects().OpenRecentProject(wxString::Format("/p/%d.kpj", i)));
  EXPECT_EQ(history_->GetCount(), 30u);
  EXPECT_EQ(history_->GetHistoryFile(0), "/p/31.kpj");
  EXPECT_EQ(history_->GetHistoryFile(29), "/p/2.kpj");
  // Reopening moves a project to the top.
  ASSERT_TRUE(frame_->Projects().OpenRecentProject("/p/10.kpj"));
  EXPECT_EQ(history_->GetHistoryFile(0), "/p/10.kpj");
  EXPECT_EQ(history_->GetCount(), 30u);
  {
    auto registry = OpenRegistry();
    for (int slot = 1; slot <= 30; ++slot)
      EXPECT_TRUE(registry->HasEntry(wxString::Format("/Project History/File%d", slot))) << slot;
    EXPECT_EQ(registry->Read("/Project History/File1", wxString()), "/p/10.kpj");
  }
  // A shorter history still writes all thirty slots, empty past its end.
  while (history_->GetCount() > 2) history_->RemoveFileFromHistory(2);
  ASSERT_TRUE(frame_->Projects().OpenRecentProject("/p/x.kpj"));
  auto registry = OpenRegistry();
  EXPECT_EQ(registry->Read("/Project History/File3", wxString("?")), "/p/31.kpj");
  // The default "?" tells a slot written as empty from one that was not written, since reading the
  // latter would return "?".
  EXPECT_EQ(registry->Read("/Project History/File4", wxString("?")), "");
  EXPECT_EQ(registry->Read("/Project History/File30", wxString("?")), "");
  // A failed load changes nothing.
  files_->loadWorks = false;
  EXPECT_FALSE(frame_->Projects().OpenRecentProject("/p/bad.kpj"));
  EXPECT_EQ(history_->GetHistoryFile(0), "/p/x.kpj");
  EXPECT_EQ(frame_->Projects().GetProjectPath(), "/p/x.kpj");
}

// The changes of every page would be lost, not only those of the page shown.
TEST_F(MainFrameCommands, ARecentProjectAsksForAChangedProjectWithWindowsOnAnyPage) {
  history_->AddFileToHistory("/p/recent.kpj");
  frame_->Projects().SetProjectPath("/p/current.kpj");
  frame_->Projects().InsertPage(-1);
  frame_->Projects().InsertPage(-1);
  // Going back to page 0 after adding the window hides it. The count below then comes to zero,
  // though the project does have a window that opening another project would close.
  frame_->Windows().SetTab(0);
  AddWindow("Diagram 1", 1);
  frame_->Windows().SetTab(0);
  RunEventLoopFor(100);
  ASSERT_EQ(frame_->Windows().CountPlotWindows(-1, true), 0u) << "no window is shown";
  // Unchanged: opened at once.
  frame_->Projects().ClearModified();
  Command(1126);
  ASSERT_TRUE(ui_->questions.empty());
  ASSERT_EQ(files_->loads.size(), 1u);
  // Changed: the question, and Cancel opens nothing.
  frame_->Windows().SetTab(0);
  AddWindow("Diagram 2", 1);
  frame_->Windows().SetTab(0);
  frame_->Projects().SetModified();
  ui_->answers = {wxCANCEL};
  Command(1126);
  ASSERT_EQ(ui_->questions.size(), 1u);
  EXPECT_EQ(ui_->questions[0], "Do you want to save the current project?  Any changes made will otherwise be lost");
  EXPECT_EQ(files_->loads.size(), 1u);
}

// The events a project's opening lets run find the display tick paused: it cannot draw windows
// the project is still making. The pause ends with the opening.
TEST_F(MainFrameCommands, TheDisplayTickWaitsWhileAProjectOpens) {
  frame_->Windows().StartTimer();
  // A value the counter would not plausibly have. If the opening ran no events, seen would still
  // be 99 and the check for 1 would fail, so the test also proves that the queued call ran during
  // the opening.
  uint32_t seen = 99;
  frame_->CallAfter([this, &seen] { seen = frame_->Windows().GetRenderTimer()->pauseCounter; });
  ASSERT_TRUE(frame_->Projects().OpenRecentProject("/p/a.kpj"));
  EXPECT_EQ(seen, 1u);
  EXPECT_EQ(frame_->Windows().GetRenderTimer()->pauseCounter, 0u);
}

// ---- New Diagram ---------------------------------------------------------------------------------

TEST_F(MainFrameCommands, NewDiagramWithoutSourcesOpensNoDialog) {
  ASSERT_EQ(frame_->Projects().GetDataSources(), nullptr);
  frame_->Projects().ClearModified();
  Command(1207);
  EXPECT_EQ(ui_->selections, 0);
  EXPECT_FALSE(frame_->Projects().IsModified());
  EXPECT_TRUE(frame_->GetChildFrames().empty());
}

TEST_F(MainFrameCommands, DataListColumnNarrowsFromTwentyFourItems) {
  AddSource("/data/a.dat");
  ui_->selectDataList = true;
  // The two counts on either side of the limit: 23 items keep the 150 wide column and 24 narrow it
  // to 135, while the window stays 320 by 505 for both.
  for (int items : {23, 24}) {
    ui_->selectionItems = items;
    frame_->Projects().ClearModified();
    frame_->Projects().NewDiagram();
    EXPECT_TRUE(frame_->Projects().IsModified());
    auto* child = dynamic_cast<ChildFrame*>(frame_->GetChildFrames().back());
    ASSERT_TRUE(child && child->GetDataList());
    EXPECT_EQ(child->GetSize(), wxSize(320, 505));
    int count = 0;
    // The items form a linked list, so the loop checks the width of each one and counts them in
    // the same pass. The count then confirms that no plot was dropped between the dialog and the
    // window.
    for (const PlotData* p = child->GetDataList()->GetItems(); p; p = p->next, ++count) {
      ASSERT_NE(p->columns, nullptr);
      EXPECT_EQ(p->columns->width, items == 23 ? 150 : 135) << items;
    }
    EXPECT_EQ(count, items);
  }
  // Cancelled: nothing made, nothing modified.
  ui_->selectionItems = 0;
  const size_t windows = frame_->GetChildFrames().size();
  frame_->Projects().ClearModified();
  frame_->Projects().NewDiagram();
  EXPECT_EQ(frame_->GetChildFrames().size(), windows);
  EXPECT_FALSE(frame_->Projects().IsModified());
}

TEST_F(MainFrameCommands, WindowTitlesStartAgainAfterCloseButNamesGoOn) {
  // NewDiagram opens no dialog without a source, so the call after the close needs one that is
  // still there.
  frame_->Projects().CreateDAQDataSource();  // the acquisition's source outlives the project
  ui_->selectDataList = true;
  ui_->selectionItems = 1;
  // Titles and names are counted separately. These six calls use frame_1 to frame_6; after the
  // close the title count starts again at 1, while the next window is named frame_7, so a name is
  // not used twice.
  for (int i = 0; i < 6; ++i) frame_->Projects().NewDiagram();
  EXPECT_EQ(frame_->GetChildFrames().back()->GetTitle(), "Datalist 6");
  frame_->Projects().ClearModified();
  EXPECT_TRUE(frame_->Projects().CloseProject());
  // The window list is checked once pending events have run, so that windows closed with the
  // project have had time to go.
  RunEventLoopFor(100);
  EXPECT_TRUE(frame_->GetChildFrames().empty());
  ui_->selectDataList = false;
  frame_->Projects().NewDiagram();
  ASSERT_EQ(frame_->GetChildFrames().size(), 1u);
  EXPECT_EQ(frame_->GetChildFrames()[0]->GetTitle(), "Diagram 1");
  EXPECT_EQ(frame_->GetChildFrames()[0]->GetName(), "frame_7");
}

// ---- Saving a data source under another format -------------------------------------------------

class ExportCommands : public MainFrameCommands {
 protected:
  DataSource* Loaded(const std::string& path) {
    DataSource* source = AddSource(path);
    source->saved = 0;
    return source;
  }
};

TEST_F(ExportCommands, CommandIdsChooseListsAndPresets) {
  DataSource* source = Loaded((home_ / "run.dat").string());
  frame_->Projects().ExportDataSource(source, 114);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_EQ(ui_->dialogs[0].request.wildcard, ExportListFor(114)->wildcard);
  EXPECT_EQ(ui_->dialogs[0].request.folder, wxString(home_.string()));
  EXPECT_EQ(ui_->dialogs[0].request.name, "run.dat");
  EXPECT_FALSE(ui_->dialogs[0].options);
  // The preset is applied before the dialog opens, so it is in place even though the empty queue
  // cancels the dialog.
  EXPECT_EQ(source->output_mask, 0x89u);  // cancelled: the preset stays
  frame_->Projects().ExportDataSource(source, 726);
  EXPECT_TRUE(ui_->dialogs.back().options);
  EXPECT_EQ(source->output_mask, 0x22u);
  // Any other id: a warning, no dialog, the flags as they were.
  source->output_mask = 0x1;
  frame_->Projects().ExportDataSource(source, 500);
  EXPECT_EQ(ui_->questions.back(), "Unexpected Save Id");
  EXPECT_EQ(ui_->dialogs.size(), 2u);
  EXPECT_EQ(source->output_mask, 0x1u);
}

TEST_F(ExportCommands, CsvAsPresetWritesResultsAndStatistics) {
  DataSource* source = Loaded((home_ / "run.dat").string());
  const wxString csv = (home_ / "out" / "run.csv").string();
  ui_->choices = {FileChoice{csv, (home_ / "out").string(), 1}};
  frame_->Projects().ExportDataSource(source, 726);
  ASSERT_EQ(files_->dataSaves.size(), 1u);
  EXPECT_EQ(files_->dataSaves[0].format, kFormatCsv);
  EXPECT_EQ(files_->dataSaves[0].flags, 0x220u);
  EXPECT_EQ(source->output_mask, 0x22u);  // back to the preset
  EXPECT_EQ(source->file_name, csv.utf8_string());
  // The id follows the new file name while the display name stays the same, so anything that finds
  // the source by id has to use the new value after an export.
  EXPECT_EQ(source->unique_id, UniqueIdOf(csv.utf8_string(), source->display_name));
  auto registry = OpenRegistry();
  EXPECT_EQ(registry->Read("Pathnames/SaveAs", wxString()), wxString((home_ / "out").string()));

  // 106 after a CSV export asks again rather than overwriting the CSV with an I-File.
  frame_->Projects().ExportDataSource(source, 106);
  EXPECT_EQ(ui_->dialogs.size(), 2u);
  // The choices queue is empty by now, so the second dialog is cancelled and the number of writes
  // stays at one.
  EXPECT_EQ(files_->dataSaves.size(), 1u);
}

TEST_F(ExportCommands, NoBoxTickedOrAFailedWriteKeepsTheNameAndId) {
  DataSource* source = Loaded((home_ / "run.dat").string());
  const uint32_t id = source->unique_id;
  // The dialog is confirmed with every box cleared. With nothing to write the command has to stop
  // before the writer, as a write would go on to change the source's name and id.
  ui_->ticked = ExportOptions{false, false, false, false, false};
  ui_->choices = {FileChoice{(home_ / "x.mat").string(), home_.string(), 2}};
  frame_->Projects().ExportDataSource(source, 726);
  EXPECT_TRUE(files_->dataSaves.empty());
  EXPECT_EQ(source->unique_id, id);
  EXPECT_EQ(source->file_name, (home_ / "run.dat").string());

  // With ticked empty again the fake takes the options that belong to the chosen type, so this
  // time the export reaches the writer. One attempt is recorded, and its failure has to leave the
  // name and id alone.
  ui_->ticked.reset();
  files_->saveWorks = false;
  ui_->choices = {FileChoice{(home_ / "x.mat").string(), home_.string(), 2}};
  frame_->Projects().ExportDataSource(source, 726);
  ASSERT_EQ(files_->dataSaves.size(), 1u);
  EXPECT_EQ(files_->dataSaves[0].format, kFormatMatlab);
  EXPECT_EQ(source->unique_id, id);
  EXPECT_EQ(source->file_name, (home_ / "run.dat").string());
}

TEST_F(ExportCommands, SaveAcquisitionAsThenSaveAgain) {
  DataSource* source = Loaded("DAQ");
  // Never saved: 106 shows the dialog with the one I-File type, in documents/KordalRT.
  frame_->Projects().ExportDataSource(source, 106);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_EQ(ui_->dialogs[0].request.wildcard, "AVL I-File (*.*)|*.*");
  EXPECT_EQ(ui_->dialogs[0].request.name, "DAQ");
  EXPECT_TRUE(ui_->dialogs[0].request.folder.EndsWith("/KordalRT")) << ui_->dialogs[0].request.folder;
  const wxString path = (home_ / "daq.001").string();
  ui_->choices = {FileChoice{path, home_.string(), 0}};
  // A successful write through 108 gives the source a real path and an I-File format. Both matter
  // to 106 afterwards, which would otherwise show the dialog again.
  frame_->Projects().ExportDataSource(source, 108);
  ASSERT_EQ(files_->dataSaves.size(), 1u);
  EXPECT_EQ(files_->dataSaves[0].flags, 0x89u);
  // Written as an I-File: 106 now saves straight to it.
  frame_->Projects().ExportDataSource(source, 106);
  EXPECT_EQ(ui_->dialogs.size(), 2u);
  ASSERT_EQ(files_->dataSaves.size(), 2u);
  EXPECT_EQ(files_->dataSaves[1].path, path);
  EXPECT_EQ(files_->dataSaves[1].format, kFormatIFile);
}

}  // namespace

namespace {

// Two Otto-cycle cylinders over three cycles in place of the source's empty data file.
void GiveOttoCylinders(DataSource* source) {
  synthetic::Engine layout;
  layout.samples_per_revolution = 720;
  layout.cycles = 3;
  layout.tdc_offsets = {0.0f, 360.0f};
  FilePtr file = synthetic::Make_Otto_File(layout);
  // The source holds its data file by plain pointer, so the old one has to be freed before it is
  // replaced. release() then hands the new file to the source; without it the file would be freed
  // when this function returns.
  FileDataDeleter()(source->file);
  source->file = file.release();
  // Puts the source at the state the recalculation tests start from; a finished analysis takes it
  // from 1 to 3.
  source->analysis_state = 1;
}

TEST_F(MainFrameCommands, TheCommandsNumberOfASourceLeavesOutTheAcquisitionsOwn) {
  DataSource* own = frame_->Projects().CreateDAQDataSource();
  // Tells the commands which list entry is the acquisition's own. The numbering then passes over
  // it: the list places are own 0, a 1 and b 2, while FindDataSource gives a for 0 and b for 1.
  frame_->GetDAQ()->daq_source = own;
  DataSource* a = AddSource("a.ifl");
  DataSource* b = AddSource("b.ifl");
  EXPECT_EQ(frame_->Projects().FindDataSource(0), a);
  EXPECT_EQ(frame_->Projects().FindDataSource(1), b);
  EXPECT_EQ(frame_->Projects().FindDataSource(2), nullptr);
  EXPECT_EQ(frame_->Projects().FindDataSource(-1), nullptr);
  frame_->Projects().DeleteDataSource(own);  // the acquisition keeps it
  EXPECT_EQ(frame_->Projects().GetDataSources(), own);
  frame_->Projects().DeleteDataSource(a);
  EXPECT_EQ(frame_->Projects().FindDataSource(0), b);
  // The stored index is the place in the list, with the acquisition's own source counted, so b
  // moves from 2 to 1 and not to 0. From here on the pointer a must not be used.
  EXPECT_EQ(b->index, 1);
  EXPECT_EQ(own->next, b);
}

TEST_F(MainFrameCommands, RecalculateAnalysesTheSourceAtItsListPlaceAfterAsking) {
  DataSource* own = frame_->Projects().CreateDAQDataSource();
  frame_->GetDAQ()->daq_source = own;
  DataSource* engine = AddSource("engine.ifl");
  GiveOttoCylinders(engine);

  ui_->answers = {wxNO};
  Command(323);  // list place 1: the acquisition's own source is at 0
  ASSERT_EQ(ui_->questions.size(), 1u);
  EXPECT_EQ(ui_->questions[0], "Are you sure you want to recalculate analysis for engine.ifl?");
  // The answer No has to leave the state at 1; a change here would mean that work began before the
  // question was answered.
  EXPECT_EQ(engine->analysis_state, 1);

  ui_->answers = {wxYES};
  Command(323);
  EXPECT_EQ(engine->analysis_state, 3);
  ASSERT_NE(engine->analysis, nullptr);
  // One configuration for each of the two cylinders in the synthetic file.
  EXPECT_EQ(engine->analysis->number_of_configs, 2u);
  EXPECT_EQ(own->analysis_state, 1) << "only the source asked about";
  EXPECT_EQ(frame_->Status().GetProgressValue(), -1) << "the progress ends with the command";

  ui_->answers = {wxYES};
  Command(321);
  EXPECT_EQ(ui_->questions.back(), "Are you sure you want to recalculate all analysis?");
  EXPECT_EQ(engine->analysis_state, 3);
  // Configured; a data file without channels has nothing to analyse.
  EXPECT_EQ(own->analysis_state, 2);
}

TEST_F(MainFrameCommands, TheAnalysisProgressReachesTheStatusBar) {
  DataSource* engine = AddSource("engine.ifl");
  GiveOttoCylinders(engine);
  // Fixes the number of processors, so the analysis runs the same way whatever machine the test is
  // on.
  frame_->Projects().SetAnalysisProcessorsForTesting(2);
  {
    // The inner block decides when this object is destroyed. Its progress can be read while it
    // lives, and the checks after the block show that the status bar has gone back to -1, meaning
    // no progress.
    ProgressDialog progress("engine.ifl", wxEmptyString, 101, frame_);
    frame_->Projects().AnalyseDataSource(engine, &progress, true);
    // The last step filtered the second of two channels.
    EXPECT_EQ(frame_->Status().GetProgressValue(), 50);
    // The workers' wait shows the share collected: all of them at the end.
    frame_->Projects().DoAnalysis(engine, &progress);
    EXPECT_EQ(frame_->Status().GetProgressValue(), 100);
  }
  EXPECT_EQ(engine->analysis_state, 3);
  EXPECT_EQ(frame_->Status().GetProgressValue(), -1);
  EXPECT_EQ(frame_->Status().GetRecordingProgress(), 0);
}

}  // namespace
