#include "mdf3/program_block.h"

#include <cstring>

#include "mdf3/listing_text.h"
#include "mdf3/mdf_file.h"

namespace tarvex::mdf3 {

namespace {

constexpr std::uint16_t kExtendedBlockSize = 65535;
constexpr std::size_t kNameField = 16;

// A record of a special-job-data listing: bounds-checked fields relative to its start.
class RecordView {
 public:
  RecordView(const std::uint8_t* data, std::size_t length, std::uint16_t code_page)
      : data_(data), length_(length), code_page_(code_page) {}

  // Whether n more bytes lie inside the record, counted from the cursor.
  bool Has(std::size_t n) const { return n <= length_ - pos_; }
  std::size_t Pos() const { return pos_; }
  void Skip(std::size_t n) { pos_ += n; }
  std::uint16_t U16(std::size_t at) const { return Le16(data_ + pos_ + at); }
  double F64(std::size_t at) const { return LeDouble(data_ + pos_ + at); }
  const std::uint8_t* Bytes(std::size_t at) const { return data_ + pos_ + at; }
  std::u16string Text(std::size_t at, std::size_t width) const {
    return DecodeCodePage(FieldText(data_ + pos_ + at, width), code_page_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t length_;
  std::size_t pos_ = 0;
  std::uint16_t code_page_;
};

// One kind of record: its fixed header size, the bytes behind it, and its row(s).
struct Section {
  const char16_t* heading;
  std::size_t header;
  std::size_t (*extra)(const RecordView&);
  void (*show)(ListingRows&, const RecordView&);
};

std::u16string Unit(const RecordView& r) { return u" [" + r.Text(216, 152) + u"]"; }

void ShowScalar(ListingRows& rows, const RecordView& r) {
  rows.Add(r.Text(kNameField, 200), Format("%.15lf", r.F64(368)) + Unit(r));
}

std::size_t CurveExtra(const RecordView& r) { return 2u * r.U16(368); }
void ShowCurve(ListingRows& rows, const RecordView& r) {
  const std::size_t s = r.U16(368);
  std::u16string text = u"{";
  for (std::size_t i = 0; i < s / 8; ++i) {
    if (i > 0) text += u"|";
    text += Format("%.2lf,%.2lf", r.F64(376 + 8 * i), r.F64(376 + s + 8 * i));
  }
  rows.Add(r.Text(kNameField, 200), text + u"}" + Unit(r));
}

std::size_t MapExtra(const RecordView& r) {
  const std::size_t nx = r.U16(368), ny = r.U16(370);
  return 8 * (nx + ny + nx * ny);
}
void ShowMap(ListingRows& rows, const RecordView& r) {
  const std::size_t values = std::size_t{r.U16(368)} * r.U16(370);
  std::u16string text = u"{";
  for (std::size_t i = 0; i < values; ++i) {
    if (i > 0) text += u"|";
    text += Format("%.2lf", r.F64(372 + 8 * i));
  }
  rows.Add(r.Text(kNameField, 200), text + u"}" + Unit(r));
}

std::size_t FaultExtra(const RecordView& r) { return r.U16(368); }
void ShowFault(ListingRows& rows, const RecordView& r) {
  constexpr std::size_t kBytesPerRow = 40;
  constexpr std::u16string_view kContinued = u"    ";
  const std::size_t count = r.U16(368);
  std::u16string property = r.Text(kNameField, 250);
  std::u16string text = Format("[%u,%u,", r.U16(0), r.U16(4)) + r.Text(266, 102) + u"] = {";
  bool row_start = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!row_start) text += u",";
    text += HexBytes(r.Bytes(372 + i), 1, true, u"", true);
    row_start = false;
    if (i > 0 && i % kBytesPerRow == 0) {
      rows.Add(property, text);
      property = kContinued;
      text = kContinued;
      row_start = true;
    }
  }
  rows.Add(property, text + u"}");
}

std::size_t JobExtra(const RecordView& r) { return r.U16(392); }
void ShowJob(ListingRows& rows, const RecordView& r) {
  std::u16string text = Format("(Job %u: Typ = %u, ", r.U16(0), r.U16(4)) + r.Text(266, 126) + u") = {";
  text += HexBytes(r.Bytes(396), r.U16(392), true, u",", true);
  rows.Add(r.Text(kNameField, 250), text + u"}");
}

constexpr Section kSections[] = {
    {u"Skalare", 376, [](const RecordView&) -> std::size_t { return 0; }, ShowScalar},
    {u"Kennlinien", 376, CurveExtra, ShowCurve},
    {u"Kennfelder", 372, MapExtra, ShowMap},
    {u"Fehlerspeicher", 372, FaultExtra, ShowFault},
    {u"Allgemeine Jobs", 396, JobExtra, ShowJob},
};

}  // namespace

void ShowSpecialJobData(PropertyList& list, const std::uint8_t* data, std::size_t length, std::uint16_t code_page) {
  constexpr std::size_t kScalarCountAt = 18;
  constexpr std::size_t kFirstSection = 20;
  if (length < kFirstSection) return;
  ListingRows rows(list);
  RecordView r(data, length, code_page);
  std::size_t count = Le16(data + kScalarCountAt);
  r.Skip(kFirstSection);
  for (const Section& section : kSections) {
    if (&section != &kSections[0]) {
      if (!r.Has(2)) return;
      count = r.U16(0);
      r.Skip(2);
    }
    rows.Add(section.heading, Format("N = %zu", count));
    // A record that would reach past the data ends the listing before it is shown.
    for (std::size_t k = 0; k < count; ++k) {
      if (!r.Has(section.header)) return;
      const std::size_t size = section.header + section.extra(r);
      if (!r.Has(size)) return;
      section.show(rows, r);
      r.Skip(size);
    }
  }
}

CPrgBlock::CPrgBlock(CMdf* file) : CMdfBlock(u"CPrgBlock"), file_(file) {}

void CPrgBlock::Read(BlockStream& stream) {
  file_position_ = stream.Position();
  code_page_ = stream.CodePage();
  if (stream.Read(head_.data(), 4) != 4) return;
  std::uint64_t length = GetBlockSize();
  if (GetBlockSize() == kExtendedBlockSize) {
    // A long special-job record names its length in front of its "SpecialJobData" text.
    std::uint8_t probe[20] = {};
    if (stream.Read(probe, sizeof probe) == sizeof probe && FieldText(probe + 4, 16) == kSpecialJobData)
      length = Le32(probe);
    stream.Seek(file_position_ + 4);
  }
  block_length_ = length;
  const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(length, stream.Left()));
  if (room == 0 || !stream.Charge(room + 1)) return;
  data_.assign(room + 1, 0);
  data_.resize(stream.Read(data_.data(), room) + 1);
  if (data_.size() == 1) data_.clear();
}

bool CPrgBlock::DataIsText(const char* text) const {
  return !data_.empty() && std::strcmp(reinterpret_cast<const char*>(data_.data()), text) == 0;
}

std::u16string CPrgBlock::GetHexDump() const {
  const std::size_t shown = std::min<std::size_t>(GetBlockSize() >= 4 ? GetBlockSize() - 4u : 0, DataSize());
  return HexBytes(data_.data(), shown, false, u" ", false);
}

void CPrgBlock::ShowTimeStampDescriptors(ListingRows& rows) const {
  rows.Add(u"Data", Format("%s", kTimeStampDescriptors));
  constexpr std::size_t kVersionAt = 32;
  const std::size_t size = DataSize();
  const std::size_t version_width = size > kVersionAt ? std::min(size, kDescriptorsStart) - kVersionAt : 0;
  rows.Add(u"Version", DecodeCodePage(FieldText(data_.data() + kVersionAt, version_width), code_page_));
  const std::size_t count = GetBlockSize() >= 50 ? (GetBlockSize() - 50u) / kDescriptorSize : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kDescriptorsStart + i * kDescriptorSize;
    if (at + 60 > size) break;
    const std::uint8_t* d = data_.data() + at;
    rows.Add(Format("time grp %d", static_cast<std::int32_t>(Le32(d))),
             Format("Min=%lg  Max=%lg Fac=%lg Ofs=%lg MinD=%lg MaxD=%lg flag=%d", LeDouble(d + 8), LeDouble(d + 16),
                    LeDouble(d + 24), LeDouble(d + 32), LeDouble(d + 40), LeDouble(d + 48),
                    static_cast<std::int32_t>(Le32(d + 56))));
  }
}

void CPrgBlock::ShowLinkedSpecialJobData(ListingRows& rows) const {
  if (!file_ || file_->SpecialJobDataPosition() == 0 || file_->SpecialJobDataLength() == 0) return;
  const auto record =
      file_->ReadRange(file_->SpecialJobDataPosition(), file_->SpecialJobDataLength(), /*prefer_open_stream=*/false);
  if (!record) return;
  rows.Add(u"Data", Format("%s", kSpecialJobData));
  ShowSpecialJobData(rows.List(), record->data(), record->size(), code_page_);
}

void CPrgBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, true);
  if (data_.empty()) return;
  if (DataIsText(kTimeStampDescriptors)) {
    ShowTimeStampDescriptors(rows);
    ShowLinkedSpecialJobData(rows);
  } else if (DataIsText(kSpecialJobData)) {
    ShowSpecialJobData(list, data_.data(), std::min<std::size_t>(static_cast<std::size_t>(block_length_), DataSize()),
                       code_page_);
  } else {
    rows.Add(u"Data", GetHexDump());
  }
  list.SetColumnWidth(1, kAutoColumnWidth);
}

}  // namespace tarvex::mdf3
