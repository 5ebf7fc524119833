#pragma once
// PQDIF of a graph's curves: a container, one data source with a channel definition per curve,
// one monitor settings record, and one observation per source record and start time holding
// that record's curves as channel instances, each with its own X series (REAL8 values, record
// bodies compressed as the container declares, at options.pqdifCompressionLevel).
//
//   ExportResult r = WritePqdif("/data/out.pqd", curves, ExportOptions::From(prefs));
//
// PqdifIdsOf gives the identifiers a curve is written with; the converter configuration export
// uses the same identifiers.
#include <cstdint>
#include <string>
#include <vector>

#include "pqdif/Guid.h"
#include "pqdif/PhysicalTypes.h"
#include "vesk32/export/ExportCommon.h"

namespace vesk {

struct PqdifAxisIds {
  pqdif::Guid valueType{}, characteristic{};
  std::uint32_t units = 0;
  std::uint32_t quantityMeasured = 0;
};

struct PqdifCurveIds {
  std::string channelName;
  std::uint32_t phase = 0;
  pqdif::Guid quantityType{};
  std::uint32_t quantityMeasured = 0;  // of the axis at series 1
  PqdifAxisIds axes[3];                // by axis (X, Y, Z)
  std::vector<int> seriesAxis;         // the axis written at each series
};

// The phase a channel name ends with ("VA" -> ID_PHASE_AN, "IBC" -> ID_PHASE_BC, ...).
std::uint32_t PhaseFromChannelName(std::string_view name);
// Units and quantity measured of an axis quantity (string-table id).
void PqdifUnitsOf(std::uint16_t quantityId, std::uint32_t& units, std::uint32_t& measured);
PqdifCurveIds PqdifIdsOf(const PlotableStackObject& c);

// The observation start the export uses: a PQDIF curve's own start, a time-stamped trend's
// first stamp, else `now`.
pqdif::TimestampPQDIF PqdifStartOf(const PlotableStackObject& first, const pqdif::TimestampPQDIF& now);

// The values written for series `s` of a curve.
std::vector<double> PqdifSeriesValues(const PlotableStackObject& c, const PqdifCurveIds& ids, int s,
                                      const pqdif::TimestampPQDIF& start);

// The curves of one observation: those of one source (file and record name) with one start.
struct PqdifObservationGroup {
  std::string name;  // the observation name: a PQDIF curve's observation, else its source
  pqdif::TimestampPQDIF start;
  std::vector<std::size_t> members;  // indexes into the curve list, in list order
};
// Groups in the order of their first curve.
std::vector<PqdifObservationGroup> PqdifObservationGroups(CurveList curves, const pqdif::TimestampPQDIF& now);

// The whole file in memory; `fileName` goes into the container. False (with `error`) when the
// writer fails or the user cancelled through `progress` (progress->cancelled()).
bool PqdifExportBytes(const std::string& fileName, CurveList curves, const ExportOptions& options,
                      std::vector<std::uint8_t>& out, std::string& error, ExportProgress* progress = nullptr);

ExportResult WritePqdif(const std::string& path, CurveList curves, const ExportOptions& options);

}  // namespace vesk
