#include "plot/readout_format.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"

namespace kordal::plot {

namespace {

std::atomic<ReadoutTranslator> g_translator{nullptr};

std::string Translate(const char* text) {
  const ReadoutTranslator translator = g_translator.load();
  return translator ? translator(text) : std::string(text);
}

// The conversions of a format, in order ("sffs" for a twin line); false when it holds a
// conversion other than a plain string or fixed-point number.
bool Signature(const std::string& format, std::string* out) {
  out->clear();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0123456789.", format[i])) ++i;
    if (i >= format.size() || (format[i] != 's' && format[i] != 'f' && format[i] != 'u')) return false;
    out->push_back(format[i]);
  }
  return true;
}

// A layout's format that does not take what the line hands over (formats of another cursor
// mode, a damaged layout) must never reach snprintf: it would read arguments that are not
// there.
bool Takes(const std::string& format, const char* expected) {
  std::string signature;
  return Signature(format, &signature) && signature == expected;
}

// Every format applied here is checked by Takes or made in this file: labels and units from
// outside always travel as "%s" arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename... Args>
std::string Print(const std::string& format, Args... args) {
  char small[256];
  const int n = std::snprintf(small, sizeof small, format.c_str(), args...);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), args...);
  out.resize(static_cast<size_t>(n));
  return out;
}
#pragma GCC diagnostic pop

}  // namespace

ReadoutDigits ReadoutDigitsForMagnitude(int32_t m) {
  if (m < -6) return {1, true};
  if (m < 0) return {-m, false};
  if (m <= 4) return {4 - m, false};
  return {0, false};
}

ReadoutDigits XReadoutDigits(const PlotAxis* x) {
  if (!x) return {};
  if (x->abscissa_kind == ABSCISSA_CYCLE) return {0, false};
  if (x->data_source_type == PLOT_ABSCISSA && x->analysis_type == CALC_CRANKANGLE) return {3, false};
  return ReadoutDigitsForMagnitude(x->magnitude);
}

ReadoutDigits YReadoutDigits(const PlotAxis* y) {
  if (!y) return {};
  const int32_t m = y->magnitude;
  if (y->logarithmic) return ReadoutDigitsForMagnitude(m);
  return ReadoutDigitsForMagnitude(m < 0 ? m - 1 : m + 1);
}

std::string NumberConversion(ReadoutDigits digits) {
  if (digits.left_flag) return "%-0.1f";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%%0.%df", digits.decimals);
  return buffer;
}

ReadoutFormats MakeReadoutFormats(ReadoutDigits digits, int cursor_mode, bool difference_column) {
  ReadoutFormats f;
  const std::string n = NumberConversion(digits);
  if (cursor_mode == 0) {
    f.format = {"%s", "%s", "%s"};
  } else if (cursor_mode == 1) {
    // Single mode prints only the full line; the dash line of a missing value is fixed.
    f.format = {"%s: " + n + " %s", "%s: - %s", "%s: - %s"};
  } else if (difference_column) {
    f.format = {"%s: " + n + " / " + n + " / " + n + " %s", "%s: - / " + n + " / - %s", "%s: " + n + " / - / - %s"};
  } else {
    f.format = {"%s: " + n + " / " + n + " %s", "%s: - / " + n + " %s", "%s: " + n + " / - %s"};
  }
  return f;
}

const char* DefaultStatisticSuffix(int index) {
  static const char* const kWords[kSuffixCount] = {"SUM", "AVG", "MIN", "MAX", "SD",  "COV",
                                                   "LNV", "KUR", "SKW", "RNG", "DIFF"};
  return index >= 0 && index < kSuffixCount ? kWords[index] : "";
}

std::string ReadoutSuffix(const StatisticSuffixTable* table, ReadoutLine line) {
  int index = -1;
  switch (line) {
    case ReadoutLine::kOwn: return std::string();
    case ReadoutLine::kSum: index = kSuffixSum; break;
    case ReadoutLine::kStdDev: index = kSuffixStdDev; break;
    case ReadoutLine::kMaximum: index = kSuffixMaximum; break;
    case ReadoutLine::kMinimum: index = kSuffixMinimum; break;
    case ReadoutLine::kMean: index = kSuffixMean; break;
    case ReadoutLine::kDifference: index = kSuffixDifference; break;
  }
  if (!table) return DefaultStatisticSuffix(index);
  // The set-up's text may lack its terminator after a bad load: read no more than its bytes.
  const char* text = (*table)[index];
  return std::string(text, strnlen(text, sizeof(*table)[index]));
}

void SetReadoutTranslator(ReadoutTranslator translator) { g_translator.store(translator); }

std::string ReadoutLabel(int legend_label, const ReadoutLabelInputs& in) {
  std::string name(in.axis_name);
  name += in.suffix;
  switch (legend_label) {
    case 2: return std::string(in.plot_label);
    case 3: return in.source_name ? std::string(in.source_name) : Translate("Unknown");
    case 4:
      if (!in.crank_angle) return std::string(in.axis_name);
      if (in.no_data) return Translate("Cycle -");
      {
        // A catalogue's text is outside input: it may only carry the one number.
        const std::string format = Translate("Cycle %u");
        return Takes(format, "u") ? Print(format, in.cycle_number) : Print("Cycle %u", in.cycle_number);
      }
    case 5:
      if (in.source_name) return Print("%s:%s", in.source_name, name.c_str());
      {
        const std::string format = Translate("Unknown:%s");
        return Print(Takes(format, "s") ? format : std::string("Unknown:%s"), name.c_str());
      }
    case 6:
      if (in.analysis_result) {
        const std::string channel(in.channel_name.substr(0, in.channel_name.find('\0')));
        return Print("%s:%s", channel.c_str(), name.c_str());
      }
      return name;
    default: return name;
  }
}

std::string ReadoutValueText(const ReadoutFormats& formats, int cursor_mode, bool difference_column,
                             const std::string& label, const ReadoutValues& v, const std::string& units) {
  const char* l = label.c_str();
  const char* u = units.c_str();
  if (cursor_mode == 0) return label;
  if (cursor_mode == 1) {
    if (v.has_data && v.index1 != -1 && Takes(formats.format[0], "sfs"))
      return Print(formats.format[0], l, v.value1, u);
    return Print("%s: - %s", l, u);
  }
  const char* none = difference_column ? "%s: - / - / - %s" : "%s: - / - %s";
  const bool has1 = v.index1 != -1;
  const bool has2 = v.index2 != -1;
  if (!v.has_data || (!has1 && !has2)) return Print(none, l, u);
  if (!has1) return Takes(formats.format[1], "sfs") ? Print(formats.format[1], l, v.value2, u) : Print(none, l, u);
  if (!has2) return Takes(formats.format[2], "sfs") ? Print(formats.format[2], l, v.value1, u) : Print(none, l, u);
  if (difference_column) {
    if (!Takes(formats.format[0], "sfffs")) return Print(none, l, u);
    return Print(formats.format[0], l, v.value1, v.value2, v.value2 - v.value1, u);
  }
  if (!Takes(formats.format[0], "sffs")) return Print(none, l, u);
  return Print(formats.format[0], l, v.value1, v.value2, u);
}

std::string ReadoutHeaderText(const ReadoutFormats& x_formats, int cursor_mode, bool difference_column,
                              const std::string& name, double cursor1, double cursor2, const std::string& units) {
  const char* l = name.c_str();
  const char* u = units.c_str();
  const std::string& f = x_formats.format[0];
  if (cursor_mode == 1 && Takes(f, "sfs")) return Print(f, l, cursor1, u);
  if (cursor_mode == 2 && difference_column && Takes(f, "sfffs"))
    return Print(f, l, cursor1, cursor2, cursor2 - cursor1, u);
  if (cursor_mode == 2 && !difference_column && Takes(f, "sffs")) return Print(f, l, cursor1, cursor2, u);
  return cursor_mode == 0 ? std::string() : name;
}

}  // namespace kordal::plot
