#pragma once
// PQDIF of a graph's curves: a container, one data source with a channel definition per curve,
// one monitor settings record and one observation holding every curve as a channel instance
// (REAL8 values, record bodies compressed as the container declares).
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

// The whole file in memory; `fileName` goes into the container. False (with `error`) when the
// writer fails.
bool PqdifExportBytes(const std::string& fileName, CurveList curves, const ExportOptions& options,
                      std::vector<std::uint8_t>& out, std::string& error);

ExportResult WritePqdif(const std::string& path, CurveList curves, const ExportOptions& options);

}  // namespace vesk
