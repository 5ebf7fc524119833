#pragma once
// The summary of a curve: numeric results in the derived records (WaveSummaryData, ...) and a
// table of text cells that graphs draw next to the curve and tables list.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct SummaryCell {
  int row = 0;
  int column = 0;
  int span = 0;
  bool label = false;
  std::string text;  // at most kMaxCellText characters

  friend bool operator==(const SummaryCell&, const SummaryCell&) = default;
};

class SummaryData {
 public:
  static constexpr std::size_t kMaxCellText = 80;

  virtual ~SummaryData() = default;

  std::vector<SummaryCell> cells;
  int rowCount = 0;
  int columnCount = 0;

  // Appends a cell (text cut to kMaxCellText) and widens rowCount to cover its row.
  void AddCell(int row, int column, int span, bool label, std::string_view text);
  // Appends a value cell written with " %lg".
  void AddValueCell(int row, int column, int span, double value);
  // The table as text: per row the cells in order, joined, one line per row ("Max: 1.5").
  std::string Text() const;
};

}  // namespace vesk
