// The DBC and NI-CAN exports of the CAN output messages (see can/can_database_export.h).
#include "can/can_database_export.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "can/can_signal_codec.h"
#include "daq/status_texts.h"
#include "platform/threads/thread_locale.h"
#include "util/file_helpers.h"

namespace kordal::can {
namespace {

const char* const kDbcKeywords[] = {
    "NS_DESC_",      "CM_",           "BA_DEF_",    "BA_",     "VAL_",           "CAT_DEF_",   "CAT_",
    "FILTER",        "BA_DEF_DEF_",   "EV_DATA_",   "ENVVAR_DATA_", "SGTYPE_",   "SGTYPE_VAL_", "BA_DEF_SGTYPE_",
    "BA_SGTYPE_",    "SIG_TYPE_REF_", "VAL_TABLE_", "SIG_GROUP_",   "SIG_VALTYPE_", "SIGTYPE_VALTYPE_",
    "BO_TX_BU_",     "BA_DEF_REL_",   "BA_REL_",    "BA_DEF_DEF_REL_", "BU_SG_REL_", "BU_EV_REL_", "BU_BO_REL_",
    "SG_MUL_VAL_"};

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
template <size_t N>
std::string Text(const char (&field)[N]) {
  return Text(field, N);
}

std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? size_t(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// Writes `lines` to `path`, each ending CR LF, through a temporary file.
bool SaveLines(const std::string& path, const std::vector<std::string>& lines) {
  return SaveThroughTemporaryFile(path, DefaultFileMode(), true, [&](FILE* file) {
    for (const std::string& line : lines) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fputs("\r\n", file);
    }
    return std::ferror(file) == 0;
  });
}

template <class Visit>
void ForEachSignal(const DAQStructure& daq, Visit visit) {
  for (const CANOutputMessage* m = daq.can_output_messages; m; m = m->next)
    for (const CANSignal* s = m->signals; s; s = s->next) visit(*m, *s);
}

void DbcHeader(std::vector<std::string>& lines) {
  lines.push_back("VERSION \"HIPBNYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY/4/%%%/4/'%**4YYY///\"");
  lines.insert(lines.end(), {"", "", "NS_ : "});
  for (const char* keyword : kDbcKeywords) lines.push_back(std::string("\t") + keyword);
  lines.insert(lines.end(), {"", "BS_:", "", "BU_: DAQ", "", ""});
}

std::string StatusValueTable(const CANOutputMessage& message, const CANSignal& signal) {
  std::string line = Formatted("VAL_ %u %s ", message.identifier, Text(signal.name).c_str());
  for (size_t n = 0; n < kordal::daq::kStatusValueCount; ++n)
    line += Formatted(" %zu \"%s\"", n, kordal::daq::kStatusValueTexts[n]);
  return line + " ;";
}

std::vector<std::string> DbcLines(const DAQStructure& daq) {
  std::vector<std::string> lines;
  DbcHeader(lines);
  for (const CANOutputMessage* m = daq.can_output_messages; m; m = m->next) {
    lines.push_back(Formatted("BO_ %u %s: 8 DAQ", m->identifier, Text(m->name).c_str()));
    for (const CANSignal* s = m->signals; s; s = s->next) lines.push_back(DbcSignalLine(*s));
    lines.push_back("");
  }
  lines.insert(lines.end(), {"", ""});
  ForEachSignal(daq, [&](const CANOutputMessage& m, const CANSignal& s) {
    lines.push_back(Formatted("CM_ SG_ %u %s \"%s\";", m.identifier, Text(s.name).c_str(),
                              DbcQuoted(Text(s.comment)).c_str()));
  });
  ForEachSignal(daq, [&](const CANOutputMessage& m, const CANSignal& s) {
    if (s.data_type == CAN_DATA_FLOAT || s.data_type == CAN_DATA_DOUBLE)
      lines.push_back(Formatted("SIG_VALTYPE_ %u %s : %d;", m.identifier, Text(s.name).c_str(),
                                s.data_type == CAN_DATA_FLOAT ? 1 : 2));
  });
  ForEachSignal(daq, [&](const CANOutputMessage& m, const CANSignal& s) {
    if (s.source_kind == CAN_SOURCE_ENGINE_PARAMETER && Text(s.type_name).rfind("STATUS", 0) == 0)
      lines.push_back(StatusValueTable(m, s));
  });
  return lines;
}

// NI-CAN's bitfield type: 2 Float, 1 Int32, 3 Double, 0 any other.
int NicanType(uint32_t data_type) {
  switch (data_type) {
    case CAN_DATA_FLOAT: return 2;
    case CAN_DATA_INT32: return 1;
    case CAN_DATA_DOUBLE: return 3;
    default: return 0;
  }
}

void NicanChannel(std::vector<std::string>& lines, const CANSignal& s) {
  lines.push_back("<channel name=\"" + XmlEscaped(Text(s.name)) + "\">");
  lines.push_back("<conflicts>0</conflicts>");
  lines.push_back(Formatted("<bitfield start=\"%u\" bits=\"%u\" order=\"%u\" type=\"%d\"/>", s.start_bit, s.length,
                            unsigned(s.byte_order), NicanType(s.data_type)));
  double minimum = 0, maximum = 0;
  const std::string unit = XmlEscaped(Text(s.unit));
  if (can_signal_range(&s, &minimum, &maximum))
    lines.push_back(Formatted("<linear_scaling factor=\"%f\" offset=\"%f\" max=\"%f\" min=\"%f\" "
                              "default=\"0.000000e+000\" unit=\"%s\"/>",
                              double(s.factor), double(s.offset), maximum, minimum, unit.c_str()));
  else
    lines.push_back(Formatted("<linear_scaling factor=\"%f\" offset=\"%f\" max=\"0.000000e+000\" "
                              "min=\"0.000000e+000\" default=\"0.000000e+000\" unit=\"%s\"/>",
                              double(s.factor), double(s.offset), unit.c_str()));
  lines.push_back("<comment>" + XmlEscaped(Text(s.comment)) + "</comment>");
  lines.push_back("</channel>");
}

std::vector<std::string> NicanLines(const DAQStructure& daq, const std::string& path, const std::tm& saved) {
  std::vector<std::string> lines = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<nican_config version=\"2.0\">",
                                    "<min_version nican=\"2.2\"></min_version>"};
  lines.push_back(Formatted("<saved>%d/%d/%d,%d:%d</saved>", saved.tm_mon + 1, saved.tm_mday, saved.tm_year + 1900,
                            saved.tm_hour, saved.tm_min));
  for (const CANOutputMessage* m = daq.can_output_messages; m; m = m->next) {
    const bool extended = (m->identifier & kCANExtendedIdentifier) != 0;
    lines.push_back("<message name=\"" + XmlEscaped(Text(m->name)) + "\">");
    lines.push_back(Formatted("<id extended=\"%d\">%u</id>", extended ? 1 : 0,
                              extended ? m->identifier & ~kCANExtendedIdentifier : m->identifier));
    lines.push_back("<dbc>" + XmlEscaped(path) + "</dbc>");
    lines.insert(lines.end(), {"<conflicts>0</conflicts>", "<bytes>8</bytes>", "<interface>-1</interface>",
                               "<comment></comment>"});
    for (const CANSignal* s = m->signals; s; s = s->next) NicanChannel(lines, *s);
    lines.push_back("</message>");
  }
  lines.push_back("</nican_config>");
  return lines;
}

}  // namespace

std::string DbcQuoted(const std::string& text) {
  std::string quoted;
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted;
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&apos;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string DbcSignalLine(const CANSignal& s) {
  const char order = s.byte_order == 1 ? '0' : '1';
  const char sign = s.data_type == CAN_DATA_UINT32 ? '+' : '-';
  const std::string unit = DbcQuoted(Text(s.unit));
  double minimum = 0, maximum = 0;
  if (!can_signal_range(&s, &minimum, &maximum))
    return Formatted(" SG_ %s : %u|%u@%c%c (%.9g,%.9g) [0|0] \"%s\" Vector__XXX", Text(s.name).c_str(), s.start_bit,
                     s.length, order, sign, double(s.factor), double(s.offset), unit.c_str());
  return Formatted(" SG_ %s : %u|%u@%c%c (%.9g,%.9g) [%.9g|%.9g] \"%s\" Vector__XXX", Text(s.name).c_str(),
                   s.start_bit, s.length, order, sign, double(s.factor), double(s.offset), minimum, maximum,
                   unit.c_str());
}

bool can_write_dbc(const DAQStructure* daq, const std::string& path) {
  if (!daq || path.empty()) return false;
  kordal::threads::ScopedCLocale c_locale;
  return SaveLines(path, DbcLines(*daq));
}

bool can_write_nican_xml(const DAQStructure* daq, const std::string& path, const std::tm& saved) {
  if (!daq || path.empty()) return false;
  kordal::threads::ScopedCLocale c_locale;
  return SaveLines(path, NicanLines(*daq, path, saved));
}

bool can_write_nican_xml(const DAQStructure* daq, const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return can_write_nican_xml(daq, path, local);
}

}  // namespace kordal::can
