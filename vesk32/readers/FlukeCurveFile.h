#pragma once
// Fluke curve files (.cur): a 44-byte header ("CUR_") pointing to a directory of named curves;
// each curve has a header (time and date stamps), a table of axis blocks (a time axis without
// samples, then value axes with a multiplier, an offset and 16-bit raw samples).
//
//   FlukeCurveFile r;  r.SetFileName("/rec/scope.cur");
//   if (r.Identify(file) == 0 && r.ReadCatalog(file)) r.Load(workspace);   // dialog, then curves
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

class FlukeCurveFile : public DataFile {
 public:
  // One axis block of a curve.
  struct Axis {
    std::uint32_t points = 0;
    std::uint32_t samples = 0;  // file offset of the samples; 0 for a time axis
    double step = 0.0;          // time axis: seconds per point; value axis: multiplier a
    double offset = 0.0;        // value axis: offset b
  };
  // A directory entry that passed the checks.
  struct Entry {
    std::string name;  // as UTF-8, up to the first NUL, trailing blanks dropped
    std::uint16_t number = 0;
    std::uint32_t headerOffset = 0;  // of its curve header
    std::string date;                // MM/DD/YY
    std::string time;                // HH:MM:SS
    std::vector<Axis> axes;
  };

  int Identify(const ByteSource& file) override;
  bool ReadCatalog(const ByteSource& file) override;
  std::string ReaderName() const override { return "FlukeCurveFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  const std::vector<Entry>& entries() const { return entries_; }
  // The row of the load dialog of an entry: "%8s %3u %8s %8s" (name, number, date, time).
  static std::string RowText(const Entry& e);

 private:
  bool Fail(std::string why);
  CurveNames NamesOf(const Entry& e, std::size_t valueAxis) const;

  std::string error_;
  std::uint32_t directoryEntries_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace vesk
