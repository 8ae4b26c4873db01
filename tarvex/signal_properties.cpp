/*
 * Reports the texts, unit, raster and range of the loaded signal and of the loaded time signal.
 * GetSignal and GetTimeSignal choose the MDF 3 or MDF 4 variant, which reads the blocks and writes
 * through the caller's pointers. A null pointer means that the caller doesn't want that value.
 * With no signal loaded the calls return 0 and write nothing.
 */
#include <algorithm>
#include <string>

#include "block_text.h"
#include "channel_comment.h"
#include "mdf3/conversion.h"
#include "mdf4_fields.h"
#include "tarvex_impl.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

constexpr uint32_t kDiscreteValue = 1u << 6;
constexpr int kStrictIncrease = 4;

// A caller's buffer of 256 characters: at most 255 written, the rest of the first 255
// zeroed; the last one is never touched.
void WriteCallerText(char16_t* buffer, const std::u16string& text) {
  if (!buffer) return;
  constexpr size_t kWritable = CTarvexImpl::kTextCapacity - 1;
  const size_t n = WholeCharacters(text, kWritable);
  std::copy_n(text.data(), n, buffer);
  // Clears what an earlier, longer text left in the buffer: a text of 10 characters is followed by
  // 245 zeros.
  std::fill(buffer + n, buffer + kWritable, char16_t{0});
}

// Both arguments must give the same T, so a double is cleared with 0.0; a plain 0 would not
// compile.
template <class T>
void Set(T* out, T value) {
  if (out) *out = value;
}

}  // namespace

// The channel's own unit text wins; the unit of its conversion is used only when that is missing
// or empty. The result is empty when neither has one.
std::u16string CTarvexImpl::GetSignalUnit(const M4CNBlock& cn) {
  std::u16string unit = BlockText(file4_.LoadLinkedBlock(cn, kCNUnit, m4id::TX).get());
  if (!unit.empty()) return unit;
  if (auto cc = file4_.LoadLinkedBlock(cn, kCNConversion, m4id::CC))
    unit = BlockText(file4_.LoadLinkedBlock(*cc, kCCUnit, m4id::TX).get());
  return unit;
}

int CTarvexImpl::GetSignal(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment, int* discrete) {
  return IsMdf4() ? GetSignal4(display_name, alias, unit, comment, discrete)
                  : GetSignal3(display_name, alias, unit, comment, discrete);
}

int CTarvexImpl::GetSignal4(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment, int* discrete) {
  if (!signal4_) return 0;
  Set(discrete, (signal4_->flags & kDiscreteValue) ? 1 : 0);
  std::u16string comment_text;
  if (auto md = file4_.LoadLinkedBlock(*signal4_, kCNComment, m4id::MD)) {
    // The parser also delivers the raster and the range, which are needed only by GetTimeSignal4
    // and are dropped here.
    double raster = 0, minimum = 0, maximum = 0;
    ParseChannelCommentXml(BlockText(md.get()), raster, minimum, maximum, comment_text);
  }
  WriteCallerText(unit, GetSignalUnit(*signal4_));
  // Display name and alias get an empty text for MDF 4, so the caller doesn't see what the buffers
  // held before.
  WriteCallerText(display_name, {});
  WriteCallerText(alias, {});
  WriteCallerText(comment, comment_text);
  return 1;
}

int CTarvexImpl::GetSignal3(char16_t* display_name, char16_t* alias, char16_t* unit, char16_t* comment, int* discrete) {
  if (!signal3_) return 0;
  Set(discrete, 0);
  // Without a conversion the unit buffer keeps the caller's content; the other three texts are
  // written in any case.
  if (const mdf3::CCCBlock* cc = signal3_->Conversion()) WriteCallerText(unit, cc->GetUnit());
  WriteCallerText(display_name, signal3_->GetDisplayName());
  WriteCallerText(alias, signal3_->GetLongName());
  WriteCallerText(comment, signal3_->GetDescription());
  return 1;
}

int CTarvexImpl::GetTimeSignal(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster,
                               int* is_virtual) {
  if (IsMdf4() ? !time_signal4_ : !time_signal3_) return 0;
  // Clearing the numbers first lets the two variants write just what they find. The unit is not
  // cleared: it changes only when a unit text that isn't empty turns up.
  Set(monotony, 0);
  Set(minimum, 0.0);
  Set(maximum, 0.0);
  Set(raster, 0.0);
  Set(is_virtual, 0);
  if (IsMdf4())
    GetTimeSignal4(unit, monotony, minimum, maximum, raster, is_virtual);
  else
    GetTimeSignal3(unit, monotony, minimum, maximum, raster);
  return 1;
}

void CTarvexImpl::GetTimeSignal3(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster) {
  const double rate = time_signal3_->GetSamplingRate();
  // A rate of 0 leaves the zeros that GetTimeSignal has set.
  if (rate != 0) {
    Set(raster, rate);
    Set(minimum, rate);
    Set(maximum, rate);
    Set(monotony, kStrictIncrease);
  }
  const mdf3::CCCBlock* cc = time_signal3_->Conversion();
  if (unit && cc && !cc->GetUnit().empty()) WriteCallerText(unit, cc->GetUnit());
}

void CTarvexImpl::GetTimeSignal4(char16_t* unit, int* monotony, double* minimum, double* maximum, double* raster,
                                 int* is_virtual) {
  const M4CNBlock& cn = *time_signal4_;
  double step = 0, low = 0, high = 0;
  int code = 0;
  // A comment block takes precedence: the rest of the chain, with is_virtual, is reached only
  // without one.
  if (auto md = file4_.LoadLinkedBlock(cn, kCNComment, m4id::MD)) {
    std::u16string unused;
    code = ParseChannelCommentXml(BlockText(md.get()), step, low, high, unused);
  } else if (cn.channel_type == kVirtualMasterChannel) {
    Set(is_virtual, 1);
    code = kStrictIncrease;
    // The channel's range is a first choice, replaced below when there is a linear conversion.
    if (cn.flags & kValueRangeValid) {
      low = cn.value_range_min;
      high = cn.value_range_max;
    }
    auto block = file4_.LoadLinkedBlock(cn, kCNConversion, m4id::CC);
    const auto* cc = static_cast<const M4CCBlock*>(block.get());
    // The stated count and the elements really loaded are both tested, because the two values are
    // read from the latter.
    if (cc && cc->type == kLinearConversion && cc->value_count >= 2 && cc->Elements().size() >= 2) {
      const double offset = cc->Elements()[0], factor = cc->Elements()[1];
      step = factor;
      if (cc->flags & kPhysicalRangeValid) {
        low = cc->physical_range_min;
        high = cc->physical_range_max;
      } else {
        // A virtual master stores no values: its time is the record index put through the
        // conversion. Offset 0, factor 0.01 and 1000 samples give step 0.01, low 0 and high 10.
        low = offset;
        high = static_cast<double>(Samples4()) * factor + offset;
      }
    }
  }
  Set(monotony, code);
  Set(raster, step);
  Set(minimum, low);
  Set(maximum, high);
  if (!unit) return;
  const std::u16string unit_text = GetSignalUnit(cn);
  if (!unit_text.empty()) WriteCallerText(unit, unit_text);
}

}  // namespace tarvex
