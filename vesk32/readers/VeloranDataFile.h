#pragma once
// Veloran harmonic simulation results (.sho): a 328-byte header, the frequencies, the names of
// the bus voltages, branch currents, cases and source groups, then the complex voltages and
// currents of every source group and case at every frequency. Each pick becomes a spectrum
// ("SPEC") or, for frequency-scan runs, a scan ("SCAN") over the harmonic order: one curve per
// group, or the groups combined as a sum or a root-sum-square.
//
//   r->LoadNamed(ws, "0 BUS1 GROUP2");   // voltage BUS1 of source group GROUP2
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"
#include "vesk32/readers/HarmonicCurves.h"
#include "vesk32/stack/CurveArray.h"

namespace vesk {

class PlotableStackObject;

class VeloranDataFile : public DataFile {
 public:
  enum Kind : std::uint32_t { kVoltage = 0, kCurrent = 1 };

  bool ReadCatalog(const ByteSource& file) override;
  // "list quantity [group]": list 0 the voltages, 1 the currents; an unknown group is the first.
  // One individual curve with the calculated fundamental.
  int LoadNamed(Workspace& ws, std::string_view names) override;
  std::string NamedLoadForm() const override {
    return "LIST NAME [GROUP] (LIST 0 for a voltage, 1 for a current; the first group by default)";
  }
  int Refresh(CurveStack& stack, RefreshedCurves& refreshed) override;
  std::string ReaderName() const override { return "VeloranDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  bool scan() const { return scan_; }
  const std::vector<double>& frequencies() const { return freqs_; }
  const std::vector<std::string>& voltages() const { return names_[kVoltage]; }
  const std::vector<std::string>& currents() const { return names_[kCurrent]; }
  const std::vector<std::string>& cases() const { return cases_; }
  const std::vector<std::string>& groups() const { return groups_; }
  const std::vector<std::string>& titles() const { return titles_; }

  // The names of the curve of quantity q of `kind`, with name3 = `name3`.
  CurveNames NamesOf(Kind kind, std::size_t q, const std::string& name3) const;

 private:
  struct Pick {
    Kind kind;
    std::size_t q;
  };
  // The values of quantity q of `kind` in group g, case 0. False when they lie past the end.
  bool ReadValues(std::span<const std::uint8_t> data, Kind kind, std::size_t q, std::size_t g,
                  ComplexValues& out) const;
  // The bytes the data of the catalogue needs.
  std::uint64_t DataEnd() const;
  // Opens the file for a load: null (after telling the user) when it cannot be opened or no
  // longer holds the catalogued data.
  std::unique_ptr<ByteSource> OpenData() const;
  // The bytes of the values of quantity q of `kind` in group g, case 0; empty past the end.
  std::span<const std::uint8_t> ValueBytes(std::span<const std::uint8_t> data, Kind kind, std::size_t q,
                                           std::size_t g) const;
  // The frequencies as a curve's x array.
  CurveArray FrequencyArray() const;
  // The magnitudes and angles of one curve with their extremes.
  struct CurveValues {
    std::vector<float> mag, angle;
    float magMin = 0, magMax = 0, angleMin = 0, angleMax = 0;
  };
  // The values of the combined groups.
  CurveValues Combined(std::span<const ComplexValues> values, SourceMode mode,
                       std::optional<std::size_t> fundamental) const;
  // The values of an individual curve as the file holds them.
  CurveValues Individual(std::span<const std::uint8_t> pairs) const;
  // Puts the values (x, magnitude, angle) into the curve.
  void SetArrays(PlotableStackObject& c, const CurveArray& xs, CurveValues values) const;
  // Makes the curves of `picks` over `groups` and offers them to the stack. Returns how many
  // were added.
  int MakeCurves(Workspace& ws, const std::vector<Pick>& picks, const std::vector<std::size_t>& groups,
                 SourceMode mode, const FundamentalChoice& fundamental);

  bool scan_ = false;
  std::vector<double> freqs_;
  std::vector<std::string> names_[2];
  std::vector<std::string> cases_, groups_, titles_;
  std::uint64_t offset_[2] = {0, 0};  // OV, OI
  std::string error_;
};

// The number the next sum or root-sum-square curve gets ("SUM3", "RSS4"): one counter for both,
// from 0 when the program starts.
std::uint32_t NextCombinedCurveNumber();
std::uint32_t PeekCombinedCurveNumber();

}  // namespace vesk
