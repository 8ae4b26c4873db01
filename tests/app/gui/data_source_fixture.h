#pragma once
// What the data-source and project tests of the main window share: dialogs that answer from
// queues and record what was asked, the program's data-file writers with a record of each
// call, and a main window with I-File data files of the test's own generator, diagrams of
// their sources and the list's contents.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "plot/plot_window.h"
#include "tests/support/cycle_plots.h"
#include "tests/support/synthetic_ifile.h"
#include "util/gui/messages.h"

namespace kordal::test {

namespace fs = std::filesystem;
using kordal::app::FileChoice;
using kordal::app::FileDialogRequest;
using kordal::app::ProjectFiles;
using kordal::app::ProjectUi;
using kordal::app::ExportOptions;
using kordal::app::ChannelSelection;
using kordal::app::ChannelSelectionRequest;

struct Box {
  wxString message, caption;
  int style;
  bool saveLabels;
};

// Answers the boxes and file dialogs from queues (empty: Cancel) and records what was asked.
struct ScriptedUi : ProjectUi {
  std::deque<int> answers;
  std::deque<std::optional<FileChoice>> choices;
  std::vector<Box> boxes;
  std::vector<FileDialogRequest> requests;
  std::optional<FileChoice> ChooseFile(wxWindow*, const FileDialogRequest& request, ExportOptions*) override {
    requests.push_back(request);
    if (choices.empty()) return std::nullopt;
    std::optional<FileChoice> choice = choices.front();
    choices.pop_front();
    return choice;
  }
  int Ask(wxWindow*, const wxString& message, const wxString& caption, int style, bool save_labels) override {
    boxes.push_back({message, caption, style, save_labels});
    if (answers.empty()) return wxCANCEL;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<ChannelSelection> SelectChannels(wxWindow*, const ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString&, const wxString&, const wxString&) override {
    return std::nullopt;
  }
};

// The program's data-file writers, recording each call; `fails` makes a write fail as a full
// disk would, without touching the file.
struct RecordingFiles : ProjectFiles {
  struct Write {
    wxString path;
    int32_t format;
    bool withSetup;
  };
  std::vector<Write> writes;
  bool fails = false;
  bool real = true;
  // The project reader and writer when a test installs them; none: every load and save fails.
  std::unique_ptr<ProjectFiles> projects;
  bool LoadProject(const wxString& path, bool show) override { return projects && projects->LoadProject(path, show); }
  bool SaveProject(const wxString& path, bool show, uint32_t version) override {
    return projects && projects->SaveProject(path, show, version);
  }
  bool WriteDataSource(DataSource* source, const wxString& path, int32_t format,
                       const kordal::ifile::AcquisitionSetupView* setup) override {
    writes.push_back({path, format, setup != nullptr});
    if (fails) {
      errno = ENOSPC;
      return false;
    }
    return !real || kordal::app::WriteDataSource(source, path.utf8_string(), format, setup);
  }
};

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


class DataSourceFixture : public MainFrameTest {
 protected:
  explicit DataSourceFixture(const char* prefix) : MainFrameTest(prefix, 100) {}

  void SetUp() override {
    MainFrameTest::SetUp();
    // A writer's own error box answers by itself.
    kordal::gui::SetHeadless(true);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    MakeFrame(wxSize(1200, 700));
    auto ui = std::make_unique<ScriptedUi>();
    ui_ = ui.get();
    frame_->Projects().SetProjectUi(std::move(ui));
    auto files = std::make_unique<RecordingFiles>();
    files_ = files.get();
    frame_->Projects().SetProjectFiles(std::move(files));
    frame_->Show();
    kordal::gui::SetMainWindow(frame_);
    RunEventLoopFor(100);
  }
  void TearDown() override {
    kordal::gui::SetMainWindow(nullptr);
    MainFrameTest::TearDown();
    kordal::gui::SetHeadless(false);
  }

  // An I-File of two crank-angle channels at one degree whose cycle c holds `level` + c.
  fs::path WriteFile(const std::string& name, double level, uint32_t cycles = 2) {
    synthetic::Engine layout;
    layout.samples_per_revolution = 360;
    std::vector<ifile_test::Channel> channels(2);
    channels[0].name = "CYLPR1";
    channels[1].name = "OTHER";
    for (size_t k = 0; k < channels.size(); ++k) {
      channels[k].kind_code = 1;
      for (uint32_t c = 0; c < cycles; ++c)
        channels[k].values.insert(channels[k].values.end(), 720, level + 100.0 * k + c);
    }
    const fs::path path = home_ / name;
    synthetic::Write_IFile(path.string(), layout, cycles, channels);
    return path;
  }
  // The file loaded as a new source at the end of the list.
  DataSource* Load(const std::string& name, double level) {
    const fs::path path = WriteFile(name, level);
    return frame_->Projects().LoadDataFile(wxString::FromUTF8(path.string()), wxString::FromUTF8(name), 0, false, true, true,
                                false);
  }
  static float FirstValue(const DataSource* source) {
    uint32_t channel = 0;
    if (!source->file || Find_Channel_By_Name(source->file, "CYLPR1", 0, &channel) != 1) return -1;
    return source->file->channels[channel].data[0];
  }
  // A diagram with one cycle plot of channel 0 of each source.
  ChildFrame* Diagram(std::initializer_list<DataSource*> sources) {
    PlotData* plots = nullptr;
    for (DataSource* source : sources) kordal::test::AppendCyclePlot(&plots, source, PLOT_DATA, 0);
    auto* child = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
    FreePlotList(&plots);
    RunEventLoopFor(50);
    return child;
  }
  static std::vector<const DataSource*> PlotSources(ChildFrame* child) {
    std::vector<const DataSource*> sources;
    for (const PlotData* p = child->GetPlot()->State().GetPlotList(); p; p = p->next) sources.push_back(p->data_source);
    return sources;
  }
  std::vector<const DataSource*> Sources() const {
    std::vector<const DataSource*> list;
    for (const DataSource* s = frame_->Projects().GetDataSources(); s; s = s->next) list.push_back(s);
    return list;
  }
  static FileChoice Choice(const fs::path& path, int filter = 0) {
    return {wxString::FromUTF8(path.string()), wxString::FromUTF8(path.parent_path().string()), filter};
  }
  static wxString Documents() { return wxString::FromUTF8(kordal::app::SystemFolders().documents); }
  static wxString Setting(const char* key) {
    wxString value;
    kordal::app::OpenRegistry()->Read(key, &value);
    return value;
  }

  ScriptedUi* ui_ = nullptr;
  RecordingFiles* files_ = nullptr;
};

}  // namespace kordal::test
