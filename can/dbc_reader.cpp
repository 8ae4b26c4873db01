#include "can/dbc_reader.h"

#include <charconv>
#include <cstdio>
#include <memory>

namespace kordal::can {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the tokens of one statement from left to right.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  // Consumes `word` when the text goes on with it.
  bool Take(std::string_view word) {
    SkipBlanks();
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // A keyword, a name or a multiplexer indicator: characters up to a blank or one of
  // `stops`; empty when there is none.
  std::string_view Word(std::string_view stops = ":;") {
    SkipBlanks();
    const size_t begin = pos_;
    while (pos_ < text_.size() && !IsBlank(text_[pos_]) && stops.find(text_[pos_]) == std::string_view::npos) ++pos_;
    return text_.substr(begin, pos_ - begin);
  }
  template <typename T>
  std::optional<T> Number() {
    SkipBlanks();
    // from_chars takes no plus sign.
    if (pos_ + 1 < text_.size() && text_[pos_] == '+' && text_[pos_ + 1] != '-') ++pos_;
    T value{};
    const char* begin = text_.data() + pos_;
    const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
    if (error != std::errc()) return std::nullopt;
    pos_ += static_cast<size_t>(end - begin);
    return value;
  }
  // A quoted text with its \" and \\ escapes undone; nothing when no quote opens here or
  // none closes it.
  std::optional<std::string> Quoted() {
    if (!Take("\"")) return std::nullopt;
    std::string text;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return text;
      }
      if (c == '\\' && pos_ + 1 < text_.size()) ++pos_;
      text += text_[pos_];
    }
    return std::nullopt;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  size_t pos_ = 0;
};

// The file's statements: its lines, a line whose quote stays open joined with the next.
std::vector<std::string_view> Statements(std::string_view text) {
  std::vector<std::string_view> statements;
  size_t begin = 0;
  bool quoted = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size()) {
      if (text[i] == '\\' && quoted) {
        ++i;
        continue;
      }
      if (text[i] == '"') quoted = !quoted;
      if (text[i] != '\n' || quoted) continue;
    }
    statements.push_back(text.substr(begin, i - begin));
    begin = i + 1;
  }
  return statements;
}

// The least significant bit of a Motorola field given by its most significant bit: the field
// runs up the positions mirrored within their bytes.
int MotorolaLowBit(int high_bit, int length) {
  auto mirror = [](int k) { return 8 * (k / 8) + 7 - k % 8; };
  return mirror(mirror(high_bit) + length - 1);
}

// Start bits and lengths beyond any frame (CAN FD's has 512 bits) are not read: the
// arithmetic on them stays far from overflow.
constexpr int kMaxFieldBit = 4095;

bool FieldBitInRange(const std::optional<int>& bit) { return bit && *bit >= 0 && *bit <= kMaxFieldBit; }

// "start|length@order sign": the size, the encoding and the representation, or nothing.
void ReadGeometry(Cursor& in, DbcSignal& signal) {
  const auto start = in.Number<int>();
  if (!FieldBitInRange(start) || !in.Take("|")) return;
  const auto length = in.Number<int>();
  if (!FieldBitInRange(length) || !in.Take("@")) return;
  const bool intel = in.Take("1");
  if (!intel && !in.Take("0")) return;
  const bool is_signed = in.Take("-");
  if (!is_signed && !in.Take("+")) return;
  signal.size = DbcSize{intel ? *start : MotorolaLowBit(*start, *length), *length};
  signal.encoding = intel ? kDbcEncodingIntel : kDbcEncodingMotorola;
  signal.representation = is_signed ? DBC_REPRESENTATION_SIGNED : DBC_REPRESENTATION_UNSIGNED;
}

// "(factor,offset)", or nothing.
std::optional<DbcScaling> ReadScaling(Cursor& in) {
  if (!in.Take("(")) return std::nullopt;
  const auto factor = in.Number<double>();
  if (!factor || !in.Take(",")) return std::nullopt;
  const auto offset = in.Number<double>();
  if (!offset || !in.Take(")")) return std::nullopt;
  return DbcScaling{*factor, *offset};
}

// "M", "m<value>" or "m<value>M"; an indicator that says none of these leaves the mode
// unread.
void ReadMultiplexIndicator(std::string_view indicator, DbcSignal& signal) {
  if (indicator.empty()) {
    signal.mode = kDbcModeIndependent;
    return;
  }
  if (indicator == "M") {
    signal.multiplexer = true;
    signal.mode = kDbcModeMultiplexer;
    return;
  }
  if (indicator.front() != 'm') return;
  int value = 0;
  const char* end = indicator.data() + indicator.size();
  const auto [rest, error] = std::from_chars(indicator.data() + 1, end, value);
  if (error != std::errc() || value < 0 || (rest != end && std::string_view(rest, end - rest) != "M")) return;
  signal.mode = value;
}

// " SG_ name [indicator] : geometry (factor,offset) [min|max] "unit" receivers"
bool ReadSignal(Cursor& in, DbcMessage& message) {
  DbcSignal signal;
  signal.name = in.Word();
  if (signal.name.empty()) return false;
  const std::string_view indicator = in.Word();
  if (!in.Take(":")) return false;
  ReadMultiplexIndicator(indicator, signal);
  ReadGeometry(in, signal);
  signal.scaling = ReadScaling(in);
  if (in.Take("[")) {  // the limits, which the signal record does not keep
    in.Word("]");
    in.Take("]");
  }
  signal.unit = in.Quoted().value_or("");
  message.signals.push_back(std::move(signal));
  return true;
}

// "BO_ identifier name: length transmitter"
bool ReadMessage(Cursor& in, DbcDatabase& database) {
  const auto identifier = in.Number<uint32_t>();
  if (!identifier) return false;
  DbcMessage message;
  message.identifier = *identifier;
  message.name = in.Word();
  if (message.name.empty() || !in.Take(":")) return false;
  message.length = in.Number<uint32_t>().value_or(0);
  database.messages.push_back(std::move(message));
  return true;
}

DbcSignal* FindSignalOf(DbcDatabase& database, uint32_t identifier, std::string_view name) {
  for (DbcMessage& message : database.messages) {
    if (message.identifier != identifier) continue;
    for (DbcSignal& signal : message.signals)
      if (signal.name == name) return &signal;
  }
  return nullptr;
}

// "CM_ SG_ identifier name "comment";" (comments of other objects are skipped)
void ReadComment(Cursor& in, DbcDatabase& database) {
  if (in.Word() != "SG_") return;
  const auto identifier = in.Number<uint32_t>();
  const std::string_view name = in.Word();
  const auto comment = in.Quoted();
  DbcSignal* signal = identifier && comment ? FindSignalOf(database, *identifier, name) : nullptr;
  if (signal) signal->comment = *comment;
}

// "SIG_VALTYPE_ identifier name : 1;" (1 float, 2 double)
void ReadValueType(Cursor& in, DbcDatabase& database) {
  const auto identifier = in.Number<uint32_t>();
  const std::string_view name = in.Word();
  in.Take(":");
  const auto type = in.Number<int>();
  DbcSignal* signal = identifier && type ? FindSignalOf(database, *identifier, name) : nullptr;
  if (signal == nullptr) return;
  if (*type == 1) signal->representation = DBC_REPRESENTATION_FLOAT;
  if (*type == 2) signal->representation = DBC_REPRESENTATION_DOUBLE;
}

bool IsDbcKeyword(std::string_view word) {
  return word == "VERSION" || word == "NS_" || word == "BS_" || word == "BU_" || word == "BO_";
}

// One statement into the database; false when it makes the text fail to load.
bool ReadStatement(std::string_view statement, DbcDatabase& database, bool& seen_keyword) {
  Cursor in(statement);
  const std::string_view keyword = in.Word();
  seen_keyword = seen_keyword || IsDbcKeyword(keyword);
  if (keyword == "BO_") return ReadMessage(in, database);
  if (keyword == "SG_") return !database.messages.empty() && ReadSignal(in, database.messages.back());
  if (keyword == "CM_") ReadComment(in, database);
  if (keyword == "SIG_VALTYPE_") ReadValueType(in, database);
  return true;
}

}  // namespace

std::optional<DbcDatabase> ParseDbc(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  DbcDatabase database;
  bool seen_keyword = false;
  for (std::string_view statement : Statements(text))
    if (!ReadStatement(statement, database, seen_keyword)) return std::nullopt;
  if (!seen_keyword) return std::nullopt;
  return database;
}

std::optional<DbcDatabase> ReadDbcFile(const std::string& path) {
  // C streams: a read error (a folder, a failing disk) is a result, not an exception.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, got);
  if (std::ferror(file.get())) return std::nullopt;
  return ParseDbc(text);
}

}  // namespace kordal::can
