#pragma once
// Harmflo waveform (.hfw) and spectra (.hfs) files: accepted with an always empty catalogue;
// their load dialogs list nothing and load nothing.
#include <string>

#include "vesk32/readers/DataFile.h"

namespace vesk {

class HarmfloWaveDataFile : public DataFile {
 public:
  bool ReadCatalog(const ByteSource&) override { return true; }
  std::string ReaderName() const override { return "HarmfloWaveDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
};

class HarmfloSpecDataFile : public DataFile {
 public:
  bool ReadCatalog(const ByteSource&) override { return true; }
  std::string ReaderName() const override { return "HarmfloSpecDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
};

}  // namespace vesk
