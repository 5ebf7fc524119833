#pragma once
// Korvel simulation outputs (.sto) and EPRI lightning transient files (.elt): a binary header
// with the time step, the point count, the node-voltage and branch-current names and five
// title lines, then one record per time step (f64 time, f64 values).
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/TimeStepDataFile.h"

namespace vesk {

class KorvelDataFile : public TimeStepDataFile {
 public:
  KorvelDataFile() { kind_ = 0; }

  bool ReadCatalog(const ByteSource& file) override;
  std::string ReaderName() const override { return "KorvelDataFile"; }
  std::string ClassLabel(std::uint32_t cls) const override { return cls == 1 ? "Voltage" : "Current"; }
  std::uint16_t ClassQuantity(std::uint32_t cls) const override;
  std::int64_t DefaultEnd() const override { return std::int64_t(total_) - 1; }
  std::uint16_t TimePrefix() const override;
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  const std::vector<std::string>& titles() const { return titles_; }
  std::uint64_t dataStart() const { return dataStart_; }

 protected:
  std::unique_ptr<RecordCursor> OpenRecords(std::uint64_t start) const override;
  void AfterLoad(const FillResult& read) override;
  std::string DialogTitle() const override { return "Load Korvel Data"; }
  int DialogTemplate() const override { return 133; }
  std::vector<std::string> ListTitles() const override { return {"Node Voltages", "Branch Currents"}; }
  void Decorate(PlotableStackObject& curve) const override;

 private:
  std::string text_;
  std::vector<std::string> titles_;
  std::uint64_t dataStart_ = 0;
  std::uint64_t recordSize_ = 0;
  std::uint32_t nv_ = 0, ni_ = 0;
};

// A quantity name split into its first two parts at blanks and '.'.
std::pair<std::string, std::string> SplitKorvelName(const std::string& name);

}  // namespace vesk
