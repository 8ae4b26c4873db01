// The Import and Export chooser's list and the job each index starts, over a fake that
// records the calls.
#include "app/commands/import_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kordal::app::RunImportExportJob;

struct RecordingJobs : kordal::app::ImportExportJobs {
  void ExportAcquisition(int id) override { calls.push_back("export " + std::to_string(id)); }
  void ImportCAS() override { calls.push_back("cas"); }
  void ImportRawCSVFiles() override { calls.push_back("raw csv"); }
  void ImportCSVWizard(int mode) override { calls.push_back("wizard " + std::to_string(mode)); }
  void ProcessScript() override { calls.push_back("script"); }
  void ImportTDMS() override { calls.push_back("tdms"); }
  void ImportOpenData() override { calls.push_back("open"); }
  void Warn(const wxString& text) override { calls.push_back("warn " + text.utf8_string()); }
  std::vector<std::string> calls;
};

TEST(ImportExport, ElevenLabelsInOrder) {
  const wxArrayString labels = kordal::app::ImportExportLabels();
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[0], "Export - CSV / MATLAB - Data Acquisition");
  EXPECT_EQ(labels[2], "Import - MTS/A&D CAS");
  EXPECT_EQ(labels[7], "Import - ASCII CSV - Single Cylinder");
  EXPECT_EQ(labels[8], "Script - Kordal - Process KCF Script");
  EXPECT_EQ(labels[10], "Import - Tamsen Vobix open Format - .open");
}

TEST(ImportExport, EachIndexStartsItsJob) {
  const std::vector<std::string> expected = {"export 114", "export 726", "cas",    "raw csv", "wizard 1", "wizard 2",
                                             "wizard 5",   "wizard 3",   "script", "tdms",    "open"};
  for (int index = 0; index < 11; ++index) {
    RecordingJobs jobs;
    RunImportExportJob(index, jobs);
    EXPECT_EQ(jobs.calls, std::vector<std::string>{expected[index]}) << index;
  }
  for (int index : {11, 12, -1}) {
    RecordingJobs jobs;
    RunImportExportJob(index, jobs);
    EXPECT_EQ(jobs.calls, std::vector<std::string>{"warn Unexpected Import Export Selection"}) << index;
  }
}

TEST(ImportExport, OpenDataFormatByFilter) {
  EXPECT_EQ(kordal::app::OpenDataFormat(0), 16);
  EXPECT_EQ(kordal::app::OpenDataFormat(1), 17);
}

}  // namespace
