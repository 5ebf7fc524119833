/*
 * Fills a summary's table of text cells and turns it into lines: each cell text is cut with
 * Utf8Cut, rowCount grows to cover each new row, and Text joins the cells row by row.
 */
#include "vesk32/stack/SummaryData.h"

#include <algorithm>

#include "base/StringTable.h"
#include "base/Utf8Text.h"

namespace vesk {

void SummaryData::AddCell(int row, int column, int span, bool label, std::string_view text) {
  SummaryCell c;
  c.row = row;
  c.column = column;
  c.span = span;
  c.label = label;
  c.text = std::string(Utf8Cut(text, kMaxCellText));
  cells.push_back(std::move(c));
  rowCount = std::max(rowCount, row + 1);
}

void SummaryData::AddValueCell(int row, int column, int span, double value) {
  AddCell(row, column, span, false, FormatText(" %lg", value));
}

std::string SummaryData::Text() const {
  std::string out;
  for (int r = 0; r < rowCount; ++r) {
    std::string line;
    for (const auto& c : cells)
      if (c.row == r) line += c.text;
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vesk
