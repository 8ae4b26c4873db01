// The Data and Analysis menus' commands on a fake main window that records each operation it
// is asked for, in order: which source an id names, the questions and their answers, and the
// order of the view hold, the releases, the clear and the refresh.
#include "app/projects/data_menu_commands.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "diagram/data_source.h"

namespace {

using namespace kordal::app;

class RecordingOperations : public DataMenuOperations {
 public:
  // The list: `names` in order; the first is the acquisition's own when `own_first`.
  RecordingOperations(std::vector<std::string> names, bool own_first) {
    for (const std::string& name : names) {
      auto source = std::make_unique<DataSource>();
      source->display_name = name;
      source->saved = 1;
      source->file = reinterpret_cast<FileData*>(this);  // loaded; never read
      sources_.push_back(std::move(source));
    }
    if (own_first) sources_.front()->acquisition = 1;
  }
  DataSource* At(size_t i) { return sources_[i].get(); }

  std::vector<std::string> calls;
  std::deque<int> answers;               // Ask's answers; empty: wxNO
  std::deque<DataSaveAnswer> saveAnswers;  // AskSave's; empty: kNotSaved
  std::deque<RecalculationOutcome> outcomes;  // Analyse's; empty: kRecalculated

  std::vector<DataSource*> Sources() override {
    std::vector<DataSource*> list;
    for (auto& s : sources_) list.push_back(s.get());
    return list;
  }
  DataSource* OwnSource() override { return sources_.front()->acquisition ? sources_.front().get() : nullptr; }
  void Close(int32_t n) override { calls.push_back("close " + std::to_string(n)); }
  void Reload(int32_t n) override { calls.push_back("reload " + std::to_string(n)); }
  void Replace(int32_t n) override { calls.push_back("replace " + std::to_string(n)); }
  bool Remove(int32_t n, bool ask) override {
    calls.push_back("remove " + std::to_string(n) + (ask ? " ask" : ""));
    return true;
  }
  bool RemoveAll() override {
    calls.push_back("remove all");
    return true;
  }
  void Export(DataSource* source, int id) override {
    calls.push_back("export " + source->display_name + " " + std::to_string(id));
  }
  DataSaveAnswer AskSave(DataSource* source) override {
    calls.push_back("ask save " + source->display_name);
    if (saveAnswers.empty()) return DataSaveAnswer::kNotSaved;
    const DataSaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  void ReleaseData(DataSource* source) override {
    calls.push_back("release " + source->display_name);
    source->file = nullptr;
  }
  RecalculationOutcome Analyse(DataSource* source, const wxString& title) override {
    calls.push_back("analyse " + source->display_name + " titled " + title.utf8_string());
    if (outcomes.empty()) return RecalculationOutcome::kRecalculated;
    const RecalculationOutcome outcome = outcomes.front();
    outcomes.pop_front();
    return outcome;
  }
  void Tell(const wxString& message, int icon) override {
    calls.push_back("tell '" + message.utf8_string() + "'" + (icon == wxICON_INFORMATION ? " information" : "") +
                    (icon == wxICON_WARNING ? " warning" : ""));
  }
  int Ask(const wxString& message, const wxString& caption, int style) override {
    calls.push_back("ask '" + message.utf8_string() + "' " + caption.utf8_string() +
                    ((style & wxNO_DEFAULT) ? " no-default" : " yes-default"));
    if (answers.empty()) return wxNO;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void HoldViews(bool hold) override { calls.push_back(hold ? "hold" : "resume"); }
  void ClearAllDiagrams() override { calls.push_back("clear"); }
  void RefreshDiagrams() override { calls.push_back("refresh"); }
  void SetModified() override { calls.push_back("modified"); }

 private:
  std::vector<std::unique_ptr<DataSource>> sources_;
};

using Calls = std::vector<std::string>;

// Records A (the acquisition's own), B and C.
RecordingOperations ThreeRecords() { return RecordingOperations({"A", "B", "C"}, true); }

TEST(DataMenuCommands, PerSourceIdsNameTheListedSource) {
  struct Case {
    int id;
    Calls calls;
  };
  const Case cases[] = {
      {121, {"close 0"}},  {122, {"close 1"}},        {123, {}},  // past the two listed files
      {220, {}},           {424, {"reload 0"}},       {425, {"reload 1"}},
      {524, {"replace 0"}}, {525, {"replace 1"}},     {526, {}},
      {626, {"remove 0 ask"}}, {627, {"remove 1 ask"}}, {628, {}},
      {624, {"export A 624"}}, {726, {"export B 726"}}, {727, {"export C 727"}},
      {728, {}},           {825, {}},                 {826, {}},  // the Window menu's
      {221, {}},           {1156, {}},                {1185, {}},
  };
  for (const Case& c : cases) {
    RecordingOperations operations = ThreeRecords();
    RunDataSourceCommand(operations, c.id);
    EXPECT_EQ(operations.calls, c.calls) << c.id;
  }
}

TEST(DataMenuCommands, WithoutAnAcquisitionSourceTheFirstRecordIsListed) {
  RecordingOperations operations({"A", "B"}, false);
  RunDataSourceCommand(operations, 121);
  RunDataSourceCommand(operations, 624);  // no acquisition source: nothing to export
  EXPECT_EQ(operations.calls, (Calls{"close 0"}));
}

TEST(DataMenuCommands, RecalculateOneCountsTheWholeList) {
  const std::string ask = "ask 'Are you sure you want to recalculate analysis for ";
  struct Case {
    int id;
    int answer;
    Calls calls;
  };
  const Case cases[] = {
      {322,
       wxYES,
       {"hold", ask + "A?' KordalRT yes-default", "analyse A titled A", "clear", "resume", "refresh",
        "tell 'The analysis of A was recalculated.' information"}},
      {324,
       wxYES,
       {"hold", ask + "C?' KordalRT yes-default", "analyse C titled C", "clear", "resume", "refresh",
        "tell 'The analysis of C was recalculated.' information"}},
      // Nothing analysed, nothing to tell.
      {323, wxNO, {"hold", ask + "B?' KordalRT yes-default", "clear", "resume", "refresh"}},
      // Past the list: the walk never reaches it.
      {325, wxYES, {"hold", "clear", "resume", "refresh"}},
  };
  for (const Case& c : cases) {
    RecordingOperations operations = ThreeRecords();
    operations.answers = {c.answer};
    RunDataSourceCommand(operations, c.id);
    EXPECT_EQ(operations.calls, c.calls) << c.id;
  }
}

TEST(DataMenuCommands, RecalculateAll) {
  const std::string ask = "ask 'Are you sure you want to recalculate all analysis?' KordalRT yes-default";
  RecordingOperations no = ThreeRecords();
  RunDataSourceCommand(no, 321);
  EXPECT_EQ(no.calls, (Calls{ask}));
  RecordingOperations yes = ThreeRecords();
  yes.answers = {wxYES};
  RunDataSourceCommand(yes, 321);
  EXPECT_EQ(yes.calls, (Calls{ask, "hold", "analyse A titled A", "analyse B titled B", "analyse C titled C", "clear",
                              "resume", "refresh",
                              "tell 'The analysis of A was recalculated.\nThe analysis of B was recalculated.\n"
                              "The analysis of C was recalculated.' information"}));
}

// A recalculation that did not happen is told as such, never as done.
TEST(DataMenuCommands, RecalculateAllTellsWhatWasNotRecalculatedAndWhy) {
  RecordingOperations operations({"A", "B", "C", "D"}, true);
  operations.answers = {wxYES};
  operations.outcomes = {RecalculationOutcome::kAcquisitionRuns, RecalculationOutcome::kRecalculated,
                         RecalculationOutcome::kNotLoaded, RecalculationOutcome::kNotFinished};
  RunDataSourceCommand(operations, 321);
  ASSERT_FALSE(operations.calls.empty());
  EXPECT_EQ(operations.calls.back(),
            "tell 'The analysis of A was not recalculated: the acquisition is online.\n"
            "The analysis of B was recalculated.\n"
            "The analysis of C was not recalculated: its file is closed.\n"
            "The analysis of D was not recalculated: it stopped before the end.' warning");
}

TEST(DataMenuCommands, CloseAllFiles) {
  struct Case {
    const char* what;
    DataSaveAnswer answer;
    Calls calls;
  };
  const Case cases[] = {
      {"don't save",
       DataSaveAnswer::kNotSaved,
       {"hold", "ask save B", "release B", "release C", "clear", "resume", "refresh", "modified"}},
      {"saved",
       DataSaveAnswer::kSaved,
       {"hold", "ask save B", "release B", "release C", "clear", "resume", "refresh", "modified"}},
      // Cancel, or a save that failed: B and C keep their data.
      {"cancel", DataSaveAnswer::kCancel, {"hold", "ask save B", "clear", "modified", "resume"}},
  };
  for (const Case& c : cases) {
    // A (the acquisition's), B unsaved and C: only B is asked about.
    RecordingOperations operations = ThreeRecords();
    operations.At(1)->saved = 0;
    operations.saveAnswers = {c.answer};
    RunDataSourceCommand(operations, 120);
    EXPECT_EQ(operations.calls, c.calls) << c.what;
    const bool closed = c.answer != DataSaveAnswer::kCancel;
    EXPECT_EQ(operations.At(1)->saved, closed ? 1 : 0) << c.what;
    EXPECT_EQ(operations.At(2)->file == nullptr, closed) << c.what;
    EXPECT_NE(operations.At(0)->file, nullptr) << c.what;
  }
}

TEST(DataMenuCommands, CloseAllWithOnlyTheAcquisitionsSource) {
  RecordingOperations operations({"A"}, true);
  RunDataSourceCommand(operations, 120);
  EXPECT_EQ(operations.calls, (Calls{"hold", "clear", "resume", "refresh", "modified"}));
}

TEST(DataMenuCommands, ReloadAllAndReloadAllClosed) {
  RecordingOperations all({"A", "B", "C", "D"}, true);
  all.At(2)->file = nullptr;
  RunDataSourceCommand(all, 422);
  EXPECT_EQ(all.calls, (Calls{"reload 0", "reload 1", "reload 2"}));
  RecordingOperations closed({"A", "B", "C", "D"}, true);
  closed.At(2)->file = nullptr;
  RunDataSourceCommand(closed, 423);
  EXPECT_EQ(closed.calls, (Calls{"reload 1"}));
  RecordingOperations none({"A"}, true);
  RunDataSourceCommand(none, 422);
  RunDataSourceCommand(none, 423);
  EXPECT_TRUE(none.calls.empty());
}

TEST(DataMenuCommands, RemoveAllAsksFirst) {
  const std::string ask =
      "ask 'Are you sure you want to close all files and remove channels from all pages and diagrams?' KordalRT "
      "no-default";
  RecordingOperations no = ThreeRecords();
  RunDataSourceCommand(no, 625);
  EXPECT_EQ(no.calls, (Calls{ask}));
  RecordingOperations yes = ThreeRecords();
  yes.answers = {wxYES};
  RunDataSourceCommand(yes, 625);
  EXPECT_EQ(yes.calls, (Calls{ask, "remove all"}));
}

}  // namespace
