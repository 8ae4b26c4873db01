#pragma once
// MDF 3 conversion blocks: reading every conversion type and turning raw values into physical
// values. Text range tables are rewritten on reading into the forms the decoder works with.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mdf3/blocks.h"

namespace tarvex::mdf3 {

enum ConversionType : int {
  kConvLinear = 0,
  kConvTableInterpolated = 1,
  kConvTableStep = 2,
  kConvPolynomial = 6,
  kConvExponential = 7,
  kConvLogarithmic = 8,
  kConvRational = 9,
  kConvTextFormula = 10,
  kConvTextTable = 11,
  kConvTextRangeTable = 12,
  kConvDate = 132,
  kConvTime = 133,
  kConvOneToOne = 65535,
};

// The marker a range-table rewrite leaves in P4 of a linear conversion.
constexpr double kMarkerParameter = 1e308;

class CCCBlock : public CMdfBlock {
 public:
  static constexpr std::size_t kFixedSize = 46;
  static constexpr std::size_t kFormulaSize = 256;

  struct TableEntry {
    double raw;
    double physical;
  };
  struct TextTableEntry {
    double value;
    char text[32];
  };
  struct RangeEntry {
    double lower;
    double upper;
    std::uint32_t text_link;
  };

  CCCBlock();

  // Reads the block at the stream position; 0 when its fixed part is short, or for a text range
  // table whose default text cannot be used. A block cut short, and a default text that its
  // link does not lead to, lose the conversion: they are counted on the stream as the loss
  // of `lost` ("the conversion of channel "speed" of data group 1"), and Lost() is set.
  int Read(BlockStream& stream, const std::string& lost = "a conversion");
  bool Lost() const { return lost_; }

  // The physical value of raw; a null block leaves it unchanged.
  double Convert(double raw) const;

  int GetTypeAsRead() const { return type_as_read_; }
  int GetType() const { return Le16(&fixed_[42]); }
  std::uint16_t GetParameterCount() const { return Le16(&fixed_[44]); }
  std::uint16_t GetRangeValid() const { return Le16(&fixed_[4]); }
  double GetRangeMin() const { return LeDouble(&fixed_[6]); }
  double GetRangeMax() const { return LeDouble(&fixed_[14]); }
  std::u16string GetUnit() const { return FixedText(&fixed_[22], 20); }
  // Parameter P1 .. P7 by its 1-based number.
  double P(int number) const { return params_[static_cast<std::size_t>(number - 1)]; }
  const std::vector<TableEntry>& Table() const { return table_; }
  const std::vector<TextTableEntry>& TextTable() const { return text_table_; }
  const std::vector<RangeEntry>& Ranges() const { return ranges_; }
  const std::vector<std::u16string>& RangeTexts() const { return range_texts_; }
  const std::u16string& DefaultText() const { return default_text_; }
  // The formula as prepared for evaluation: upper case, decimal commas turned into points.
  const std::string& GetFormula() const { return formula_; }
  const std::array<std::uint8_t, 7>& DateTimeBytes() const { return date_time_; }

  void ShowProperties(PropertyList& list) override;
  // The name of the current conversion type.
  std::u16string GetTypeName() const;
  // The date parameter as "dd. mm. yy  hh:mm:ss,mmm".
  std::u16string GetDateText() const;

  // For tests and writers of conversion objects: the current type and parameters.
  void SetType(int type) { PutLe16(&fixed_[42], static_cast<std::uint16_t>(type)); }
  void SetParameter(int number, double value) { params_[static_cast<std::size_t>(number - 1)] = value; }
  void SetTable(std::vector<TableEntry> table);
  void SetFormula(const std::string& text);
  void SetDateTimeBytes(const std::array<std::uint8_t, 7>& bytes) { date_time_ = bytes; }

 private:
  friend double ConvertTableInterpolated(const CCCBlock&, double);
  friend double ConvertTableStep(const CCCBlock&, double);
  friend double ConvertTextFormula(const CCCBlock&, double);

  // Why the block gives no physical value (empty when it does).
  std::string WhyNotComputed() const;
  std::string WhyCountUnfit() const;
  int ReadRangeTable(BlockStream& stream, const std::string& lost);
  int ApplyDefaultText(BlockStream& stream, std::uint32_t default_link, const std::string& lost);
  void RewriteRangesAsTextTable(const std::vector<std::string>& raw_texts);
  bool ReadDoubles(BlockStream& stream, std::size_t count);
  template <typename Entry>
  void ReadTable(BlockStream& stream, std::vector<Entry>& table, std::size_t entry_size);

  std::array<std::uint8_t, kFixedSize> fixed_{};
  int type_as_read_ = 0;
  bool lost_ = false;
  std::u16string default_text_;
  std::array<double, 7> params_{};
  std::vector<TableEntry> table_;
  std::vector<TextTableEntry> text_table_;
  std::string formula_;
  bool formula_is_number_ = false;
  double formula_number_ = 0;
  std::array<std::uint8_t, 7> date_time_{};
  std::vector<RangeEntry> ranges_;
  std::vector<std::u16string> range_texts_;
};

// The dispatch shared by every caller, on a conversion block that may be null.
inline double Convert(const CCCBlock* conversion, double raw) { return conversion ? conversion->Convert(raw) : raw; }

using ConversionFunction = double (*)(const CCCBlock&, double);
double ConvertTableInterpolated(const CCCBlock& cc, double x);
double ConvertTableStep(const CCCBlock& cc, double x);
double ConvertPolynomial(const CCCBlock& cc, double x);
double ConvertExponential(const CCCBlock& cc, double x);
double ConvertLogarithmic(const CCCBlock& cc, double x);
double ConvertRational(const CCCBlock& cc, double x);
double ConvertTextFormula(const CCCBlock& cc, double x);
double ConvertIdentity(const CCCBlock& cc, double x);

// Indexed by conversion type 0 to 12; null entries (0 and 3 to 5) leave the value unchanged,
// type 0 being computed inline by every caller.
extern const std::array<ConversionFunction, 13> ConversionFunctions;

}  // namespace tarvex::mdf3
