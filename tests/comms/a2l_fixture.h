#pragma once
// A four-cylinder acquisition whose live data file the A2L writer describes: crank-angle
// channels P1 and P2 in "bar" (each keeping MAX_PRESSURE per cycle as PMAX1 and PMAX2 and MFB
// per crank angle as MFB1 and MFB2, with GROSS_IMEP only computed, not kept), a cycle channel
// SPEED in "RPM", a channel FLAG of abscissa type 0, and the statistics group of P1 and P2
// (the pressure group). The XCP record is set as the slave sets it for TCP and XCP 1.4.
// Every value the published addresses name exists, so each resolves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "tests/can/canmatrix_support.h"
#include "tests/support/build_paths.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/text_files.h"

namespace kordal::test {

inline constexpr uint32_t kA2LCycles = 2;
inline constexpr uint32_t kA2LPressureChannels = 2;

class A2LAcquisition {
 public:
  A2LAcquisition() {
    Initialise_Analysis_Types();
    types_ = Number_Of_Analysis_Types();
    file_ = CrankFile(kA2LCycles, kA2LPressureChannels);
    for (uint32_t c = 0; c < kA2LPressureChannels; ++c) {
      ChannelData& channel = file_->channels[c];
      std::snprintf(channel.description, sizeof channel.description, "Cylinder %u Pressure", c + 1);
      std::strcpy(channel.units, "bar");
    }
    AddChannel("SPEED", "Engine Speed", "RPM", ABSCISSA_CYCLE);
    AddChannel("FLAG", "Flag", "-", ABSCISSA_UNKNOWN);
    for (uint32_t c = 0; c < kA2LPressureChannels; ++c) Configure(c);
    SetUpGroup();
    source_.file = file_.get();
    source_.analysis = &analysis_;
    source_.acquisition = 1;
  }
  A2LAcquisition(const A2LAcquisition&) = delete;
  A2LAcquisition& operator=(const A2LAcquisition&) = delete;

  // Makes this the acquisition of `daq` with the XCP record of a started TCP slave.
  void Attach(DAQStructure& daq, uint16_t version = kXCPVersion14) {
    daq.daq_source = &source_;
    daq.cycles = kA2LCycles;
    daq.engine.number_of_cylinders = 4;
    daq.engine.number_of_strokes = 4;
    daq.pressure_group_found = 1;
    daq.pressure_group = 0;
    daq.xcp_port = 5555;
    daq.xcp_version = version;
    XCPConnection& xcp = daq.xcp;
    xcp.protocolVersion = version;
    xcp.maxCto = 32;
    xcp.maxDto = 1468;
    xcp.maxEventChannel = 9;
    xcp.crankAngleEvent = 5;
    xcp.crankAnglePeriod = 1000;
    xcp.broadcastCanId = 0x100;
    xcp.masterCanId = 0x200;
    xcp.slaveCanId = 0x201;
  }

  FileData* file() { return file_.get(); }
  DataSource* source() { return &source_; }
  AnalysisConfig& config(uint32_t c) { return configs_[c]; }
  uint32_t types() const { return types_; }
  float* pmax(uint32_t c) { return pmax_[c]; }

  // A channel of one value a cycle.
  void AddChannel(const char* name, const char* description, const char* units, uint32_t abscissa) {
    EXPECT_TRUE(Add_Channel(file_.get(), nullptr, name, false));
    ChannelData& channel = file_->channels[file_->number_of_channels - 1];
    std::snprintf(channel.description, sizeof channel.description, "%s", description);
    std::snprintf(channel.units, sizeof channel.units, "%s", units);
    channel.abscissa.type = abscissa;
    channel.samples_per_cycle = 1;
    channel.data = static_cast<float*>(calloc(kA2LCycles, sizeof(float)));  // the file frees it
  }

 private:
  static void SetResult(ChannelData& result, uint32_t type, uint32_t cylinder, uint32_t abscissa, float* data) {
    std::snprintf(result.name, sizeof result.name, "%s%u", Get_Analysis_Type_Short_Name(type), cylinder);
    std::snprintf(result.description, sizeof result.description, "%s", Get_Analysis_Type_Description(type));
    std::snprintf(result.units, sizeof result.units, "%s", Get_Analysis_Type_Units(type));
    result.abscissa.type = abscissa;
    result.samples_per_cycle = abscissa == ABSCISSA_CYCLE ? 1 : 720;
    result.data = data;
  }

  void Configure(uint32_t c) {
    results_[c].assign(types_, ChannelData{});
    requested_[c].assign(types_, ANALYSIS_OFF);
    statistics_[c].assign(types_, CycleStatistics{});
    mfb_[c].assign(720 * kA2LCycles, 0.0f);
    SetResult(results_[c][AnalysisType::MAX_PRESSURE], AnalysisType::MAX_PRESSURE, c + 1, ABSCISSA_CYCLE, pmax_[c]);
    SetResult(results_[c][AnalysisType::MFB], AnalysisType::MFB, c + 1, ABSCISSA_CRANKANGLE, mfb_[c].data());
    SetResult(results_[c][AnalysisType::GROSS_IMEP], AnalysisType::GROSS_IMEP, c + 1, ABSCISSA_CYCLE, imep_[c]);
    requested_[c][AnalysisType::MAX_PRESSURE] = ANALYSIS_REQUESTED;
    requested_[c][AnalysisType::MFB] = ANALYSIS_REQUESTED;
    requested_[c][AnalysisType::GROSS_IMEP] = ANALYSIS_DEFAULT;
    AnalysisConfig& config = configs_[c];
    config.channel = c;
    config.cycles = kA2LCycles;
    config.results = results_[c].data();
    config.requested = requested_[c].data();
    config.cycle_statistics = statistics_[c].data();
    config.number_of_types = types_;
  }

  void SetUpGroup() {
    for (auto* records : {&member_, &mean_, &within_, &pooled_}) records->assign(types_, CycleStatistics{});
    std::strcpy(group_.name, "Pressure");
    group_.number_of_members = kA2LPressureChannels;
    group_.members = members_;
    group_.number_of_types = types_;
    group_.member_statistics = member_.data();
    group_.mean_statistics = mean_.data();
    group_.within_statistics = within_.data();
    group_.pooled_statistics = pooled_.data();
    analysis_.configs = configs_;
    analysis_.number_of_configs = kA2LPressureChannels;
    analysis_.groups = &group_;
    analysis_.number_of_groups = 1;
  }

  uint32_t types_ = 0;
  FilePtr file_;
  std::vector<ChannelData> results_[kA2LPressureChannels];
  std::vector<uint8_t> requested_[kA2LPressureChannels];
  std::vector<CycleStatistics> statistics_[kA2LPressureChannels];
  std::vector<float> mfb_[kA2LPressureChannels];
  float pmax_[kA2LPressureChannels][kA2LCycles] = {};
  float imep_[kA2LPressureChannels][kA2LCycles] = {};
  AnalysisConfig configs_[kA2LPressureChannels]{};
  uint32_t members_[kA2LPressureChannels] = {0, 1};
  std::vector<CycleStatistics> member_, mean_, within_, pooled_;
  StatisticsGroup group_{};
  AnalysisCollection analysis_{};
  DataSource source_;
};

// What tests/comms/data/a2l_check.py says of an A2L file: its measurements and faults.
struct A2LCheck {
  struct Measurement {
    std::string identifier;
    uint32_t address = 0;
    uint32_t kind = 0, channel = 0, item = 0;
    int32_t selector = 0;
    std::string long_identifier;  // its escapes undone
  };
  std::vector<Measurement> measurements;
  bool prescaler_supported = false;  // the DAQ block declares PRESCALER_SUPPORTED
  std::vector<std::string> errors;
  int status = -1;
};

// What a shell `command` printed; `status` its wait status (-1 when it could not be run).
inline std::string CommandOutput(const std::string& command, int* status) {
  *status = -1;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string output;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  *status = pclose(pipe);
  return output;
}

inline A2LCheck CheckA2LFile(const std::string& path) {
  A2LCheck check;
  const std::string command =
      "/usr/bin/python3 " + std::string(KORDAL_SOURCE_DIR) + "/tests/comms/data/a2l_check.py '" + path + "'";
  const std::string output = CommandOutput(command, &check.status);
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "ERROR") {
      check.errors.push_back(line.substr(6));
      continue;
    }
    if (tag == "PRESCALER_SUPPORTED") {
      check.prescaler_supported = true;
      continue;
    }
    A2LCheck::Measurement m;
    std::string address;
    std::string text;
    words >> m.identifier >> address >> m.kind >> m.channel >> m.item >> m.selector >> text;
    m.address = uint32_t(std::stoul(address, nullptr, 16));
    for (size_t at = 0; text != "-" && at + 1 < text.size(); at += 2)
      m.long_identifier += char(std::stoi(text.substr(at, 2), nullptr, 16));
    check.measurements.push_back(m);
  }
  return check;
}

}  // namespace kordal::test
