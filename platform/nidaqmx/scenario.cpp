/*
 * Interprets a line-based text that sets up and drives the simulated driver: time, devices, engine
 * motion, signal wiring, faults and plugging. RunScenario cuts the text into lines, Tokenize
 * splits each into words and key=value pairs, and a Runner chooses the handler by the first word
 * and calls the Control. A Keys object made for each line remembers which keys were read and the
 * first problem met, so a key that no handler asked for is reported. Lines take effect in order;
 * the first problem ends the run and leaves the effects of the earlier lines in place. The two
 * Simulator methods feed in text from a string or a file.
 */
#include "platform/nidaqmx/scenario.h"

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/nidaqmx/names.h"
#include "platform/nidaqmx/simulator.h"

namespace kordal::nisim {

namespace {

// One tokenized line. Runner::Run reads words[0] without a check, so a Line may be passed to it
// only when words is not empty.
struct Line {
  std::vector<std::string> words;           // positional, the command first
  std::map<std::string, std::string> keys;  // key=value
};

// Splits at blanks that stand outside quotes and drops the quote marks. For example, device
// name=Dev1 preset="NI 9201" # spare gives the word device and the keys name=Dev1 and preset=NI
// 9201. There is no escape for a quote mark inside quotes. It fails only when a quote is still
// open at the end of the line.
bool Tokenize(std::string_view text, Line* line, std::string* error) {
  std::vector<std::string> tokens;
  std::string current;
  // any records that a token has begun, even one without characters: a bare pair of quotes sets it
  // and so yields an empty token, while a run of blanks yields none.
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        current += c;
      continue;
    }
    // Starts a comment even in the middle of a word; inside quotes the branch above has already
    // taken the character as text.
    if (c == '#') break;
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (any) tokens.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (quoted) {
    *error = "unterminated quote";
    return false;
  }
  // The last token has no blank after it to push it.
  if (any) tokens.push_back(current);
  for (const std::string& t : tokens) {
    size_t eq = t.find('=');
    // A token is a key only after the command word and with at least one character before the '='.
    // The first '=' splits, so path=a=b gives the key path with the value a=b. Quotes are gone by
    // now, so they do not keep a token with '=' positional.
    if (eq != std::string::npos && eq > 0 && line->words.size() > 0) {
      // Key names are folded to lower case, values keep theirs. A repeated key overwrites the
      // earlier value.
      line->keys[Lower(t.substr(0, eq))] = t.substr(eq + 1);
    } else {
      line->words.push_back(t);
    }
  }
  return true;
}

// Succeeds only if the whole text is a number: an empty text and "5V" both fail. from_chars
// ignores the locale, so the decimal separator is a point everywhere. *out may have been written
// even when the result is false.
bool ParseDouble(const std::string& text, double* out) {
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars does not accept a leading plus sign.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, *out);
  return ec == std::errc() && p == e;
}

// Takes an optional sign, then decimal digits or 0x and hex digits: "-0x10" gives -16. A leading
// zero does not mean octal, so "010" is ten.
bool ParseInt(const std::string& text, int64_t* out) {
  const char* b = text.data();
  const char* e = b + text.size();
  bool negative = false;
  if (b != e && (*b == '-' || *b == '+')) {
    negative = *b == '-';
    ++b;
  }
  int base = 10;
  // Asks for more than two characters, so a bare "0x" stays decimal and fails at the x. The prefix
  // has to be skipped by hand because from_chars does not recognise it, even in base 16.
  if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) {
    base = 16;
    b += 2;
  }
  uint64_t value = 0;
  auto [p, ec] = std::from_chars(b, e, value, base);
  if (ec != std::errc() || p != e || b == e) return false;
  *out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return true;
}

// Reads the keys of one line, remembering the first problem.
class Keys {
 public:
  explicit Keys(const Line& line) : line_(line) {}

  // Does not count as reading the key: one that is only tested here is still reported as unknown
  // by Error.
  bool Has(const char* key) const { return line_.keys.count(key) > 0; }
  // A missing key or a malformed value leaves *out as it was, so callers put the default there
  // first. A malformed value also records a problem.
  template <class T>
  void Number(const char* key, T* out) {
    auto it = line_.keys.find(key);
    if (it == line_.keys.end()) return;
    used_.push_back(key);
    double d = 0;
    int64_t i = 0;
    if constexpr (std::is_floating_point_v<T>) {
      if (ParseDouble(it->second, &d))
        *out = static_cast<T>(d);
      else
        Fail(std::string("bad number for ") + key);
    } else {
      // Integer text is tried first so that large values do not pass through a double, which is
      // exact only up to 2^53. Otherwise a decimal notation with a whole value is accepted: 1e3
      // gives 1000, 1.5 fails.
      if (ParseInt(it->second, &i))
        *out = static_cast<T>(i);
      else if (ParseDouble(it->second, &d) && d == static_cast<double>(static_cast<int64_t>(d)))
        *out = static_cast<T>(d);
      else
        Fail(std::string("bad integer for ") + key);
    }
  }
  // Flags are integers: 0 is false and other values are true, while a word such as "yes" is a bad
  // integer. Starting from the current value keeps *out when the key is missing.
  void Flag(const char* key, bool* out) {
    int64_t v = *out ? 1 : 0;
    Number(key, &v);
    *out = v != 0;
  }
  void Text(const char* key, std::string* out) {
    auto it = line_.keys.find(key);
    if (it == line_.keys.end()) return;
    used_.push_back(key);
    *out = it->second;
  }
  // Returns an empty list for a missing key. A bad item still adds an element and the problem is
  // only recorded, so a handler must ask Error before it relies on the result.
  std::vector<double> List(const char* key) {
    std::vector<double> out;
    auto it = line_.keys.find(key);
    if (it == line_.keys.end()) return out;
    used_.push_back(key);
    for (const std::string& item : SplitList(it->second)) {
      double d = 0;
      if (!ParseDouble(item, &d)) Fail(std::string("bad list for ") + key);
      out.push_back(d);
    }
    return out;
  }
  std::vector<std::pair<double, double>> Pairs(const char* key) {
    std::vector<std::pair<double, double>> out;
    auto it = line_.keys.find(key);
    if (it == line_.keys.end()) return out;
    used_.push_back(key);
    for (const std::string& item : SplitList(it->second)) {
      // The search starts at the second character, so the first number cannot be empty. "-10:10"
      // splits at index 3 into -10 and 10.
      size_t colon = item.find(':', 1);
      double a = 0, b = 0;
      if (colon == std::string::npos || !ParseDouble(item.substr(0, colon), &a) ||
          !ParseDouble(item.substr(colon + 1), &b))
        Fail(std::string("bad pair list for ") + key);
      out.push_back({a, b});
    }
    return out;
  }
  void Fail(const std::string& message) {
    // Later problems are often consequences of the first, so the first is kept.
    if (error_.empty()) error_ = message;
  }
  // The first problem, or a key that no reader took.
  std::string Error() const {
    if (!error_.empty()) return error_;
    // The map is sorted, so of several unread keys the alphabetically first is named.
    for (const auto& [key, value] : line_.keys) {
      if (std::find(used_.begin(), used_.end(), key) == used_.end()) return "unknown key " + key;
    }
    return "";
  }

 private:
  // Borrowed: the Line must outlive this object.
  const Line& line_;
  std::vector<std::string> used_;
  std::string error_;
};

bool DigitalKindOf(const std::string& word, DigitalKind* kind) {
  // The digital constant is called "level" because Wire tries these words before the analogue
  // kinds; an entry "constant" here would hide the analogue signal of that name.
  static const std::map<std::string, DigitalKind> kKinds = {
      {"encoder", DigitalKind::kEncoder},   {"trigger", DigitalKind::kTrigger}, {"wheel", DigitalKind::kWheel},
      {"camshaft", DigitalKind::kCamshaft}, {"windows", DigitalKind::kWindows}, {"square", DigitalKind::kSquare},
      {"level", DigitalKind::kConstant}};
  auto it = kKinds.find(Lower(word));
  if (it == kKinds.end()) return false;
  *kind = it->second;
  return true;
}

// Reads only the keys that belong to the kind. A key of another kind therefore stays unread and is
// reported: an encoder with teeth=60 ends in "unknown key teeth".
void ReadDigital(Keys& k, DigitalKind kind, DigitalSignalSpec* s) {
  s->kind = kind;
  switch (kind) {
    case DigitalKind::kConstant: k.Flag("value", &s->level); break;
    case DigitalKind::kEncoder:
      k.Number("pulses", &s->pulses);
      k.Number("duty", &s->duty);
      break;
    case DigitalKind::kTrigger:
      k.Number("angle", &s->angle);
      k.Number("mode", &s->mode);
      k.Number("width", &s->width);
      break;
    case DigitalKind::kWheel: {
      // Teeth share the pulses field with the encoder's pulse count.
      k.Number("teeth", &s->pulses);
      k.Number("missing", &s->missing);
      k.Number("angle", &s->angle);
      k.Number("duty", &s->duty);
      // Without an edge key the wheel gets the falling edge, whatever active_edge held before.
      std::string edge = "falling";
      k.Text("edge", &edge);
      if (Lower(edge) == "rising")
        s->active_edge = DAQmx_Val_Rising;
      else if (Lower(edge) == "falling")
        s->active_edge = DAQmx_Val_Falling;
      else
        k.Fail("edge is rising or falling");
      break;
    }
    case DigitalKind::kCamshaft: k.Number("angle", &s->angle); break;
    case DigitalKind::kWindows:
      k.Number("period", &s->period);
      s->windows = k.Pairs("list");
      break;
    case DigitalKind::kSquare:
      k.Number("frequency", &s->frequency);
      k.Number("duty", &s->duty);
      break;
  }
}

// Runs one line at a time and keeps nothing between lines; what a scenario builds up lives in the
// Control.
class Runner {
 public:
  Runner(Control& control, const WaveformLoader& loader) : c_(control), loader_(loader) {}

  // "" on success, else the problem.
  std::string Run(const Line& line) {
    // Commands are matched without regard to case; the error for an unknown one quotes the
    // original spelling.
    const std::string cmd = Lower(line.words[0]);
    Keys k(line);
    std::string problem;
    if (cmd == "reset")
      c_.Reset();
    else if (cmd == "time")
      problem = Time(line, k);
    else if (cmd == "advance")
      problem = Advance(line);
    else if (cmd == "driver")
      problem = Driver(k);
    else if (cmd == "device")
      problem = Device(k);
    else if (cmd == "engine")
      problem = Engine(k);
    else if (cmd == "speed")
      problem = Speed(k);
    else if (cmd == "profile")
      problem = Profile(line);
    else if (cmd == "wire")
      problem = Wire(line, k);
    else if (cmd == "unwire")
      problem = Unwire(line);
    else if (cmd == "fault")
      problem = Fault(k);
    else if (cmd == "unplug" || cmd == "replug")
      problem = Plug(line, k, cmd == "unplug");
    else if (cmd == "switch" || cmd == "press")
      problem = Switch(line, k, cmd == "press");
    else
      return "unknown command " + line.words[0];
    // Catches bad values and unread keys for handlers that do not ask Error themselves, such as a
    // stray key after reset or unwire.
    if (problem.empty()) problem = k.Error();
    return problem;
  }

 private:
  std::string Time(const Line& line, Keys& k) {
    if (line.words.size() != 2) return "time virtual or time real";
    std::string mode = Lower(line.words[1]);
    if (mode == "virtual") {
      // An omitted auto means on, even if an earlier line had switched it off.
      bool automatic = true;
      k.Flag("auto", &automatic);
      c_.SetTimeMode(TimeMode::kVirtual, 1.0);
      c_.SetAutoAdvance(automatic);
    } else if (mode == "real") {
      double scale = 1.0;
      k.Number("scale", &scale);
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // values.
      if (!(scale > 0)) return "scale must be positive";
      c_.SetTimeMode(TimeMode::kReal, scale);
    } else {
      return "time virtual or time real";
    }
    return "";
  }

  std::string Advance(const Line& line) {
    double seconds = 0;
    if (line.words.size() != 2 || !ParseDouble(line.words[1], &seconds) || seconds < 0) return "advance <seconds>";
    c_.AdvanceTime(seconds);
    return "";
  }

  std::string Driver(Keys& k) {
    std::string version;
    k.Text("version", &version);
    unsigned major = 0, minor = 0, update = 0;
    std::istringstream in(version);
    char dot1 = 0, dot2 = 0;
    // A missing version key leaves the text empty, so this extraction fails and the usage message
    // is returned.
    if (!(in >> major >> dot1 >> minor) || dot1 != '.') return "version=major.minor[.update]";
    // With "21.3" the text ends here, the extraction fails and update stays 0; with "21.3.1" it
    // becomes 1.
    if (in >> dot2 >> update) {
      if (dot2 != '.') return "version=major.minor[.update]";
    }
    c_.SetDriverVersion(major, minor, update);
    return "";
  }

  std::string Device(Keys& k) {
    std::string name, preset, chassis;
    k.Text("name", &name);
    k.Text("preset", &preset);
    k.Text("chassis", &chassis);
    int64_t serial = 0;
    k.Number("serial", &serial);
    if (name.empty()) return "a device needs a name";
    DeviceSpec d;
    if (!preset.empty()) {
      if (!PresetByName(preset, name, chassis, static_cast<uint32_t>(serial), &d)) return "unknown preset " + preset;
    } else {
      d.name = name;
      d.chassis = chassis;
      d.serial = static_cast<uint32_t>(serial);
    }
    // The single keys come after the preset because PresetByName assigns the whole spec. With
    // preset=PCIe-6351 ai=8 the preset's 16 inputs become 8 and the rest stays.
    k.Text("type", &d.product_type);
    k.Number("category", &d.category);
    k.Number("number", &d.product_number);
    k.Flag("simulated", &d.simulated);
    k.Number("bus", &d.bus_type);
    k.Number("ai", &d.ai_count);
    k.Number("ai_rate", &d.ai_max_rate);
    k.Flag("simultaneous", &d.simultaneous);
    // Guarded because Pairs returns an empty list for a missing key, which would wipe the preset's
    // ranges.
    if (k.Has("ranges")) d.ai_ranges = k.Pairs("ranges");
    k.Number("termcfg", &d.ai_term_cfgs);
    k.Number("ao", &d.ao_count);
    if (k.Has("ports")) {
      // A ports key replaces the whole port list; the new ports start with both capabilities on,
      // and the two lists below can switch them off.
      d.ports.clear();
      for (double w : k.List("ports")) d.ports.push_back(PortSpec{static_cast<uint32_t>(w), true, true});
    }
    // Both lists apply by position. With three ports, port_clock=1,0 sets ports 0 and 1 and leaves
    // port 2 as it was; surplus entries are ignored.
    std::vector<double> clock = k.List("port_clock"), change = k.List("port_change");
    for (size_t i = 0; i < d.ports.size(); ++i) {
      if (i < clock.size()) d.ports[i].sample_clock = clock[i] != 0;
      if (i < change.size()) d.ports[i].change_detect = change[i] != 0;
    }
    k.Number("di_rate", &d.di_max_rate);
    k.Number("ctr", &d.ci_count);
    k.Number("internal_ctr", &d.internal_ci_count);
    k.Number("ci_size", &d.ci_max_size);
    k.Number("ci_timebase", &d.ci_max_timebase);
    k.Number("master_timebase", &d.master_timebase);
    k.Number("pfi", &d.pfi_count);
    k.Number("dma", &d.dma_channels);
    k.Number("caltemp", &d.cal_temperature);
    k.Number("selftest", &d.self_test_status);
    k.Number("leds", &d.user_leds);
    k.Number("switches", &d.user_switches);
    k.Text("experts", &d.syscfg_experts);
    k.Flag("listed", &d.listed);
    k.Flag("present", &d.present);
    // Asked before AddDevice so that a misspelt key or bad value does not leave a wrongly
    // configured device behind.
    std::string problem = k.Error();
    if (!problem.empty()) return problem;
    return c_.AddDevice(d) == 0 ? "" : "device " + name + " exists already or has a bad name";
  }

  std::string Engine(Keys& k) {
    // The tests keep a missing key from setting its quantity to 0; angle and rpm can be given
    // separately.
    if (k.Has("angle")) {
      double angle = 0;
      k.Number("angle", &angle);
      c_.SetEngineAngle(angle);
    }
    if (k.Has("rpm")) {
      double rpm = 0;
      k.Number("rpm", &rpm);
      c_.SetEngineSpeed(rpm);
    }
    return "";
  }

  std::string Speed(Keys& k) {
    double rpm = 0, ramp = 0;
    if (!k.Has("rpm")) return "speed rpm=<rpm> [ramp=<seconds>]";
    k.Number("rpm", &rpm);
    k.Number("ramp", &ramp);
    // Without a ramp, or with ramp=0, the speed changes at once.
    if (ramp > 0)
      c_.RampEngineSpeed(rpm, ramp);
    else
      c_.SetEngineSpeed(rpm);
    return "";
  }

  // The knots are one positional word: 0:800,5:3000 gives 800 rpm at time 0 and 3000 rpm at time
  // 5. They are passed on in the order written, and a bad item returns before the Control is
  // touched.
  std::string Profile(const Line& line) {
    if (line.words.size() != 2) return "profile time:rpm,...";
    std::vector<SpeedKnot> knots;
    for (const std::string& item : SplitList(line.words[1])) {
      size_t colon = item.find(':');
      double t = 0, rpm = 0;
      if (colon == std::string::npos || !ParseDouble(item.substr(0, colon), &t) ||
          !ParseDouble(item.substr(colon + 1), &rpm))
        return "profile time:rpm,...";
      knots.push_back({t, rpm});
    }
    c_.SetSpeedProfile(knots);
    return "";
  }

  std::string Wire(const Line& line, Keys& k) {
    if (line.words.size() < 3) return "wire <terminal> <kind> ...";
    const std::string& terminal = line.words[1];
    const std::string kind = Lower(line.words[2]);
    DigitalKind dk;
    // Digital kinds are complete in three words and return from here; the other kinds build an
    // analogue spec below.
    if (DigitalKindOf(kind, &dk)) {
      if (line.words.size() != 3) return "unexpected word " + line.words[3];
      DigitalSignalSpec s;
      ReadDigital(k, dk, &s);
      std::string problem = k.Error();
      if (!problem.empty()) return problem;
      return c_.WireDigital(terminal, s) == 0 ? "" : "impossible digital signal";
    }
    AnalogSignalSpec s;
    if (kind == "constant") {
      s.kind = AnalogKind::kConstant;
      k.Number("value", &s.value);
    } else if (kind == "pressure") {
      s.kind = AnalogKind::kPressure;
      PressureParams& p = s.pressure;
      k.Number("tdc", &p.tdc);
      k.Number("cr", &p.compression_ratio);
      k.Number("n", &p.polytropic);
      k.Number("intake", &p.intake);
      k.Number("exhaust", &p.exhaust);
      k.Number("rod", &p.rod_ratio);
      k.Flag("firing", &p.firing);
      k.Number("ratio", &p.firing_ratio);
      k.Number("soc", &p.soc);
      k.Number("duration", &p.duration);
      k.Number("a", &p.wiebe_a);
      k.Number("m", &p.wiebe_m);
      k.Number("evo", &p.evo);
    } else if (kind == "vr") {
      s.kind = AnalogKind::kWheelVr;
      k.Number("teeth", &s.wheel.teeth);
      k.Number("missing", &s.wheel.missing);
      k.Number("angle", &s.wheel.angle);
      k.Number("amplitude", &s.wheel.amplitude);
      k.Number("level", &s.wheel.level);
      k.Number("clamp", &s.wheel.clamp);
    } else if (kind == "sine" || kind == "anglesine") {
      // Both sine kinds read the same keys, so order on a sine or frequency on an anglesine is not
      // reported as unknown.
      s.kind = kind == "sine" ? AnalogKind::kSineTime : AnalogKind::kSineAngle;
      k.Number("frequency", &s.frequency);
      k.Number("order", &s.order);
      k.Number("amplitude", &s.amplitude);
      k.Number("level", &s.level);
      k.Number("phase", &s.phase);
    } else if (kind == "table") {
      s.kind = AnalogKind::kTable;
      s.table = k.List("values");
      k.Number("shift", &s.angle_shift);
      if (s.table.empty()) return "a table needs values";
    } else if (kind == "ifile") {
      std::string path;
      int32_t channel = 0;
      k.Text("path", &path);
      k.Number("channel", &channel);
      if (!loader_) return "no waveform loader is installed for ifile";
      std::string error;
      AnalogSignalSpec loaded;
      if (!loader_(path, channel, &loaded, &error)) return "ifile " + path + ": " + error;
      // Replaces the whole spec, so shift, slope and offset must be read after it. Those left out
      // of the line keep what the loader supplied.
      s = loaded;
      k.Number("shift", &s.angle_shift);
    } else if (kind == "digital") {
      // Puts a digital signal on an analogue channel; the fourth word names its kind, and low and
      // high are read next to that kind's own keys.
      if (line.words.size() != 4 || !DigitalKindOf(line.words[3], &dk)) return "wire <channel> digital <kind> ...";
      s.kind = AnalogKind::kDigital;
      ReadDigital(k, dk, &s.digital);
      k.Number("low", &s.low);
      k.Number("high", &s.high);
    } else {
      return "unknown signal " + line.words[2];
    }
    // Only the digital form has a fourth word, and its branch has already checked the count.
    if (kind != "digital" && line.words.size() != 3) return "unexpected word " + line.words[3];
    k.Number("slope", &s.slope);
    k.Number("offset", &s.offset);
    // Comes after the last key is read, since a key not yet taken would count as unknown, and
    // before WireAnalog so that a faulty line wires nothing.
    std::string problem = k.Error();
    if (!problem.empty()) return problem;
    return c_.WireAnalog(terminal, s) == 0 ? "" : "impossible analogue signal";
  }

  std::string Unwire(const Line& line) {
    if (line.words.size() != 2) return "unwire <terminal>";
    c_.Unwire(line.words[1]);
    return "";
  }

  std::string Fault(Keys& k) {
    FaultSpec f;
    // status is the one required key; the others keep the FaultSpec defaults when omitted.
    if (!k.Has("status")) return "a fault needs status=";
    k.Number("status", &f.status);
    k.Text("function", &f.function);
    k.Text("device", &f.device);
    k.Text("task", &f.task);
    k.Number("nth", &f.nth);
    k.Number("count", &f.count);
    std::string problem = k.Error();
    if (!problem.empty()) return problem;
    c_.AddFault(f);
    return "";
  }

  // Serves both commands. Any non-zero status from the Control is reported as an unknown device.
  std::string Plug(const Line& line, Keys& k, bool unplug) {
    if (line.words.size() != 2) return unplug ? "unplug <device>" : "replug <device>";
    bool listed = true;
    k.Flag("listed", &listed);
    int32_t s = unplug ? c_.Unplug(line.words[1], listed) : c_.Replug(line.words[1]);
    return s == 0 ? "" : "unknown device " + line.words[1];
  }

  // Serves switch, which sets a state, and press, which passes a duration. An omitted index means
  // 0, and switch without pressed releases the switch.
  std::string Switch(const Line& line, Keys& k, bool press) {
    if (line.words.size() != 2) return "switch <chassis> pressed=0|1, or press <chassis> seconds=<s>";
    uint32_t index = 0;
    k.Number("index", &index);
    int32_t s;
    if (press) {
      double seconds = 0;
      k.Number("seconds", &seconds);
      s = c_.PressSwitch(line.words[1], index, seconds);
    } else {
      bool pressed = false;
      k.Flag("pressed", &pressed);
      s = c_.SetSwitch(line.words[1], index, pressed);
    }
    return s == 0 ? "" : "no switch " + std::to_string(index) + " on " + line.words[1];
  }

  Control& c_;
  // Borrowed: LoadScenarioText keeps its copy of the loader alive until RunScenario has returned.
  const WaveformLoader& loader_;
};

}  // namespace

int RunScenario(Control& control, std::string_view text, const WaveformLoader& loader, std::string* error) {
  Runner runner(control, loader);
  size_t start = 0, number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Blank and comment lines count too, so the number agrees with what an editor shows.
    ++number;
    Line line;
    std::string problem;
    if (!Tokenize(text.substr(start, end - start), &line, &problem)) {
      if (error) *error = "line " + std::to_string(number) + ": " + problem;
      return -1;
    }
    // Blank and comment-only lines leave no words and are passed over.
    if (!line.words.empty()) {
      problem = runner.Run(line);
      if (!problem.empty()) {
        if (error) *error = "line " + std::to_string(number) + ": " + problem;
        return -1;
      }
    } else if (!line.keys.empty()) {
      if (error) *error = "line " + std::to_string(number) + ": a line starts with a command";
      return -1;
    }
    // Steps over the newline. For a last line without one, end is the text size, so start moves
    // past it and the loop ends.
    start = end + 1;
  }
  return 0;
}

int Simulator::LoadScenarioText(const std::string& text, std::string* error) {
  WaveformLoader loader;
  {
    // Held only while the loader is copied. The commands call back into this same object, so they
    // run after the mutex is released, and the copy stays usable if another loader is installed
    // meanwhile.
    Lock lock(mutex_);
    loader = loader_;
  }
  return RunScenario(*this, text, loader, error);
}

int Simulator::LoadScenario(const std::string& path, std::string* error) {
  // Binary mode leaves carriage returns in the text; Tokenize treats them as blanks, so CRLF files
  // read the same.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open scenario " + path;
    return -1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  int result = LoadScenarioText(text.str(), error);
  if (result != 0 && error) *error = path + ": " + *error;
  return result;
}

}  // namespace kordal::nisim
