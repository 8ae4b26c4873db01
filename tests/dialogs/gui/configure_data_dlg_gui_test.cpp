// The Configure Data dialog on the display: the data sets it offers, the list with its icons,
// the button states, Delete (the question, the main window's views held and rebuilt), Edit
// without a change, Save and Save As through the host, Save XPA byte for byte, a time
// channel resampled through the Abscissa button, and a screenshot of the list.
#include "dialogs/configure_data_dlg.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/numformatter.h>

#include <cstdlib>
#include <cstring>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "dialogs/edit_channel_dlg.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/user_input.h"

namespace {

using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;
using namespace kordal::dialogs;
namespace fs = std::filesystem;

// Takes the main window's place behind the dialog. The callbacks with something to do append a
// word to calls, so one comparison of the vector checks which were made, how often and in what
// order; nothing reaches the disk.
class RecordingHost : public ConfigureDataHost {
 public:
  void HoldViews() override { calls.push_back("hold"); }
  void ReleaseViews() override { calls.push_back("release"); }
  void ClearAllDiagrams() override { calls.push_back("clear"); }
  // The mask is read from the source while the call runs, so the entry shows what the dialog had
  // put there for the save, even if it restores the old mask afterwards. Returning true sends the
  // dialog down its success path.
  bool SaveDataSource(DataSource* source, const std::string& path, int32_t format) override {
    calls.push_back("save " + path + " " + std::to_string(format) + " mask " + std::to_string(source->output_mask));
    return true;
  }
  void ExportDataSource(DataSource*) override { calls.push_back("export"); }
  EngineDatabase* Engines() override { return nullptr; }
  std::vector<std::string> calls;
};

class ConfigureDataDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = CrankFile(2, 3);
    file_->samples_per_degree = 20.0f;
    file_->time_resolution = 0.01;
    const double speed = 1500.0;
    // The parameter is listed after the channels: with the three channels of the file it makes the
    // fourth row, index 3.
    Add_File_Parameter(file_.get(), "Speed", "rpm", "Engine speed", VALUE_DOUBLE, &speed);
    daq_.acquisition = 1;
    daq_.display_name = "Data Acquisition";
    daq_.next = &source_;
    source_.file = file_.get();
    source_.display_name = "Run 1";
    source_.file_name = "/data/run1.ifl";
    source_.format = kIFileFormat;
    // Starting as saved keeps the Save button off and lets a test see an edit or a deletion by
    // saved falling to 0.
    source_.saved = 1;
    source_.output_mask = 3;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    // Destroy on a top-level window only queues it for deletion, which happens in the event loop.
    // The short run of the loop lets the frame really go before the next test makes its own.
    parent_->Destroy();
    RunLoopFor(20);
  }
  // Builds the dialog with a question hook that records the text and returns answer_ as it stands
  // at that moment, so a test can change its answer after opening. No data set is current yet;
  // tests call SetCurrent themselves. The caller's pointer is a local of the test body and dies
  // before TearDown destroys the parent frame, which would otherwise delete its child a second
  // time.
  std::unique_ptr<ConfigureDataDlg> Open() {
    auto dialog = std::make_unique<ConfigureDataDlg>(parent_, &daq_, &host_);
    ConfigureDataUi ui;
    ui.ask = [this](const wxString& text, int) {
      questions_.push_back(text.utf8_string());
      return answer_;
    };
    dialog->SetUi(ui);
    return dialog;
  }
  // Adds the row to the selection and leaves other rows as they are, so two calls select two rows.
  // Buttons are checked right afterwards with no loop run in between, so the dialog has to react
  // before this call returns.
  static void Select(ConfigureDataDlg& dialog, long row) {
    dialog.List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  static bool Enabled(ConfigureDataDlg& dialog, int id) { return dialog.Button(id)->IsEnabled(); }

  LogCapture log_{LOG_SILENT};
  FilePtr file_;
  DataSource daq_, source_;
  RecordingHost host_;
  wxFrame* parent_ = nullptr;
  std::vector<std::string> questions_;
  int answer_ = wxYES;
};

TEST_F(ConfigureDataDialog, OnlyTheAcquisitionsSourceOffersNothing) {
  // Cutting the chain leaves the acquisition alone. It is never offered, so the choice is empty
  // and disabled and the buttons that act on data are off, while OK still works.
  daq_.next = nullptr;
  auto dialog = Open();
  dialog->SetCurrent(0);
  EXPECT_FALSE(dialog->DataSetChoice()->IsEnabled());
  EXPECT_EQ(dialog->DataSetChoice()->GetCount(), 0u);
  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
  for (int id : {kConfigureDataEditId, kConfigureDataDeleteId, kConfigureDataAbscissaId, kConfigureDataEngineId,
                 kConfigureDataSaveXPAId, kConfigureDataSaveId, kConfigureDataSaveAsId})
    EXPECT_FALSE(Enabled(*dialog, id)) << id;
  EXPECT_TRUE(Enabled(*dialog, wxID_OK));
  EXPECT_EQ(dialog->GetTitle(), "Configure Data");
  // A position past the listed sources makes none current.
  daq_.next = &source_;
  // One source is listed, so position 0 is the last valid one and 1 is the first past the end.
  dialog->SetCurrent(1);
  EXPECT_EQ(dialog->Current(), nullptr);
  EXPECT_EQ(dialog->List()->GetItemCount(), 0);
}

TEST_F(ConfigureDataDialog, ListsTheChannelsAndParametersWithTheirButtons) {
  auto dialog = Open();
  dialog->SetCurrent(0);
  EXPECT_EQ(dialog->Current(), &source_);
  EXPECT_EQ(dialog->DataSetChoice()->GetStringSelection(), "Run 1");
  wxListCtrl* list = dialog->List();
  // Three channels and one parameter. This is an ASSERT because the lines below read row 3.
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->GetItemText(0, 7), "1 deg");
  EXPECT_EQ(list->GetItemText(3, 0), "4");
  EXPECT_EQ(list->GetItemText(3, 3), "Parameter");
  // The locale's formatter ("1,500.00" in English; the test runs in the "C" locale).
  EXPECT_EQ(list->GetItemText(3, 5), wxNumberFormatter::ToString(1500.0, 2, wxNumberFormatter::Style_WithThousandsSep));
  EXPECT_EQ(list->GetColumnCount(), 8);
  // With nothing selected Edit is already on but Abscissa is off; selecting a channel turns
  // Abscissa on.
  EXPECT_TRUE(Enabled(*dialog, kConfigureDataEditId));
  EXPECT_FALSE(Enabled(*dialog, kConfigureDataAbscissaId));
  EXPECT_FALSE(Enabled(*dialog, kConfigureDataSaveId)) << "saved";
  EXPECT_FALSE(Enabled(*dialog, kConfigureDataSaveXPAId)) << "no embedded parameter file";
  Select(*dialog, 0);
  EXPECT_TRUE(Enabled(*dialog, kConfigureDataAbscissaId));
  // Row 0 is still selected, so the state checked is that of a channel and the parameter together,
  // which cannot be edited.
  Select(*dialog, 3);
  EXPECT_FALSE(Enabled(*dialog, kConfigureDataEditId));
  // The picture is taken only when the variable names an existing folder, so an ordinary run skips
  // the block. The null test has to come first, as a path cannot be built from a null pointer.
  if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR"); folder && fs::is_directory(folder)) {
    // These changes give the picture rows of other kinds. They come after the checks above and
    // need SetCurrent to fill the list again from the altered file.
    file_->channels[1].abscissa.type = ABSCISSA_TIME;
    file_->channels[2].type = 20;
    dialog->SetCurrent(0);
    dialog->Show();
    RunLoopFor(300);
    wxWindowDC dc(dialog.get());
    const wxSize size = dialog->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    // A bitmap must not be selected into a device context while it is used elsewhere, so it is
    // released before it is saved.
    memory.SelectObject(wxNullBitmap);
    bitmap.SaveFile((fs::path(folder) / "configure-data.png").string(), wxBITMAP_TYPE_PNG);
    dialog->Hide();
  }
}

TEST_F(ConfigureDataDialog, DeleteAsksRemovesAndRebuildsTheViews) {
  // The assignment frees the file SetUp made, along with its Speed parameter, and source_.file
  // dangles until it is set again below. Nothing may use the source in between.
  file_ = CrankFile(2, 4);
  const double speed = 1500.0;
  Add_File_Parameter(file_.get(), "Speed", "rpm", "Engine speed", VALUE_DOUBLE, &speed);
  file_->channels[3].loaded = 0;  // never in use: goes with any deletion
  source_.file = file_.get();
  auto dialog = Open();
  dialog->SetCurrent(0);
  ASSERT_EQ(dialog->List()->GetItemCount(), 4);  // three channels and the parameter
  // Row 3 is the parameter, not a channel. The question therefore shows an empty name, and a Yes
  // removes no loaded channel: only the unused fourth one goes, 4 to 3, and the parameter stays.
  Select(*dialog, 3);
  answer_ = wxNO;
  dialog->DeleteChannels();
  EXPECT_EQ(questions_, std::vector<std::string>{"Are you sure you want to delete channel ''?"});
  EXPECT_EQ(file_->number_of_channels, 4u) << "No keeps everything";
  answer_ = wxYES;
  dialog->DeleteChannels();
  EXPECT_EQ(file_->number_of_channels, 3u) << "only the unused channel";
  // The whole vector is compared, which also proves that the No above called nothing. Diagrams are
  // cleared between hold and release, while the views are held.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"hold", "clear", "release"}));
  EXPECT_EQ(source_.saved, 0);
  // P1 and P2 go, 3 to 1, which leaves P3 and the parameter as the two rows. With two rows
  // selected the question no longer names a channel.
  Select(*dialog, 0);
  Select(*dialog, 1);
  dialog->DeleteChannels();
  EXPECT_EQ(questions_.back(), "Are you sure you want to delete the selected channels?");
  ASSERT_EQ(file_->number_of_channels, 1u);
  ASSERT_EQ(dialog->List()->GetItemCount(), 2);
  EXPECT_EQ(dialog->List()->GetItemText(0, 0), "1") << "numbered from 1 again";
  EXPECT_EQ(dialog->List()->GetItemText(0, 1), "P3");
  EXPECT_EQ(dialog->List()->GetItemText(1, 0), "2");
}

TEST_F(ConfigureDataDialog, EditWithoutAChangeLeavesSaveAsItWas) {
  auto dialog = Open();
  ConfigureDataUi ui;
  int edits = 0;
  // Runs in place of the modal loop and returns OK without touching the dialog. OK alone must not
  // count as a change.
  ui.showModal = [&](wxDialog&) {
    ++edits;
    return static_cast<int>(wxID_OK);
  };
  dialog->SetUi(ui);
  dialog->SetCurrent(0);
  Select(*dialog, 0);
  Press(*dialog, kConfigureDataEditId);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(source_.saved, 1);
  EXPECT_FALSE(Enabled(*dialog, kConfigureDataSaveId));
  // An edit that stored a value marks the source unsaved, and Save follows.
  ui.showModal = [&](wxDialog& shown) {
    // The reference cast throws if some other dialog is shown, so a wrong window fails the test
    // instead of passing unnoticed. The flag is what tells the caller that a value was stored.
    dynamic_cast<EditChannelDlg&>(shown).changed = true;
    return static_cast<int>(wxID_OK);
  };
  dialog->SetUi(ui);
  // Selected again because the selection would be gone had the first edit refilled the list.
  Select(*dialog, 0);
  Press(*dialog, kConfigureDataEditId);
  EXPECT_EQ(source_.saved, 0);
  EXPECT_TRUE(Enabled(*dialog, kConfigureDataSaveId));
}

TEST_F(ConfigureDataDialog, SaveWritesAnIFileOrChoosesANameAndSaveXPAWritesTheBlock) {
  auto dialog = Open();
  dialog->SetCurrent(0);
  // The source is still marked saved, so the button is disabled, yet Press reaches the handler all
  // the same. What is tested is the handler, not the button state.
  Press(*dialog, kConfigureDataSaveId);
  // The source's mask is 3, but the host sees 137 during the call; the next check finds 3 again.
  // The dialog swaps the mask for the save only.
  EXPECT_EQ(host_.calls, std::vector<std::string>{"save /data/run1.ifl 1 mask 137"});
  EXPECT_EQ(source_.output_mask, 3u) << "the mask restored";
  source_.format = 2;  // read from a CSV file
  // With a format other than the I-File one, Save takes the same way as Save As, so the two
  // presses add two exports to the one save: three calls.
  Press(*dialog, kConfigureDataSaveId);
  Press(*dialog, kConfigureDataSaveAsId);
  EXPECT_EQ(host_.calls.size(), 3u);
  EXPECT_EQ(host_.calls[1], "export");
  EXPECT_EQ(host_.calls[2], "export");

  // The length is given because the text holds a zero byte: 8 for the section, 2 for the line end,
  // 7 for the entry, then the zero and 0xff, 19 in all. Without it the string would stop at 17 and
  // the test could not show that the block is written by size.
  const std::string bytes("[Engine]\r\nBore=86\0\xff", 19);
  file_->parameter_file = static_cast<char*>(malloc(bytes.size()));
  std::memcpy(file_->parameter_file, bytes.data(), bytes.size());
  file_->parameter_file_size = bytes.size();
  // A path with backslashes, of which only engine.xpa may be offered. std::filesystem on a POSIX
  // system takes the whole string for one name, so the dialog has to split it otherwise.
  std::strcpy(file_->parameter_file_name, "C:\\Tests\\engine.xpa");
  // Making the source current again lets the dialog notice the new block and switch Save XPA on.
  dialog->SetCurrent(0);
  EXPECT_TRUE(Enabled(*dialog, kConfigureDataSaveXPAId));
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("kordal_cfgdata_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::string offered;
  ConfigureDataUi ui;
  ui.parameterFile = [&](const wxString& name) {
    offered = name.utf8_string();
    return std::optional<wxString>(wxString::FromUTF8((folder / offered).string()));
  };
  ui.ask = [this](const wxString& text, int) {
    questions_.push_back(text.utf8_string());
    return static_cast<int>(wxOK);
  };
  dialog->SetUi(ui);
  Press(*dialog, kConfigureDataSaveXPAId);
  EXPECT_EQ(offered, "engine.xpa");
  std::ifstream in(folder / "engine.xpa", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  // The chosen path is now the folder itself. A directory cannot be opened for writing, which
  // brings up the error message.
  ui.parameterFile = [&](const wxString&) { return std::optional<wxString>(wxString::FromUTF8(folder.string())); };
  dialog->SetUi(ui);
  Press(*dialog, kConfigureDataSaveXPAId);
  EXPECT_EQ(questions_.back(), "Could not open parameter file for output");
  fs::remove_all(folder);
}

TEST_F(ConfigureDataDialog, TheAbscissaButtonResamplesATimeChannel) {
  // The file belongs to this test and source_ only borrows it, which is why the pointer is cleared
  // at the end, before the file goes.
  FilePtr time = TimeFile(50, 10);
  time->time_resolution = 0.01;
  source_.file = time.get();
  auto dialog = Open();
  ConfigureDataUi ui;
  std::string caption, initial;
  ui.resolution = [&](const wxString& c, const wxString& i) {
    caption = c.utf8_string();
    initial = i.utf8_string();
    return std::optional<wxString>("0.2");
  };
  dialog->SetUi(ui);
  dialog->SetCurrent(0);
  EXPECT_EQ(dialog->List()->GetItemText(0, 7), "0.1 ms (10 x 0.01 ms)");
  Select(*dialog, 0);
  ASSERT_TRUE(Enabled(*dialog, kConfigureDataAbscissaId)) << "time rows too";
  Press(*dialog, kConfigureDataAbscissaId);
  EXPECT_EQ(caption, "Edit Abscissa (T1)");
  EXPECT_EQ(initial, "0.1");
  // 0.2 ms divided by the base step of 0.01 ms gives 20. The 50 samples at 0.1 ms cover 5 ms,
  // which at 0.2 ms needs 25.
  EXPECT_EQ(time->channels[0].abscissa.resolution[0], 20u);
  EXPECT_EQ(time->channels[0].abscissa.samples[0], 25u);
  EXPECT_EQ(dialog->List()->GetItemText(0, 7), "0.2 ms (20 x 0.01 ms)");
  EXPECT_EQ(source_.saved, 0);
  source_.file = nullptr;
}

// A resolution the user's locale cannot read is refused naming the field and the text, and the
// entry opens again on what was typed; Cancel there leaves the channel as it was, and a number
// written as the locale writes it is taken.
TEST_F(ConfigureDataDialog, ATypedTimeResolutionThatDoesNotReadIsRefusedAndAskedAgain) {
  struct Case {
    const char* locale;
    std::vector<const char*> typed;  // the entries in turn; past them, Cancel
    std::vector<std::string> refusals;
    uint32_t resolution;  // in base steps of 0.01 ms
  };
  // The channel starts at 10 steps, so 10 in the last column means unchanged, and an accepted 0,3
  // gives 0.3 / 0.01 = 30. The upper limit in the messages is the largest 32-bit count of steps:
  // 4294967295 x 0.01 ms = 42949672.95 ms.
  const Case cases[] = {
      {"C",
       {"abc", "0,2"},
       {"Resolution (ms): \"abc\" is not a number.", "Resolution (ms): \"0,2\" is not a number here: write it as 0.2."},
       10},
      {"C", {"0,2", "0.2"}, {"Resolution (ms): \"0,2\" is not a number here: write it as 0.2."}, 20},
      {"de_DE.UTF-8", {"0.2"}, {"Resolution (ms): \"0.2\" is not a number here: write it as 0,2."}, 10},
      {"de_DE.UTF-8", {"0,3"}, {}, 30},
      // A resolution the channel cannot take was once dropped without a word.
      {"C", {"0"}, {"Resolution (ms): \"0\" is not between 1e-09 and 42949672.95."}, 10},
      {"C", {"-5"}, {"Resolution (ms): \"-5\" is not between 1e-09 and 42949672.95."}, 10},
      {"C", {"1e308"}, {"Resolution (ms): \"1e308\" is not between 1e-09 and 42949672.95."}, 10},
      {"C", {"99999999999", "0.3"}, {"Resolution (ms): \"99999999999\" is not between 1e-09 and 42949672.95."}, 30},
  };
  // Copied into a string because later setlocale calls may overwrite the text the returned pointer
  // leads to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.front()) + " in " + c.locale);
    FilePtr time = TimeFile(50, 10);
    time->time_resolution = 0.01;
    source_.file = time.get();
    auto dialog = Open();
    ConfigureDataUi ui;
    std::vector<std::string> initials;
    // The number of recorded initials is the number of times the entry has opened, so opening n
    // gets typed[n - 1] and the first one past the script gets Cancel. Without that end a refused
    // entry would be asked for ever.
    ui.resolution = [&](const wxString&, const wxString& initial) -> std::optional<wxString> {
      initials.push_back(initial.utf8_string());
      if (initials.size() > c.typed.size()) return std::nullopt;
      return wxString(c.typed[initials.size() - 1]);
    };
    ui.ask = [&](const wxString& text, int) {
      questions_.push_back(text.utf8_string());
      return static_cast<int>(wxOK);
    };
    // The vector belongs to the fixture and outlives a round of the loop; without the clear, a
    // case would also see the refusals of those before it.
    questions_.clear();
    dialog->SetUi(ui);
    dialog->SetCurrent(0);
    Select(*dialog, 0);
    // The locale is changed only around the press and put back at once, so that filling the dialog
    // and the later checks run in the usual one. A null return means the locale is not installed.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, c.locale)) << "no " << c.locale << ": scripts/setup builds it";
    Press(*dialog, kConfigureDataAbscissaId);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(questions_, c.refusals);
    // Starts at 1 because the first opening shows the channel's present resolution, not something
    // typed. For 0,2 followed by 0.2, the second opening must show 0,2.
    for (size_t n = 1; n < initials.size(); ++n) EXPECT_EQ(initials[n], c.typed[n - 1]) << "opened again on it";
    EXPECT_EQ(time->channels[0].abscissa.resolution[0], c.resolution);
    source_.file = nullptr;
  }
}

TEST_F(ConfigureDataDialog, ACrankAngleAbscissaIsOnlyShown) {
  auto dialog = Open();
  ConfigureDataUi ui;
  std::string title;
  // A crank-angle channel goes through the modal dialog hook, not the resolution prompt that time
  // channels use. Even OK must leave the channel and the saved flag alone.
  ui.showModal = [&](wxDialog& shown) {
    title = shown.GetTitle().utf8_string();
    return static_cast<int>(wxID_OK);
  };
  dialog->SetUi(ui);
  dialog->SetCurrent(0);
  const uint32_t resolution = file_->channels[0].abscissa.resolution[0];
  Select(*dialog, 0);
  Press(*dialog, kConfigureDataAbscissaId);
  EXPECT_EQ(title, "View Abscissa (P1)");
  EXPECT_EQ(file_->channels[0].abscissa.resolution[0], resolution);
  EXPECT_EQ(source_.saved, 1);
}

TEST_F(ConfigureDataDialog, ARefillKeepsTheTopRowAndSelectsNothing) {
  file_ = CrankFile(2, 40);
  source_.file = file_.get();
  auto dialog = Open();
  dialog->SetCurrent(0);
  dialog->Show();
  wxListCtrl* list = dialog->List();
  // The list scrolls and lays out its rows in the toolkit's idle work, which may come late.
  kordal::user_input::WaitUntilPlaced(dialog.get());
  // A scroll asked for before the list has laid out its rows is lost: it is asked again.
  kordal::user_input::LoopUntil(
      [&] {
        // Row 39 is the last of the 40, so showing it pushes the top row below 0 once the layout
        // is there. The loop repeats the request for up to 3 seconds.
        list->EnsureVisible(39);
        return list->GetTopItem() > 0;
      },
      3000);
  const long top = list->GetTopItem();
  // With the top row still at 0, the check after the refill would pass without proving anything.
  ASSERT_GT(top, 0) << "the list scrolled";
  // Gives the refill a selection to drop.
  Select(*dialog, 39);
  dialog->SetCurrent(0);
  // The position may be restored some time after SetCurrent returns, so it is polled. On a timeout
  // the EXPECT below still reports the row found.
  kordal::user_input::LoopUntil([&] { return list->GetTopItem() == top; }, 3000);
  EXPECT_EQ(list->GetTopItem(), top);
  EXPECT_EQ(list->GetSelectedItemCount(), 0);
  dialog->Hide();
}

}  // namespace
