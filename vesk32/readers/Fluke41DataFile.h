#pragma once
// FlukeView 41 files (.f41): a 22-byte header ("FLUKE41"), then records of an 8-byte header, a
// fixed body and trailing counted texts and setup blocks. A STORED record holds 1024 voltage and
// current samples; a CALCULATED record one period of voltage, current and power and their
// harmonic spectra.
//
//   Fluke41DataFile r;  r.SetFileName("/rec/site.f41");
//   if (r.Identify(file) == 0 && r.ReadCatalog(file)) r.Load(workspace);   // dialog, then curves
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

class Fluke41DataFile : public DataFile {
 public:
  static constexpr std::int16_t kStored = 2, kCalculated = 3;
  static constexpr std::size_t kStoredBody = 4160, kCalculatedBody = 2648;
  // Seconds between the samples of a STORED capture, by its time-base code (0 and 1: the first).
  static constexpr float kStoredInterval = 3.9698294e-4f, kStoredFastInterval = 1.9849147e-4f;

  struct Record {
    std::int16_t type = 0;   // kStored or kCalculated
    std::uint64_t body = 0;  // file offset of its body
    std::string text1, text2;
    std::int16_t capture = 0;
  };

  int Identify(const ByteSource& file) override;
  bool ReadCatalog(const ByteSource& file) override;
  std::string ReaderName() const override { return "Fluke41DataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  const std::vector<Record>& records() const { return records_; }
  // The row of the load dialog of record `index` (from 0): "%3d %8s %8s %3d STORED".
  std::string RowText(std::size_t index) const;
  // Seconds between the samples of a STORED capture of `timeBase`, and of a CALCULATED capture of
  // fundamental frequency `fundamental` (1 when it is not above 0).
  static double StoredInterval(std::int16_t timeBase);
  static double CalculatedInterval(float fundamental);

  // The records of the file's bytes, in file order; false with the reason when the walk fails.
  static bool WalkRecords(std::span<const std::uint8_t> bytes, std::vector<Record>& out, std::string& why);

 private:
  bool Fail(std::string why);
  CurveNames NamesOf(std::size_t index, const char* name2, bool spectrum) const;

  std::string error_;
  std::vector<Record> records_;
};

}  // namespace vesk
