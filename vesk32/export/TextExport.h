#pragma once
// Tab-separated text and CSV of a graph's curves: an X column (the first curve's) and one
// column per curve, lines ended by CR LF, stored values in base units.
//
//   WriteCurveText("/data/out.csv", curves, ',', ExportOptions{});
//   // X,"case1>VA","case1>VB"\r\n 0,1.5,2\r\n ...
#include <string>

#include "vesk32/export/ExportCommon.h"

namespace vesk {

// The file's bytes. Rows follow the first curve; a shorter curve leaves its cells empty, a
// longer one is cut. Time-stamped first curves write dates ("%x %X" in UTC) when
// options.dateExport is set.
std::string CurveTextBytes(CurveList curves, char separator, const ExportOptions& options);

// Writes the bytes through a temporary file renamed into place.
ExportResult WriteCurveText(const std::string& path, CurveList curves, char separator,
                            const ExportOptions& options);

// A time stamp (seconds since 1970) rounded to whole seconds, as "mm/dd/yy hh:mm:ss" in UTC.
std::string UtcDateTimeText(double unixSeconds);

}  // namespace vesk
