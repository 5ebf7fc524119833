#pragma once
// ATP plot files (.pl4): a header naming the output variables, then one record per time step
// (f32 time, one f32 per variable). Three header layouts are read: the C-like one (kind 103),
// the same followed by zero bytes up to a record boundary (packed, kind 104), and the tagged
// header current ATP versions write (a marker byte, the date, the sizes, then 16-byte
// variable entries with their type code; kind 105).
#include <cstdint>
#include <span>
#include <string>

#include "vesk32/readers/TimeStepDataFile.h"

namespace vesk {

class ATPPL4DataFile : public TimeStepDataFile {
 public:
  ATPPL4DataFile() { kind_ = 103; }

  bool ReadCatalog(const ByteSource& file) override;
  std::string ReaderName() const override { return "ATPPL4DataFile"; }
  std::string ClassLabel(std::uint32_t cls) const override;
  std::uint16_t ClassQuantity(std::uint32_t cls) const override;
  std::int64_t DefaultEnd() const override { return std::int64_t(total_); }

  std::uint64_t dataStart() const { return dataStart_; }
  std::uint32_t recordSize() const { return recordSize_; }

  // True when the bytes start with the tagged header.
  static bool LooksLikeTaggedHeader(std::span<const std::uint8_t> b);

 protected:
  std::unique_ptr<RecordCursor> OpenRecords(std::uint64_t start) const override;
  std::string DialogTitle() const override;
  int DialogTemplate() const override { return 135; }
  std::vector<std::string> ListTitles() const override {
    return {"Voltages", "Powers, Branch Currents", "Energies, TACS, Machines"};
  }

 private:
  bool ReadClassicHeader(std::span<const std::uint8_t> b);
  bool ReadTaggedHeader(std::span<const std::uint8_t> b);
  // Counts the whole records after `d` and takes dt from the first two; false when dt <= 0.
  // `quiet`: a trial (the packed layout), so a refusal is not shown.
  bool ScanRecords(std::span<const std::uint8_t> b, std::uint64_t d, bool quiet = false);

  std::string headerText_;
  double headerValue_ = 0.0;  // the double at offset 39 of the C-like header (kept, not used)
  std::uint64_t dataStart_ = 0;
  std::uint32_t recordSize_ = 0;
};

}  // namespace vesk
