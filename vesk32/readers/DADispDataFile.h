#pragma once
// ASCII data files exported by DADisp (.DAT): a header of keyword lines in a fixed order
// (FILE_TYPE, DATASET, VERSION, DATE, TIME, NUM_SIGS, STORAGE_MODE, NUM_SAMPS, SIGNAL,
// VERT_UNITS, HORZ_UNITS, INTERVAL, COMMENT, DATA), then the samples of every signal in turn,
// one value per line. Stack/Load puts every signal on the stack at once; the load dialog model
// lists them for the command line and named loads.
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

// Unit codes of the unit words (compared exactly): "VOLTS" 1, "AMPS" 2, "Sec" 3, others 0.
std::uint32_t DadispUnitCode(std::string_view word);

struct DadispSignal {
  std::string name;        // empty when the header gives none
  std::uint32_t unit = 0;  // DadispUnitCode
};

class DADispDataFile : public DataFile {
 public:
  bool ReadCatalog(const ByteSource& file) override;
  // Every signal: the dialog model has them all selected and asks for no window.
  int Load(Workspace& ws) override { return LoadWithDialog(ws); }

  std::string ReaderName() const override { return "DADispDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  CurveNames NamesOf(std::size_t signal) const;

  const std::string& dataset() const { return dataset_; }
  const std::string& comment() const { return comment_; }
  const std::vector<DadispSignal>& signals() const { return signals_; }
  std::uint32_t samples() const { return samples_; }
  std::uint32_t horizontalUnit() const { return horzUnit_; }
  double interval() const { return interval_; }
  std::uint64_t dataPosition() const { return dataPos_; }

 private:
  // Reads the chosen signals (table order); the complete ones go to the stack.
  int LoadSignals(Workspace& ws, const std::vector<std::size_t>& chosen);

  std::string dataset_, date_, time_, comment_;
  std::vector<DadispSignal> signals_;
  std::uint32_t samples_ = 0;
  std::uint32_t horzUnit_ = 0;
  double interval_ = 0;
  std::uint64_t dataPos_ = 0;
  std::string error_;
};

}  // namespace vesk
