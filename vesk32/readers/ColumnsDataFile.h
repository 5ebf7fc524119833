#pragma once
// Columns of numbers in delimited text: CSV and TSV files of oscilloscopes, loggers and scripts,
// and selections copied from a spreadsheet. The delimiter (comma, semicolon, tab or runs of
// blanks) and the decimal mark ("." or ",", the latter only when the delimiter is not a comma)
// are found in the first lines. Non-numeric lines before the data are a preamble; the last of
// them with as many fields as the data is the header, which names the columns ("U1 [kV]",
// "I (A)"). A first column of times in seconds is X of waveforms; a first column of date-times
// (ISO 8601 or the usual recorder forms) is X of trends with time stamps; otherwise X is the row
// number. Every other column is a curve.
//
//   ColumnsDataFile r;  r.SetFileName("/logs/run.csv");
//   if (r.ReadCatalog(file)) r.Load(workspace);   // dialog, then curves on the stack
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/readers/PastedText.h"

namespace vesk {

// What the first lines of a text say about its columns.
struct ColumnsLayout {
  enum class XKind { RowNumber, Seconds, DateTime };
  struct Column {
    std::size_t field = 0;  // its place on a data line, from 0
    std::string name;       // the header's name without the unit, or "C<field + 1>"
    std::string unit;       // as the header writes it ("kV"); empty when none
    std::uint16_t quantity = 0;
    std::uint16_t prefix = 6;  // the axis prefix code the unit names (kPrefixNone: 6)
    double scale = 1.0;        // to the base unit of the quantity (kV: 1000)
  };

  char delimiter = ',';  // ' ' for runs of blanks and tabs
  char decimal = '.';
  std::size_t fields = 0;         // on every data line
  std::size_t preambleLines = 0;  // the non-empty lines before the data
  bool header = false;
  std::size_t dataStart = 0;  // byte offset of the first data line
  XKind x = XKind::RowNumber;
  bool dateTimeInTwoFields = false;  // blank-delimited "2024-03-05 12:34:56": date and time fields
  double xScale = 1.0;               // a seconds column written in ms or us
  std::string xName;                 // the header's name of the X column
  std::vector<Column> columns;       // every field but X
  std::size_t sampledRows = 0;       // data lines seen while looking
  std::size_t sampledBytes = 0;      // their bytes with their line ends
};

// Finds the layout in the first lines of `text` (all of it, or its first bytes when `whole` is
// false: a last line without its end is then not looked at). False, with the reason in `why`,
// when they are not delimited numbers.
bool DetectColumns(std::string_view text, bool whole, ColumnsLayout& layout, std::string* why = nullptr);

// Seconds since 1970-01-01 of a date-time text: ISO 8601 ("2024-03-05T12:34:56.789", a blank for
// the T, optional "Z" or "+01:00"), "03/05/2024 12:34:56.789" (month/day/year) or
// "05.03.2024 12:34:56" (day.month.year); fractions of seconds are kept. Without a zone the
// time is local, daylight-saving time not in effect, as the recorders' other time stamps are.
bool ParseColumnsDateTime(std::string_view text, double& seconds);

class ColumnsDataFile : public PastableDataFile {
 public:
  bool ReadCatalog(const ByteSource& file) override;
  std::string ReaderName() const override { return "ColumnsDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  bool LoadFromText(Workspace& ws, std::string text, std::vector<StackObject*>& listed) override;
  bool GraphsByNameLetter() const override { return false; }

  const ColumnsLayout& layout() const { return layout_; }

  // The values of every column of `text` (laid out as `layout` says): one row per data line that
  // has an X, missing or non-numeric cells NaN.
  struct Table {
    std::vector<double> x;                   // seconds, stamps or row numbers
    std::vector<std::vector<float>> values;  // per column of the layout
    std::size_t skippedLines = 0;            // data lines without a usable X
    std::size_t gaps = 0;                    // cells that are empty or not numbers
    bool cutLastLine = false;                // a last line that ended early was left out
  };
  static Table ReadTable(std::string_view text, const ColumnsLayout& layout,
                         const std::vector<std::size_t>& wanted);

 private:
  // Adds the curves of `wanted` columns read from `text`; `listed` (if given) gets each new
  // curve or the one of its full name already there.
  int AddCurves(Workspace& ws, std::string_view text, const std::vector<std::size_t>& wanted,
                const std::string& curvePath, const std::string& source, std::vector<StackObject*>* listed);
  CurveNames NamesOf(std::size_t column, const std::string& source) const;

  std::string error_;
  ColumnsLayout layout_;
  std::uint64_t rowEstimate_ = 0;
};

// `text` as UTF-8 without a byte-order mark: UTF-16 with its mark decoded, text that is not
// UTF-8 read as its likeliest 8-bit code page. `holder` keeps converted text alive.
std::string_view ColumnsText(std::string_view bytes, std::string& holder);

}  // namespace vesk
