#pragma once
// Ztone harmonic simulation outputs (.out): complex node voltages and device currents per
// harmonic source and frequency (f32 real/imaginary pairs). Each quantity loads as a spectrum
// (a harmonic-mode solution) or a frequency scan, per source or combined over the chosen
// sources as a sum or a root-sum-square.
//
//   ZtoneDataFile r;  r.SetFileName("/runs/case1.out");
//   if (r.ReadCatalog(file)) r.Load(workspace);   // dialog, then curves on the stack
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

// The numbers the next combined Ztone curves get (name4); one counter for sums and one for
// root-sum-squares, each from 0 for the life of the program.
struct ZtoneCombinedCounters {
  int sum = 0;
  int rss = 0;
};
ZtoneCombinedCounters& ZtoneCounters();

class ZtoneDataFile : public DataFile {
 public:
  bool ReadCatalog(const ByteSource& file) override;
  // The dialog's fundamental frequency starts at the workspace's base frequency.
  std::string ReaderName() const override { return "ZtoneDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  const std::string& title() const { return title_; }
  const std::vector<double>& frequencies() const { return freqs_; }
  const std::vector<std::string>& voltages() const { return voltages_; }
  const std::vector<std::string>& currents() const { return currents_; }
  // "Default" alone when the file counts no sources.
  const std::vector<std::string>& sources() const { return sources_; }
  std::uint32_t dataOffset() const { return data_; }

 private:
  bool Fail(std::string why);
  // The file offset of the first value of quantity q (voltages first, then currents) of source g.
  std::uint64_t ValueOffset(std::size_t g, std::size_t q) const;
  // The bytes the catalogue needs the file to hold.
  std::uint64_t NeededBytes() const;

  std::string error_;
  std::string title_;
  std::uint32_t data_ = 0;
  std::uint32_t ngHeader_ = 0;  // as written (0: one unnamed source)
  std::vector<double> freqs_;
  std::vector<std::string> voltages_, currents_, sources_;
};

// A name or title field of `maxBytes` at most, as UTF-8: text that is not UTF-8 is read as
// Latin-1; it ends at a NUL; a UTF-8 character cut by the field's end is dropped.
std::string ZtoneText(const std::uint8_t* p, std::size_t length, std::size_t maxBytes);

}  // namespace vesk
