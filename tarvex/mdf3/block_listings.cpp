// The property listings of the MDF 3 block classes.

#include <ctime>

#include "mdf3/blocks.h"
#include "mdf3/conversion.h"
#include "mdf3/listing_text.h"
#include "mdf3/mdf_file.h"

namespace tarvex::mdf3 {

namespace {

// Gives a link in both notations, so that it can be compared with the "File Pos." row of the block
// it leads to: 256 becomes "256, 0x100".
std::u16string LinkText(std::uint32_t link) { return Format("%u, 0x%X", link, link); }
std::u16string Number(unsigned value) { return Format("%u", value); }
std::u16string YesNo(unsigned flag) { return flag != 0 ? u"yes" : u"no"; }
// Prints 15 decimals whatever the size of the value, so 0.1 becomes "0.100000000000000". The
// conversion factors use %.15lg instead, which drops trailing zeros.
std::u16string Fixed15(double value) { return Format("%.15lf", value); }

// The date and time come from the whole seconds and the digits after the comma from the nanosecond
// stamp. A stamp that ends in 500000000 ns shows ",500000000".
std::u16string LocalStartText(const CHeaderBlock& header) {
  const std::uint64_t ns = header.GetTimeStamp();
  const std::int64_t seconds = header.GetStartTime(nullptr);
  // Where time_t is narrower than 64 bits this cast can change the value. The comparison below
  // notices that, and the start is then shown in nanoseconds.
  const auto start = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A start the C library cannot place in local time is shown as the stored nanoseconds.
  if (static_cast<std::int64_t>(start) != seconds || !localtime_r(&start, &local))
    return Format("%llu ns", static_cast<unsigned long long>(ns));
  // The C library counts months from 0 and years from 1900, so March 2024 arrives as 2 and 124 and
  // needs both corrections.
  return Format("%02u. %02u. %u  %02u:%02u:%02u,%09u", static_cast<unsigned>(local.tm_mday),
                static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_year + 1900),
                static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                static_cast<unsigned>(local.tm_sec), static_cast<unsigned>(ns % 1000000000u));
}

// An undefined count gives an empty text, so the row still appears but without a value.
// LoadFirstRecord adds the same count to the record size, one byte for each ID.
const char16_t* RecordIdText(std::uint16_t ids) {
  switch (ids) {
    case 0: return u"data records without record ID";
    case 1: return u"record ID (UINT8) before each data record";
    case 2: return u"record ID (UINT8) before and after each data record";
    default: return u"";
  }
}

// Codes that differ only in the width or the way they name the byte order share a text; the width
// is shown in the "No. of bits" row. A code without a name keeps its number, so 4 reads "unknown
// (4)".
std::u16string DataTypeName(std::uint16_t type) {
  switch (type) {
    case 0:
    case 13: return u"unsigned integer";
    case 1:
    case 14: return u"signed integer (two\u2019s complement)";
    case 2:
    case 3: return u"IEEE 754 floating-point format";
    case 7: return u"String (NULL terminated)";
    case 8: return u"Byte Array";
    case 9: return u"unsigned integer (Motorola)";
    case 10: return u"signed integer (two\u2019s complement, Motorola)";
    case 11:
    case 12: return u"IEEE 754 floating-point format (Motorola)";
    default: return Format("unknown (%u)", type);
  }
}

// The lines of a text: CR and LF end a line, runs of them make no empty rows, long lines wrap.
void AddTextLines(ListingRows& rows, const std::u16string& text) {
  constexpr std::size_t kRowWidth = 255;
  // Only the first row carries the name "Text". Later rows get a blank name, so that they read as
  // its continuation.
  const char16_t* property = u"Text";
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Each line end is skipped singly, which covers CR, LF and CR LF alike. "ab", CR LF, CR LF,
    // "cd" gives two rows. An empty text, or one of line ends only, adds no row.
    if (text[pos] == u'\r' || text[pos] == u'\n') {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    // Cuts the line into pieces of at most 255 characters: a line of 600 gives rows of 255, 255
    // and 90.
    for (std::size_t from = pos; from < end; from += kRowWidth) {
      std::u16string line = text.substr(from, std::min(kRowWidth, end - from));
      for (char16_t& c : line)
        if (c == u'\t') c = u':';
      rows.Add(property, line);
      property = u" ";
    }
    pos = end;
  }
}

}  // namespace

// The common start of the property listings. The list is emptied and its columns are prepared
// before the file position goes in as the first row, and the caller adds its own rows through the
// returned object. CDataBlock does not use it, because it shows a table with columns of its own.
ListingRows CMdfBlock::BeginListing(PropertyList& list, bool with_length) const {
  list.DeleteAllItems();
  PrepareListColumns(list);
  ListingRows rows(list);
  rows.Add(u"File Pos.", DecimalAndHex(file_position_));
  if (with_length) rows.Add(u"Block length", DecimalAndHex(block_length_));
  return rows;
}

void CIDBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, true);
  rows.Add(u"File ID", GetFileIdentifier());
  rows.Add(u"Format ID", GetFormatIdentifier());
  rows.Add(u"Program ID", GetProgramIdentifier());
  rows.Add(u"Byte order", GetByteOrder() != 0 ? u"Motorola" : u"Intel");
  // Only format 0 has a name; any other number reads "unknown".
  rows.Add(u"FP format", GetFloatFormat() != 0 ? u"unknown" : u"IEEE 754");
  rows.Add(u"Version", Number(GetVersion()));
}

void CHeaderBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, true);
  // The identifier is taken from the block's first two stored bytes, so the listing shows what the
  // file really holds there.
  rows.Add(u"Identifier", FixedText(bytes_.data(), 2));
  rows.Add(u"Date", GetDate());
  rows.Add(u"Time", GetTime());
  rows.Add(u"Author", GetAuthor());
  rows.Add(u"Organisation", GetOrganisation());
  rows.Add(u"Project", GetProject());
  rows.Add(u"Subject", GetSubject());
  // A stamp of 0 counts as not given. The four rows that depend on it are then left out, and the
  // date and time texts above are the only start shown.
  if (GetTimeStamp() != 0) {
    rows.Add(u"Local Time Start", LocalStartText(*this));
    rows.Add(u"Time Offset (h)", Format("%d", GetUtcOffsetHours()));
    rows.Add(u"Timer Quality Class", Number(GetTimeQualityClass()));
    rows.Add(u"Timer ID", GetTimerIdentification());
  }
  rows.Add(u"No. of data grps", Number(GetDataGroupCount()));
  rows.Add(u"Offset DGBlock", LinkText(GetFirstDataGroupLink()));
  rows.Add(u"Offset TXBlock", LinkText(GetCommentLink()));
  rows.Add(u"Offset PRBlock", LinkText(GetProgramLink()));
}

void CTextBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, true);
  // Without a text the length is 0, whatever text_ holds. The length can exceed what the rows
  // below show, since AddTextLines drops the line ends.
  rows.Add(u"Text length", Number(static_cast<unsigned>(has_text_ ? text_.size() : 0)));
  AddTextLines(rows, GetWideText());
}

void CDGBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, true);
  rows.Add(u"No. of channel grps", Number(GetChannelGroupCount()));
  rows.Add(u"Offset DGBlock", LinkText(GetNextLink()));
  rows.Add(u"Offset CGBlock", LinkText(GetFirstChannelGroupLink()));
  rows.Add(u"Offset Data", LinkText(GetDataLink()));
  rows.Add(u"Record IDs", RecordIdText(GetRecordIdCount()));
}

void CCGBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, true);
  rows.Add(u"Offset CGBlock", LinkText(GetNextLink()));
  rows.Add(u"No. of channels", Number(GetChannelCount()));
  rows.Add(u"Offset CNBlock", LinkText(GetFirstChannelLink()));
  rows.Add(u"Offset TXBlock", LinkText(GetCommentLink()));
  rows.Add(u"Record ID", Number(GetRecordId()));
  rows.Add(u"Record size", Number(GetRecordSize()));
  rows.Add(u"No. of records", Number(GetRecordCount()));
}

void CCNBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, true);
  rows.Add(u"Offset CNBlock", LinkText(GetNextLink()));
  rows.Add(u"Offset CCBlock", LinkText(GetConversionLink()));
  rows.Add(u"Offset TXBlock", LinkText(GetCommentLink()));
  rows.Add(u"Offset CEBlock", LinkText(GetExtensionLink()));
  rows.Add(u"Name", GetShortName());
  rows.Add(u"Label", GetDescription());
  // Type 1 alone is a time channel; any other number is listed as data.
  rows.Add(u"Type", GetChannelType() == 1 ? u"Time channel" : u"Data channel");
  rows.Add(u"First bit", Number(GetFirstBit()));
  rows.Add(u"No. of bits", Number(GetBitCount()));
  rows.Add(u"Byte offset", Number(GetAdditionalByteOffset()));
  rows.Add(u"Data type", DataTypeName(GetDataType()));
  // The flag's number follows the yes or no, so an unusual value remains visible: 1 gives "yes
  // (0x1)" and 2 gives "yes (0x2)".
  rows.Add(u"Implementation range", YesNo(GetRangeValid()) + Format(" (0x%X)", GetRangeValid()));
  rows.Add(u"Range: Minimum", Fixed15(GetRangeMin()));
  rows.Add(u"Range: Maximum", Fixed15(GetRangeMax()));
  rows.Add(u"Sampling rate", Format("%.15lf [s]", GetSamplingRate()));
}

// The listing has no length row. The type decides how the bytes from offset 6 on are read, and
// offsets count from the start of the block.
void CCEBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, false);
  const std::uint16_t type = GetExtensionType();
  const std::uint8_t* b = bytes_.data();
  // The fields follow each other without gaps: 2 bytes at 6, 4 at 8, 80 at 12 and 32 at 92, so the
  // last ends before byte 124.
  if (type == 2) {
    rows.Add(u"Type", u"DIM");
    rows.Add(u"Modul no.", Number(Le16(b + 6)));
    rows.Add(u"Addr.", Format("0x%X", Le32(b + 8)));
    rows.Add(u"Beschreibung", FixedText(b + 12, 80));
    rows.Add(u"Kennung", FixedText(b + 92, 32));
  } else if (type == 19) {
    rows.Add(u"Type", u"VECTOR CAN");
    rows.Add(u"ID", Format("0x%X", Le32(b + 6)));
    // Read as an unsigned number but shown as a signed one, so 0xFFFFFFFF appears as -1.
    rows.Add(u"Channel", Format("%d", static_cast<std::int32_t>(Le32(b + 10))));
    rows.Add(u"Message", FixedText(b + 14, 36));
    rows.Add(u"Sender", FixedText(b + 50, 36));
  } else if (type > 19) {
    rows.Add(u"Type", Format("Unbekannt: %u", type));
  } else {
    // The acquisition modules' own extensions are shown by number with their bytes.
    rows.Add(u"Type", Format("Module type %u", type));
    // Takes the smaller of the block's stated length and kSize, so that a large stated length does
    // not lead past kSize.
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(block_length_), kSize);
    // The test also keeps the unsigned subtraction from wrapping. A block of 20 bytes shows the 14
    // from offset 6 on; one of 6 bytes or fewer shows no data row.
    if (end > 6) rows.Add(u"Data", HexBytes(b + 6, end - 6, true, u" ", true));
  }
}

// Shows a table instead of a property list: an index column, then one column for each channel of
// the data group's first channel group. It ends by loading the first record into the buffer.
void CDataBlock::ShowProperties(PropertyList& list) {
  list.DeleteAllItems();
  list.InsertItem(0, u"nix");
  while (list.GetHeaderItemCount() > 0) list.DeleteColumn(0);
  // The property columns have just been deleted, so the mark that they are prepared must go too,
  // for the next block listing to set them up again.
  ClearListColumnsPrepared();
  list.InsertColumn(0, u"Index", ColumnAlign::Left, 50);
  // Held until the method returns, so it spans the channel columns and the loading of the record.
  const UpdateLock lock(list);
  const CCGBlock* group = data_group_ ? data_group_->FirstChannelGroup() : nullptr;
  // Column 0 is the index, so the first channel takes column 1.
  int column = 1;
  for (const CCNBlock* cn = group ? group->FirstChannel() : nullptr; cn; cn = cn->Next(), ++column) {
    if (column < list.GetHeaderItemCount())
      list.SetHeaderItemText(column, cn->GetShortName());
    else
      list.InsertColumn(column, cn->GetShortName(), ColumnAlign::Right, 80);
    list.SetColumnWidth(column, 80);
  }
  LoadFirstRecord();
}

void CDataBlock::LoadFirstRecord() {
  const CCGBlock* group = data_group_ ? data_group_->FirstChannelGroup() : nullptr;
  // A record is its data plus one byte for each record ID: a record size of 8 with two IDs gives
  // 10. Without a data group the size is 0.
  const std::size_t size =
      std::size_t{group ? group->GetRecordSize() : 0u} + (data_group_ ? data_group_->GetRecordIdCount() : 0u);
  record_buffer_.assign(size, 0);
  record_buffer_size_ = static_cast<int>(size);
  current_record_ = 0;
  // Leaves only after the buffer, its size and the record number are set, so even without a file
  // the members agree with each other and the buffer holds zeros.
  if (!file_ || !data_group_) return;
  // A record the file cannot give (closed and gone, or cut short) stays zero where it is missing.
  if (const auto bytes = file_->ReadRange(data_group_->GetDataLink(), size, /*prefer_open_stream=*/true))
    std::copy(bytes->begin(), bytes->end(), record_buffer_.begin());
}

// Names the type that GetType gives, which can differ from type_as_read_: ShowProperties allows
// for a text range table that GetType reports as linear.
std::u16string CCCBlock::GetTypeName() const {
  switch (GetType()) {
    case kConvLinear: return u"parametric, linear";
    case kConvTableInterpolated: return u"tabular with interpolation";
    case kConvTableStep: return u"tabular";
    case kConvPolynomial: return u"polynomial function";
    case kConvExponential: return u"exponential function";
    case kConvLogarithmic: return u"logarithmic function";
    case kConvRational: return u"ASAP2 Rational conversion formula";
    case kConvTextFormula: return u"ASAM-MCD2 Text formula";
    case kConvTextTable: return u"ASAM-MCD2 Text Table, (COMPU_VTAB)";
    case kConvTextRangeTable: return u"ASAM-MCD2 Text Range Table (COMPU_VTAB_RANGE)";
    case kConvDate: return u"Date (Based on 7 Byte Date data structure)";
    case kConvTime: return u"Time (Based on 6 Byte Time data structure)";
    default: return u"unknown";
  }
}

std::u16string CCCBlock::GetDateText() const {
  // Milliseconds, then minute, hour, day, month and year, one byte each.
  const std::uint8_t* d = date_time_.data();
  // The first two bytes hold the seconds and milliseconds together, so 12345 is 12 s and 345 ms.
  // The masks below keep only the bits of each field, and the year stays in two digits.
  const unsigned ms = Le16(d);
  return Format("%02u. %02u. %02u  %02u:%02u:%02u,%03u", d[4] & 0x1Fu, d[5] & 0x3Fu, d[6] & 0x7Fu, d[3] & 0x1Fu,
                d[2] & 0x3Fu, ms / 1000, ms % 1000);
}

void CCCBlock::ShowProperties(PropertyList& list) {
  ListingRows rows = BeginListing(list, false);
  rows.Add(u"Unit", GetUnit());
  rows.Add(u"Implementation range", YesNo(GetRangeValid()));
  rows.Add(u"Range: Minimum", Fixed15(GetRangeMin()));
  rows.Add(u"Range: Maximum", Fixed15(GetRangeMax()));
  rows.Add(u"Type", Format("%d: ", GetType()) + GetTypeName());
  rows.Add(u"No. of parameters", Number(GetParameterCount()));
  // Goes by the type stored in the file, not by GetType, so that a table is listed with its own
  // entries even where it is evaluated as something else.
  switch (type_as_read_) {
    case kConvLinear:
      // Parameters count from 1, and the offset is the first of them: a physical value is P(2) *
      // raw + P(1).
      rows.Add(u"Faktor", Format("%.15lg", P(2)));
      rows.Add(u"Offset", Format("%.15lg", P(1)));
      break;
    case kConvTableInterpolated:
      for (std::size_t k = 0; k < table_.size(); ++k)
        rows.Add(Format("Input -> Output %zu", k + 1), Format("%.15lf -> %.15lf", table_[k].raw, table_[k].physical));
      break;
    case kConvPolynomial:
    case kConvExponential:
    case kConvLogarithmic:
    case kConvRational:
      // Lists seven parameters for each of these four types, whatever number the row above states.
      for (int k = 1; k <= 7; ++k) rows.Add(Format("Parameter %d", k), Fixed15(P(k)));
      break;
    // The formula is kept in the file's code page and decoded only for display, as are the texts
    // of the text table. The default text and the range texts are wide already.
    case kConvTextFormula: rows.Add(u"Formula", DecodeCodePage(formula_, code_page_)); break;
    case kConvTextTable:
      for (std::size_t k = 0; k < text_table_.size(); ++k)
        rows.Add(Format("Input -> Output %zu", k + 1),
                 Format("%.15lf -> ", text_table_[k].value) + DecodeCodePage(text_table_[k].text, code_page_));
      break;
    case kConvTextRangeTable:
      // Adds the factor and offset when the range table is reported as linear; the ranges still
      // follow below.
      if (GetType() == kConvLinear) {
        rows.Add(u"ermitt. Faktor", Format("%.15lg", P(2)));
        rows.Add(u"ermitt. Offset", Format("%.15lg", P(1)));
      }
      if (!default_text_.empty()) rows.Add(u"Default", default_text_);
      // There may be fewer texts than ranges. A range without a text shows its limits and nothing
      // after the arrow.
      for (std::size_t k = 0; k < ranges_.size(); ++k)
        rows.Add(Format("Min / Max %zu", k + 1), Format("%.15lf / %.15lf  -> ", ranges_[k].lower, ranges_[k].upper) +
                                                     (k < range_texts_.size() ? range_texts_[k] : std::u16string()));
      break;
    case kConvDate: rows.Add(u"Date", GetDateText()); break;
    default: break;
  }
}

}  // namespace tarvex::mdf3
