#pragma once
// Statistics files (.sos) of statistical switching studies: the peak of every monitored node
// voltage, branch voltage and branch current in each case, and the closing time of every switch
// per case. Each chosen variable becomes a statistics curve (StatisticStackObject).
//
// Layout (little-endian, no padding): i32 case count (its magnitude is the number of cases N),
// i32 node name count B, an 18-byte title, 13 header words h1..h13, the names (8 bytes each),
// the node list, the branch "from" and "to" lists, N case records of h10 + h12 peaks (f64), h13
// switch records of 36 bytes, one word, and N case switch records of 2 + 2 x h13 reals.
//
//   StatisticDataFile r;  r.SetFileName("/study/run.sos");
//   if (r.ReadCatalog(file)) r.Load(workspace);   // dialog 136, then one curve per variable
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

class StatisticDataFile : public DataFile {
 public:
  // The three variable lists, in dialog order.
  enum List : std::uint32_t { kNodeVoltages = 0, kBranchVoltages = 1, kBranchCurrents = 2 };

  bool ReadCatalog(const ByteSource& file) override;
  std::string ReaderName() const override { return "StatisticDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  // The variable names of a list, its columns in the case records follow list by list.
  const std::vector<std::string>& Variables(List list) const { return lists_[list]; }
  const std::vector<std::string>& SwitchNames() const { return switchNames_; }
  // Per case, the closing time of every switch.
  const std::vector<std::vector<double>>& ClosingTimes() const { return closingTimes_; }
  std::uint32_t CaseCount() const { return caseCount_; }
  std::uint32_t SwitchCount() const { return std::uint32_t(switchNames_.size()); }
  const std::string& Title() const { return title_; }

  // "(" + a + ")(" + b + ")" with each name padded with blanks to 6 characters and cut to 7;
  // one named end gives that name alone, none the empty text.
  static std::string BranchName(const std::string& a, const std::string& b);

 private:
  bool Fail(std::string why);
  // Column of the case record of a variable of a list.
  std::uint32_t ColumnOf(List list, std::uint32_t index) const;
  CurveNames NamesOf(List list, const std::string& text) const;

  std::string error_;
  std::string title_;
  std::int32_t caseWord_ = 0;  // the signed case count of the file
  std::uint32_t caseCount_ = 0;
  std::int32_t header_[13] = {};
  std::int32_t nodeNameCount_ = 0;
  std::vector<std::string> lists_[3];
  std::vector<std::string> switchNames_;
  std::vector<std::vector<double>> closingTimes_;
  std::uint32_t recordValues_ = 0;  // h10 + h12
  std::uint64_t dataOffset_ = 0;    // of the first case record
};

}  // namespace vesk
