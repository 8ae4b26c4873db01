// The A2L description of the XCP slave (see comms/xcp_a2l.h).
#include "comms/xcp_a2l.h"

#include <wx/app.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "can/can_handle.h"
#include "comms/xcp_daq_lists.h"
#include "comms/xcp_published.h"
#include "daq/configuration_defaults.h"
#include "daq/status_texts.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "realtime/engine_parameters.h"
#include "util/file_helpers.h"
#include "util/log.h"
#include "util/version.h"

namespace kordal::comms {
namespace {

constexpr size_t kUnitsCompared = 10;
constexpr size_t kMaxIdentifier = 1024;  // the longest identifier A2L allows
constexpr size_t kAmlPiece = 1023;
constexpr uint32_t kStatusParameter = 19;

// The connection's values as the XCP slave last set them, copied under its mutex.
struct A2LProtocol {
  uint16_t version = 0;
  uint16_t maxDaq = 0;
  uint16_t maxEventChannel = 0;
  uint8_t maxCto = 0;
  uint16_t maxDto = 0;
  uint16_t crankAngleEvent = 0;
  uint32_t crankAnglePeriod = 0;
  uint32_t broadcastCanId = 0;
  uint32_t masterCanId = 0;
  uint32_t slaveCanId = 0;
};

A2LProtocol CopyProtocol(XCPConnection* connection) {
  std::lock_guard<std::mutex> lock(connection->mutex);
  A2LProtocol p;
  p.version = connection->protocolVersion;
  p.maxDaq = connection->maxDaq;
  p.maxEventChannel = connection->maxEventChannel;
  p.maxCto = connection->maxCto;
  p.maxDto = connection->maxDto;
  p.crankAngleEvent = connection->crankAngleEvent;
  p.crankAnglePeriod = connection->crankAnglePeriod;
  p.broadcastCanId = connection->broadcastCanId;
  p.masterCanId = connection->masterCanId;
  p.slaveCanId = connection->slaveCanId;
  return p;
}

const char* const kOptionalCommands[] = {
    "ALLOC_ODT_ENTRY",    "ALLOC_ODT",        "ALLOC_DAQ",         "FREE_DAQ",           "GET_DAQ_EVENT_INFO",
    "GET_DAQ_LIST_INFO",  "GET_DAQ_RESOLUTION_INFO", "GET_DAQ_PROCESSOR_INFO", "READ_DAQ", "GET_DAQ_CLOCK",
    "START_STOP_SYNCH",   "START_STOP_DAQ_LIST", "GET_DAQ_LIST_MODE", "SET_DAQ_LIST_MODE", "WRITE_DAQ",
    "SET_DAQ_PTR",        "CLEAR_DAQ_LIST",   "SET_REQUEST",       "GET_ID",             "GET_COMM_MODE_INFO",
    "UPLOAD"};  // a long identification is uploaded

using kordal::daq::kStatusValueTexts;


// The crank-angle event's time cycle and unit (XCP codes 0x03 1 us .. 0x08 100 ms) for a
// period of `period` microseconds; 0, 0 when none fits one byte.
std::pair<uint32_t, uint32_t> CrankAngleCycle(uint32_t period) {
  if (period == 0) return {0, 0};
  uint32_t divisor = 1;
  for (uint32_t unit = 3; unit <= 8; ++unit, divisor *= 10)
    if (period <= 256u * divisor - 1) return {period / divisor, unit};
  return {0, 0};
}

// A fixed-size text field of a record, which need not end in a NUL.
template <size_t N>
std::string Field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

class A2LWriter {
 public:
  A2LWriter(FILE* file, DAQStructure* daq, const A2LProtocol& protocol)
      : file_(file), daq_(daq), protocol_(protocol) {}

  // The name that no identifier could stand for; empty when every name was written.
  const std::string& unwritable() const { return unwritable_; }

  void Write(const std::string& aml_path) {
    Header();
    Aml(aml_path);
    ModPar();
    IfData();
    if (HasSource()) Measurements();
    CompuMethods();
    Line(1, "/end MODULE");
    Blank();
    Line(0, "/end PROJECT");
    Blank();
  }

 private:
  void Line(int indent, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    for (int i = 0; i < indent; ++i) std::fputc('\t', file_);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file_, format, arguments);
    va_end(arguments);
    std::fputs("\r\n", file_);
  }
  void Blank() { std::fputs("\r\n", file_); }
  bool AtLeast(uint16_t version) const { return protocol_.version >= version; }

  void Header() {
    Line(0, "/* @@@@ File written by KordalRT %u %u %u %u @@@@ */", GetVersionMajor(), GetVersionMinor(),
         GetVersionHotfix(), GetVersionBuild());
    Blank();
    Line(0, "ASAP2_VERSION 1 70");
    Blank();
    Line(0, "/begin PROJECT KORDALRT \"KordalRT XCP Interface\"");
    Blank();
    Line(1, "/begin MODULE CPP \"\"");
    Blank();
  }

  void Aml(const std::string& aml_path) {
    Line(2, "/begin A2ML");
    Blank();
    FILE* aml = aml_path.empty() ? nullptr : std::fopen(aml_path.c_str(), "rb");
    if (aml) {
      CopyAml(aml);
      std::fclose(aml);
    } else {
      Line(3, "/* Could not open AML file for inclusion in A2L */");
    }
    Blank();
    Line(2, "/end A2ML");
    Blank();
  }

  // Every line of the AML file in pieces of at most 1023 characters, each on a line of its own.
  void CopyAml(FILE* aml) {
    char piece[kAmlPiece + 1];
    bool line_open = false;  // the last piece ended inside a line
    while (std::fgets(piece, sizeof piece, aml)) {
      size_t length = std::strlen(piece);
      const bool ends_line = length > 0 && piece[length - 1] == '\n';
      while (length > 0 && (piece[length - 1] == '\n' || piece[length - 1] == '\r')) piece[--length] = '\0';
      // A line of exactly 1023 characters leaves only its line end for the next read.
      if (!(length == 0 && ends_line && line_open)) Line(3, "%s", piece);
      line_open = !ends_line;
    }
  }

  void ModPar() {
    Line(2, "/begin MOD_PAR \"KordalRT XCP Interface\"");
    Blank();
    Line(3, "VERSION \"%u.%u.%u.%u\"", GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(), GetVersionBuild());
    Line(3, "SUPPLIER \"Meridel Limited\"");
    Line(3, "NO_OF_INTERFACES 1");
    Line(3, "CUSTOMER \"\"");
    Line(3, "CUSTOMER_NO \"\"");
    Line(3, "USER \"\"");
    Blank();
    Line(2, "/end MOD_PAR");
    Blank();
    Line(2, "/begin MOD_COMMON \"\"");
    Line(3, "BYTE_ORDER MSB_LAST");
    Line(3, "ALIGNMENT_BYTE 1");
    Line(3, "ALIGNMENT_WORD 2");
    Line(3, "ALIGNMENT_LONG 4");
    Line(3, "ALIGNMENT_FLOAT32_IEEE 4");
    Line(3, "ALIGNMENT_FLOAT64_IEEE 4");
    Line(2, "/end MOD_COMMON");
    Blank();
  }

  // The protocol parameters of one PROTOCOL_LAYER block, at `indent`.
  void ProtocolParameters(int indent, uint32_t max_cto, uint32_t max_dto) {
    Line(indent, "0x%04X", protocol_.version);
    Line(indent, "0x03E8");
    for (int t = 2; t <= 7; ++t) Line(indent, "0x0100");
    Line(indent, "0x%02X", max_cto);
    Line(indent, "0x%04X", max_dto);
    Line(indent, "BYTE_ORDER_MSB_LAST");
    Line(indent, "ADDRESS_GRANULARITY_BYTE");
    for (const char* command : kOptionalCommands) Line(indent, "OPTIONAL_CMD %s", command);
  }

  void IfData() {
    Line(2, "/begin IF_DATA XCPplus 0x%04X", protocol_.version);
    Blank();
    Line(3, "/begin PROTOCOL_LAYER");
    ProtocolParameters(4, protocol_.maxCto, protocol_.maxDto);
    if (AtLeast(kXCPVersion14)) {
      Line(4, "OPTIONAL_LEVEL1_CMD GET_VERSION");
      Line(4, "OPTIONAL_LEVEL1_CMD SET_DAQ_PACKED_MODE");
      Line(4, "OPTIONAL_LEVEL1_CMD GET_DAQ_PACKED_MODE");
    }
    Line(3, "/end PROTOCOL_LAYER");
    Blank();
    Daq();
    EthernetLayer("XCP_ON_UDP_IP");
    EthernetLayer("XCP_ON_TCP_IP");
    CanLayer();
    Line(2, "/end IF_DATA");
    Blank();
  }

  void Daq() {
    Line(3, "/begin DAQ");
    Line(4, "DYNAMIC");
    Line(4, "0x%04X", protocol_.maxDaq);
    Line(4, "0x%04X", protocol_.maxEventChannel);
    Line(4, "0x00");
    Line(4, "OPTIMISATION_TYPE_DEFAULT");
    Line(4, "ADDRESS_EXTENSION_FREE");
    Line(4, "IDENTIFICATION_FIELD_TYPE_ABSOLUTE");
    Line(4, "GRANULARITY_ODT_ENTRY_SIZE_DAQ_BYTE");
    Line(4, "0xC0");
    Line(4, "OVERLOAD_INDICATION_EVENT");
    Line(4, "/begin TIMESTAMP_SUPPORTED");
    Line(5, "0x0001");
    Line(5, "SIZE_DWORD");
    Line(5, "UNIT_1US");
    Line(5, "TIMESTAMP_FIXED");
    Line(4, "/end TIMESTAMP_SUPPORTED");
    Events();
    Line(3, "/end DAQ");
    Blank();
  }

  // An event's lines up to its priority; its extra lines and "/end EVENT" follow.
  void EventStart(const std::string& name, const std::string& short_name, uint32_t channel, uint32_t cycle,
                  uint32_t unit) {
    Line(4, "/begin EVENT");
    Line(5, "\"%s\"", name.c_str());
    Line(5, "\"%s\"", short_name.c_str());
    Line(5, "0x%04X", channel);
    Line(5, "DAQ");
    Line(5, "0xFF");
    Line(5, "0x%02X", cycle);
    Line(5, "0x%02X", unit);
    Line(5, "0xFF");
  }
  void Consistency() {
    if (AtLeast(0x0102)) Line(5, "CONSISTENCY DAQ");
  }
  void TimedEvent(const char* name, uint32_t channel, uint32_t cycle_ms) {
    EventStart(name, name, channel, cycle_ms, 0x06);
    Consistency();
    Line(4, "/end EVENT");
  }

  void Events() {
    TimedEvent("10ms", 0, 0x0A);
    for (uint32_t i = 1; i <= daq_->engine.number_of_cylinders; ++i) {
      EventStart("Cylinder " + std::to_string(i), "Cyl" + std::to_string(i), i, 0, 0);
      if (AtLeast(0x0102)) {
        Line(5, "CONSISTENCY DAQ");
        Blank();
        Line(5, "/begin MIN_CYCLE_TIME");
        Line(6, "0x0F");
        Line(6, "0x06");
        Line(5, "/end MIN_CYCLE_TIME");
      }
      Line(4, "/end EVENT");
    }
    CrankAngleEvent();
    TimedEvent("50ms", protocol_.crankAngleEvent + 1u, 0x32);
    TimedEvent("100ms", protocol_.crankAngleEvent + 2u, 0x64);
    TimedEvent("200ms", protocol_.crankAngleEvent + 3u, 0xC8);
  }

  void CrankAngleEvent() {
    const uint32_t period = protocol_.crankAnglePeriod;
    if (!AtLeast(kXCPVersion14)) {
      EventStart("Crank Angle", "CrankAngle", protocol_.crankAngleEvent, 0, 0);
      if (AtLeast(0x0102)) {
        Line(5, "/begin MIN_CYCLE_TIME");
        Line(6, "0x%02X", period);
        Line(6, "0x03");
        Line(5, "/end MIN_CYCLE_TIME");
      }
    } else {
      const auto [cycle, unit] = CrankAngleCycle(period);
      EventStart("Crank Angle", "CrankAngle", protocol_.crankAngleEvent, cycle, unit);
      Line(5, "CONSISTENCY DAQ");
      Blank();
      Line(5, "/begin DAQ_PACKED_MODE");
      Line(6, "ELEMENT_GROUPED");
      Line(6, "STS_LAST");
      Line(6, "OPTIONAL");
      Line(6, "10");
      Line(5, "/end DAQ_PACKED_MODE");
    }
    Line(4, "/end EVENT");
  }

  void EthernetLayer(const char* block) {
    Line(3, "/begin %s", block);
    Line(4, "0x%04X", protocol_.version);
    Line(4, "%u", daq_->xcp_port);
    Line(4, "ADDRESS \"127.0.0.1\"");
    Line(3, "/end %s", block);
    Blank();
  }

  void CanLayer() {
    uint32_t arbitration = 0;
    can_fd_bit_rates(daq_->xcp_can_bit_rate, &arbitration, nullptr);
    Line(3, "/begin XCP_ON_CAN");
    Line(4, "0x%04X", protocol_.version);
    Line(4, "CAN_ID_BROADCAST 0x%04X", protocol_.broadcastCanId);
    Line(4, "CAN_ID_MASTER 0x%04X", protocol_.masterCanId);
    Line(4, "CAN_ID_SLAVE 0x%04X", protocol_.slaveCanId);
    Line(4, "BAUDRATE %u", arbitration);
    if (AtLeast(kXCPVersion14)) {
      Blank();
      Line(3, "/begin PROTOCOL_LAYER");
      ProtocolParameters(5, 0x08, 0x0008);
      Line(5, "OPTIONAL_CMD TRANSPORT_LAYER_CMD");
      Line(4, "/end PROTOCOL_LAYER");
    }
    Line(3, "/end XCP_ON_CAN");
    Blank();
  }

  // ---- Measurements ------------------------------------------------------------------
  bool HasSource() const {
    const DataSource* source = daq_->daq_source;
    return source && source->file && source->file->channels;
  }
  std::string Abbreviation(int index) const {
    const char* names = daq_->stats_names[0][0] != '\0' ? daq_->stats_names[index] : kordal::daq::kDefaultStatisticNames[index];
    return std::string(names, strnlen(names, kStatisticNameSize));
  }
  std::string UnitsOf(XCPStatisticUnits units, const char* result_units) const {
    if (units == XCPStatisticUnits::kResult) return result_units;
    if (units == XCPStatisticUnits::kRatio && daq_->analysis_config.stats_type == 2) return "%";
    return "-";
  }

  // The measurement of `name`, under the unique identifier it gets (kept by its address for
  // the groups that list it); nothing, and the name noted, when it cannot be an identifier.
  void Measurement(const std::string& name, const std::string& long_identifier, const std::string& units,
                   uint32_t address) {
    const std::string identifier = names_.Unique(name);
    if (identifier.empty()) {
      if (unwritable_.empty()) unwritable_ = name.empty() ? std::string("(empty)") : name;
      return;
    }
    identifiers_[address] = identifier;
    Line(2, "/begin MEASUREMENT %s \"%s\"", identifier.c_str(), A2LQuoted(long_identifier).c_str());
    Line(3, "FLOAT32_IEEE %s 0 0 -1e24 1e24", conversions_.Get(units.c_str(), 2).c_str());
    Line(3, "ECU_ADDRESS 0x%08X", address);
    Line(2, "/end MEASUREMENT");
    Blank();
  }
  // The identifier the measurement of `address` got; empty when it has none.
  std::string IdentifierOf(uint32_t address) const {
    const auto found = identifiers_.find(address);
    return found == identifiers_.end() ? std::string() : found->second;
  }

  // Every value the slave publishes, as the table of comms/xcp_published.h gives it, which is
  // what WRITE_DAQ takes; then the groups of what was written.
  void Measurements() {
    names_.Reserve("PAR");
    for (uint32_t p = 0; p < kEngineParameterCount; ++p) names_.Reserve(Field(Get_Engine_Parameter(p)->name));
    xcp_for_each_published(daq_, [this](const XCPPublishedValue& value) { PublishedMeasurement(value); });
    ChannelGroups();
    ParameterGroup();
  }

  void PublishedMeasurement(const XCPPublishedValue& value) {
    switch (value.kind) {
      case XCPPublishedKind::kChannel:
        channel_groups_.push_back({value.channel, {value.address}});
        Measurement(Field(value.channel_record->name), Field(value.channel_record->description),
                    Field(value.channel_record->units), value.address);
        break;
      case XCPPublishedKind::kChannelAngles: {
        const std::string name = Field(value.channel_record->name);
        GroupMember(value);
        Measurement(name + "_CA", "Crank angle for channel " + name, "Deg", value.address);
        break;
      }
      case XCPPublishedKind::kResult:
        GroupMember(value);
        Measurement(Field(value.result->name), Field(value.result->description), Field(value.result->units),
                    value.address);
        break;
      case XCPPublishedKind::kResultStatistic: ResultStatistic(value); break;
      case XCPPublishedKind::kGroupStatistic: GroupStatistic(value); break;
      case XCPPublishedKind::kEngineParameter: EngineParameter(value); break;
    }
  }

  // A measurement the group of its channel lists.
  void GroupMember(const XCPPublishedValue& value) {
    if (!channel_groups_.empty() && channel_groups_.back().channel == value.channel)
      channel_groups_.back().members.push_back(value.address);
  }

  void ResultStatistic(const XCPPublishedValue& value) {
    const XCPResultStatistic& s = *value.statistic;
    const std::string units = Field(value.result->units);
    Measurement(Field(value.result->name) + Abbreviation(s.abbreviation),
                Field(value.result->description) + " " + s.label, UnitsOf(s.units, units.c_str()), value.address);
  }

  void GroupStatistic(const XCPPublishedValue& value) {
    const XCPGroupStatistic& s = *value.group_statistic;
    std::string identifier = Get_Analysis_Type_Short_Name(value.item) + (s.infix + Abbreviation(s.first));
    if (s.second >= 0) identifier += Abbreviation(s.second);
    Measurement(identifier, std::string(Get_Analysis_Type_Description(value.item)) + " " + s.label,
                UnitsOf(s.units, value.result->units), value.address);
  }

  void EngineParameter(const XCPPublishedValue& value) {
    const EngineParameterDefinition* parameter = value.parameter;
    const uint32_t p = value.item, address = value.address;
    identifiers_[address] = Field(parameter->name);
    parameter_members_.push_back(address);
    Line(2, "/begin MEASUREMENT %s \"%s\"", Field(parameter->name).c_str(),
         A2LQuoted(Field(parameter->description)).c_str());
    int address_indent = 3;
    if (p == kStatusParameter) {
      Line(3, "UBYTE METHOD_%s 0 0 0 255", parameter->name);
    } else {
      const char* method = conversions_.Get(parameter->units, parameter->element_type).c_str();
      switch (parameter->element_type) {
        case 5: Line(3, "FLOAT64_IEEE %s 0 0 -1e308 1e308", method); break;
        case 2: Line(3, "FLOAT32_IEEE %s 0 0 -1e24 1e24", method); break;
        case 4:
          Line(3, "SLONG %s 0 0 -2147483648 2147483647", method);
          address_indent = 2;
          break;
        default: Line(3, "ULONG %s 0 0 0 4294967295", method);
      }
    }
    Line(address_indent, "ECU_ADDRESS 0x%08X", address);
    Line(2, "/end MEASUREMENT");
    Blank();
    if (p == kStatusParameter) StatusTable(parameter->name);
  }

  void StatusTable(const char* name) {
    Line(2, "/begin COMPU_METHOD METHOD_%s", name);
    Line(3, "\"\"");
    Line(3, "TAB_VERB");
    Line(3, "\"%%6.3\"");
    Line(3, "\"-\"");
    Line(3, "COMPU_TAB_REF TAB_%s", name);
    Line(2, "/end COMPU_METHOD");
    Blank();
    Line(2, "/begin COMPU_VTAB TAB_%s", name);
    Line(2, "\"\"");
    Line(3, "TAB_VERB");
    Line(3, "%zu", std::size(kStatusValueTexts));
    for (size_t n = 0; n < std::size(kStatusValueTexts); ++n) Line(3, "%zu\t\"%s\"", n, kStatusValueTexts[n]);
    Line(2, "/end COMPU_VTAB");
    Blank();
  }

  // Each channel's group bears its measurement's identifier and lists its measurements by theirs.
  void ChannelGroups() {
    for (const ChannelGroup& group : channel_groups_) {
      const std::string identifier = IdentifierOf(group.members.front());
      if (identifier.empty()) continue;
      const ChannelData& channel = daq_->daq_source->file->channels[group.channel];
      Line(2, "/begin GROUP %s \"%s\"", identifier.c_str(), A2LQuoted(Field(channel.description)).c_str());
      Line(3, "/begin REF_MEASUREMENT");
      for (uint32_t address : group.members)
        if (const std::string member = IdentifierOf(address); !member.empty()) Line(4, "%s", member.c_str());
      Line(3, "/end REF_MEASUREMENT");
      Line(2, "/end GROUP");
      Blank();
    }
  }

  void ParameterGroup() {
    Line(2, "/begin GROUP PAR \"Parameters\"");
    Line(3, "/begin REF_MEASUREMENT");
    for (uint32_t address : parameter_members_) Line(4, "%s", IdentifierOf(address).c_str());
    Line(3, "/end REF_MEASUREMENT");
    Line(2, "/end GROUP");
    Blank();
  }

  void CompuMethods() {
    for (const A2LCompuMethod& method : conversions_.methods()) {
      const std::string units = A2LQuoted(method.units);
      Line(2, "/begin COMPU_METHOD %s", method.name.c_str());
      Line(3, "\"%s\"", units.c_str());
      Line(3, "RAT_FUNC");
      Line(3, "\"%%11.%u\"", unsigned(method.decimals));
      Line(3, "\"%s\"", units.c_str());
      Line(3, "COEFFS 0 1 0 0 0 1");
      Line(2, "/end COMPU_METHOD");
      Blank();
    }
  }

  FILE* file_;
  DAQStructure* daq_;
  A2LProtocol protocol_;
  A2LCompuMethods conversions_;
  A2LNames names_;
  std::map<uint32_t, std::string> identifiers_;  // by ECU address
  // A channel's measurement and those its group lists, by address, in the file's order.
  struct ChannelGroup {
    uint32_t channel;
    std::vector<uint32_t> members;
  };
  std::vector<ChannelGroup> channel_groups_;
  std::vector<uint32_t> parameter_members_;
  std::string unwritable_;
};

}  // namespace

const std::string& A2LCompuMethods::Get(const char* units, uint32_t value_type) {
  const uint8_t decimals = value_type == 2 || value_type == 5 ? 6 : 0;
  const std::string compared(units ? units : "", units ? strnlen(units, kUnitsCompared) : 0);
  for (const A2LCompuMethod& method : methods_)
    if (method.units == compared && method.decimals == decimals) return method.name;
  A2LCompuMethod method;
  method.units = compared;
  method.name = "METHOD_" + std::to_string(methods_.size());
  method.decimals = decimals;
  methods_.push_back(std::move(method));
  return methods_.back().name;
}

std::string A2LIdentifier(const std::string& name) {
  std::string identifier;
  bool named = false;
  for (const char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'), digit = c >= '0' && c <= '9';
    named = named || letter || digit;
    if (identifier.empty() && digit) identifier += '_';
    identifier += letter || digit || c == '_' ? c : '_';
  }
  return named && identifier.size() <= kMaxIdentifier ? identifier : std::string();
}

std::string A2LQuoted(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    switch (c) {
      case '\\': quoted += "\\\\"; break;
      case '"': quoted += "\\\""; break;
      case '\r': quoted += "\\r"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) quoted += c;
        break;
    }
  }
  return quoted;
}

void A2LNames::Reserve(const std::string& identifier) {
  const auto at = std::lower_bound(taken_.begin(), taken_.end(), identifier);
  if (at == taken_.end() || *at != identifier) taken_.insert(at, identifier);
}

std::string A2LNames::Unique(const std::string& name) {
  const std::string identifier = A2LIdentifier(name);
  if (identifier.empty()) return identifier;
  std::string unique = identifier;
  for (uint32_t n = 2; std::binary_search(taken_.begin(), taken_.end(), unique); ++n)
    unique = identifier + "_" + std::to_string(n);
  if (unique.size() > kMaxIdentifier) return std::string();
  Reserve(unique);
  return unique;
}

std::string A2LAmlPath(const std::string& folder, uint16_t protocol_version) {
  const char* name = protocol_version == kXCPVersion10   ? "KordalRT_v1_0.aml"
                     : protocol_version == kXCPVersion14 ? "KordalRT_v1_4.aml"
                                                         : nullptr;
  return name && !folder.empty() ? folder + "/" + name : std::string();
}

std::string A2LDataFolder() { return wxTheApp ? wxStandardPaths::Get().GetDataDir().utf8_string() : std::string(); }

bool WriteA2LFile(DAQStructure* daq, XCPConnection* connection, const std::string& path) {
  if (!daq || !connection || path.empty()) return false;
  return WriteA2LFile(daq, connection, path, A2LDataFolder());
}

bool WriteA2LFile(DAQStructure* daq, XCPConnection* connection, const std::string& path,
                  const std::string& aml_folder) {
  if (!daq || !connection || path.empty()) return false;
  const A2LProtocol protocol = CopyProtocol(connection);
  const std::string aml_path = A2LAmlPath(aml_folder, protocol.version);
  std::string unwritable;
  const bool saved = SaveThroughTemporaryFile(path, DefaultFileMode(), true, [&](FILE* file) {
    A2LWriter writer(file, daq, protocol);
    writer.Write(aml_path);
    unwritable = writer.unwritable();
    return unwritable.empty() && std::ferror(file) == 0;
  });
  if (!unwritable.empty()) {
    logmessage(LOG_WARNING, "Could not write A2L file '%s': the name '%s' cannot be an A2L identifier", path.c_str(),
               unwritable.c_str());
  } else if (!saved) {
    logmessage(LOG_WARNING, "Could not write A2L file '%s': %s", path.c_str(), std::strerror(errno));
  }
  return saved;
}

}  // namespace kordal::comms
