#include "project/word_document.h"

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cmath>

#include "plot/plot_export.h"
#include "util/text_encoding.h"

namespace kordal::project {

namespace {

constexpr const char* kWordNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
constexpr const char* kXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Pictures are laid out at 96 pixels per inch: 9525 EMU per pixel.
constexpr double kEmuPerPixel = 9525.0;
constexpr const char* kPictureRelationPrefix = "rIdPicture";

// What XML can hold of a text: malformed UTF-8 and lone surrogates become U+FFFD on the way
// through UTF-16, and so do the non-characters U+FFFE and U+FFFF.
std::string XmlCharacters(const std::string& text) {
  std::u16string utf16 = kordal::text::Utf8ToUtf16(text);
  for (char16_t& c : utf16)
    if (c == u'\uFFFE' || c == u'\uFFFF') c = u'\uFFFD';
  return kordal::text::Utf16ToUtf8(utf16);
}

// Text for a <w:t> element. Control characters other than the tab have no place in XML: one
// in a title or channel name would leave the whole report unreadable, so they are dropped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : XmlCharacters(text)) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') continue;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

long Twips(double points) { return std::lround(points * 20.0); }

std::string SectionProperties(const WordPageSetup& page) {
  std::string xml = "<w:sectPr><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"" + std::to_string(Twips(page.width)) +
                    "\" w:h=\"" + std::to_string(Twips(page.height)) + "\"";
  if (page.landscape) xml += " w:orient=\"landscape\"";
  xml += "/><w:pgMar w:top=\"" + std::to_string(Twips(page.top)) + "\" w:right=\"" +
         std::to_string(Twips(page.right)) + "\" w:bottom=\"" + std::to_string(Twips(page.bottom)) +
         "\" w:left=\"" + std::to_string(Twips(page.left)) + "\" w:header=\"" + std::to_string(Twips(page.header)) +
         "\" w:footer=\"" + std::to_string(Twips(page.footer)) + "\" w:gutter=\"" +
         std::to_string(Twips(page.gutter)) + "\"/></w:sectPr>";
  return xml;
}

std::string PictureXml(const WordPicture& picture, int number) {
  const long cx = std::lround(picture.width_px * kEmuPerPixel * picture.scale_width / 100.0);
  const long cy = std::lround(picture.height_px * kEmuPerPixel * picture.scale_height / 100.0);
  const std::string id = std::to_string(number);
  const std::string extent = "cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"";
  return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " + extent +
         "/><wp:docPr id=\"" + id + "\" name=\"Picture " + id +
         "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"" + (picture.lock_aspect ? "1" : "0") +
         "\"/></wp:cNvGraphicFramePr><a:graphic><a:graphicData "
         "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"" +
         id + "\" name=\"image" + id + ".png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" +
         kPictureRelationPrefix + id +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " +
         extent + "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

std::string RunProperties(const WordCell& cell) {
  std::string xml;
  if (cell.italic) xml += "<w:i/>";
  if (cell.font_size > 0) xml += "<w:sz w:val=\"" + std::to_string(cell.font_size * 2) + "\"/>";
  return xml.empty() ? xml : "<w:rPr>" + xml + "</w:rPr>";
}

const char* AlignmentValue(int alignment) {
  switch (alignment) {
    case 1: return "center";
    case 2: return "right";
    default: return "left";
  }
}

// The cell's paragraphs; its pictures end the last one. `picture` numbers them document-wide.
std::string CellParagraphs(const WordCell& cell, int& picture) {
  std::string xml;
  for (size_t n = 0; n < cell.paragraphs.size(); ++n) {
    xml += "<w:p><w:pPr><w:jc w:val=\"" + std::string(AlignmentValue(cell.alignment)) + "\"/>" + RunProperties(cell) +
           "</w:pPr>";
    if (!cell.paragraphs[n].empty())
      xml += "<w:r>" + RunProperties(cell) + "<w:t xml:space=\"preserve\">" + Escaped(cell.paragraphs[n]) +
             "</w:t></w:r>";
    if (n + 1 == cell.paragraphs.size())
      for (const WordPicture& shape : cell.pictures) xml += PictureXml(shape, ++picture);
    xml += "</w:p>";
  }
  return xml;
}

std::string CellXml(const WordTable& table, int row, int column, int& picture) {
  const WordCell& cell = table.cells[static_cast<size_t>(row * table.columns + column)];
  std::string xml = "<w:tc><w:tcPr>";
  if (column < static_cast<int>(table.column_widths.size()) && table.column_widths[column] > 0)
    xml += "<w:tcW w:w=\"" + std::to_string(Twips(table.column_widths[column])) + "\" w:type=\"dxa\"/>";
  if (cell.span > 1) xml += "<w:gridSpan w:val=\"" + std::to_string(cell.span) + "\"/>";
  if (cell.vertical_alignment == 1) xml += "<w:vAlign w:val=\"center\"/>";
  if (cell.vertical_alignment == 3) xml += "<w:vAlign w:val=\"bottom\"/>";
  return xml + "</w:tcPr>" + CellParagraphs(cell, picture) + "</w:tc>";
}

std::string RowProperties(const WordTable& table, int row) {
  if (row >= static_cast<int>(table.row_heights.size()) || table.row_heights[row] <= 0) return std::string();
  const int rule = table.height_rules[row];
  return "<w:trPr><w:trHeight w:val=\"" + std::to_string(Twips(table.row_heights[row])) + "\"" +
         (rule == 2 ? " w:hRule=\"exact\"" : rule == 1 ? " w:hRule=\"atLeast\"" : "") + "/></w:trPr>";
}

std::string TableXml(const WordTable& table, int& picture) {
  std::string xml = "<w:tbl><w:tblPr>";
  if (!table.style.empty()) xml += "<w:tblStyle w:val=\"TableGrid\"/>";
  xml += "<w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid>";
  for (int column = 0; column < table.columns; ++column) {
    const double width = column < static_cast<int>(table.column_widths.size()) ? table.column_widths[column] : 0;
    xml += "<w:gridCol w:w=\"" + std::to_string(width > 0 ? Twips(width) : 2268) + "\"/>";
  }
  xml += "</w:tblGrid>";
  for (int row = 0; row < table.rows; ++row) {
    xml += "<w:tr>" + RowProperties(table, row);
    for (int column = 0; column < table.columns; ++column)
      if (!table.cells[static_cast<size_t>(row * table.columns + column)].merged_away)
        xml += CellXml(table, row, column, picture);
    xml += "</w:tr>";
  }
  // A paragraph after every table, as Word keeps one.
  return xml + "</w:tbl><w:p/>";
}

std::string ContentTypes() {
  return std::string(kXmlHeader) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "<Override PartName=\"/word/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";
}

std::string PackageRelations() {
  return std::string(kXmlHeader) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>";
}

std::string Styles() {
  return std::string(kXmlHeader) + "<w:styles " + kWordNamespaces +
         "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
         "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
         "</w:style><w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
         "<w:basedOn w:val=\"TableNormal\"/><w:tblPr><w:tblBorders>"
         "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "</w:tblBorders></w:tblPr></w:style></w:styles>";
}

// Every picture of the document in the order DocumentXml numbers them.
std::vector<const WordPicture*> Pictures(const WordDocument& document) {
  std::vector<const WordPicture*> pictures;
  for (const WordBlock& block : document.blocks)
    for (const WordCell& cell : block.table.cells)
      for (const WordPicture& picture : cell.pictures) pictures.push_back(&picture);
  return pictures;
}

std::string DocumentRelations(size_t pictures) {
  std::string xml = std::string(kXmlHeader) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rIdStyles\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                    "Target=\"styles.xml\"/>";
  for (size_t n = 1; n <= pictures; ++n)
    xml += "<Relationship Id=\"" + std::string(kPictureRelationPrefix) + std::to_string(n) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
           "Target=\"media/image" +
           std::to_string(n) + ".png\"/>";
  return xml + "</Relationships>";
}

bool PutEntry(wxZipOutputStream& zip, const std::string& name, const std::string& bytes) {
  if (!zip.PutNextEntry(wxString::FromUTF8(name))) return false;
  zip.Write(bytes.data(), bytes.size());
  return zip.IsOk();
}

bool WriteArchive(const WordDocument& document, const wxString& path) {
  wxFileOutputStream file(path);
  if (!file.IsOk()) return false;
  wxZipOutputStream zip(file);
  const std::vector<const WordPicture*> pictures = Pictures(document);
  bool ok = PutEntry(zip, "[Content_Types].xml", ContentTypes()) && PutEntry(zip, "_rels/.rels", PackageRelations()) &&
            PutEntry(zip, "word/document.xml", DocumentXml(document)) && PutEntry(zip, "word/styles.xml", Styles()) &&
            PutEntry(zip, "word/_rels/document.xml.rels", DocumentRelations(pictures.size()));
  for (size_t n = 0; ok && n < pictures.size(); ++n)
    ok = PutEntry(zip, "word/media/image" + std::to_string(n + 1) + ".png", pictures[n]->png);
  ok = zip.Close() && ok;
  return file.Close() && ok;
}

}  // namespace

bool PngSize(const std::string& png, int* width, int* height) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0) return false;
  const auto word = [&](size_t at) {
    return static_cast<int>((static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
                            (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) |
                            static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3])));
  };
  *width = word(16);
  *height = word(20);
  return *width > 0 && *height > 0;
}

std::string DocumentXml(const WordDocument& document) {
  std::string body;
  int picture = 0;
  for (const WordBlock& block : document.blocks) {
    if (block.section_break)
      body += "<w:p><w:pPr>" + SectionProperties(document.page) + "</w:pPr></w:p>";
    else
      body += TableXml(block.table, picture);
  }
  return std::string(kXmlHeader) + "<w:document " + kWordNamespaces + "><w:body>" + body +
         SectionProperties(document.page) + "</w:body></w:document>";
}

bool WriteDocx(const WordDocument& document, const std::string& path) {
  return kordal::plot::WriteFileReplacing(wxString::FromUTF8(path), [&](const wxString& temporary) {
    return WriteArchive(document, temporary);
  });
}

}  // namespace kordal::project
