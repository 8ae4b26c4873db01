#pragma once
// A word-processing document as the diagram report builds it, and its .docx file
// (WordprocessingML parts in a zip archive written through the widget library's zip stream):
// the page set-up, new-page section breaks and tables whose cells hold paragraphs of text in
// one font size, italic or not, aligned, and inline PNG pictures.
//
// GUI thread, or any one thread. WriteDocx writes into a temporary file beside the target and
// renames it over the target only when the whole archive was written, so a failed write never
// leaves half a document in place of the file that was there.
#include <cstdint>
#include <string>
#include <vector>

namespace kordal::project {

struct WordPicture {
  std::string png;  // the file's bytes
  int width_px = 0;
  int height_px = 0;
  double scale_width = 100.0;  // per cent
  double scale_height = 100.0;
  bool lock_aspect = false;
};

struct WordCell {
  std::vector<std::string> paragraphs{std::string()};  // the text, one entry per paragraph
  std::vector<WordPicture> pictures;                   // after the text, in the last paragraph
  int font_size = 0;                                   // points; 0 the style's
  bool italic = false;
  int alignment = 0;           // 0 left, 1 centred, 2 right
  int vertical_alignment = 0;  // 0 top, 1 centred, 3 bottom
  int span = 1;                // columns this cell covers (merged to its right)
  bool merged_away = false;    // covered by the cell to its left
};

struct WordTable {
  int rows = 0;
  int columns = 0;
  std::string style;
  std::vector<double> row_heights;    // points; 0 not set
  std::vector<int> height_rules;      // 0 auto, 1 at least, 2 exactly
  std::vector<double> column_widths;  // points; 0 not set
  std::vector<WordCell> cells;        // row by row
  WordCell& At(int row, int column) { return cells[static_cast<size_t>(row * columns + column)]; }
};

// A block of the body: a new-page section break, or a table.
struct WordBlock {
  bool section_break = false;
  WordTable table;
};

struct WordPageSetup {
  bool landscape = false;
  double width = 595, height = 842;  // points
  double top = 72, bottom = 72, left = 72, right = 72, gutter = 0, header = 36, footer = 36;
};

struct WordDocument {
  WordPageSetup page;
  std::vector<WordBlock> blocks;
};

// The PNG's width and height from its header; false for anything that is not a PNG.
bool PngSize(const std::string& png, int* width, int* height);

// The document part (word/document.xml).
std::string DocumentXml(const WordDocument& document);

// The whole .docx at `path`; false, with `path` as it was, when it could not be written.
bool WriteDocx(const WordDocument& document, const std::string& path);

}  // namespace kordal::project
