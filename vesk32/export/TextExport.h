#pragma once
// Tab-separated text and CSV of a graph's curves: an X column and one column per curve, lines
// ended by CR LF, stored values in base units.
//
//   WriteCurveText("/data/out.csv", curves, ',', ExportOptions{});
//   // X,"case1>VA","case1>VB"\r\n 0,1.5,2\r\n ...
//
// Curves on different X grids (a 10-point RMS trend beside a 256-sample waveform) are never
// written against one another's X: each group of curves that share a grid (GroupByGrid) gets its
// own X column, named X1, X2, ... in front of its curves, and the rows run to the longest group.
//   // X1,"case1>VA",X2,"log>VRMS"\r\n 0,1.5,0,230\r\n ... 0.0390625,1.2,,\r\n
#include <string>

#include "vesk32/export/ExportCommon.h"

namespace vesk {

// The file's bytes. Rows follow the longest curve of each grid; a shorter curve (or group) leaves
// its cells empty. A group whose longest curve is a time-stamped trend writes dates ("%x %X" in
// UTC) when options.dateExport is set.
std::string CurveTextBytes(CurveList curves, char separator, const ExportOptions& options);

// Writes the bytes through a temporary file renamed into place; a long export shows progress, and
// a cancel leaves no file.
ExportResult WriteCurveText(const std::string& path, CurveList curves, char separator,
                            const ExportOptions& options);

// A time stamp (seconds since 1970) rounded to whole seconds, as "mm/dd/yy hh:mm:ss" in UTC.
std::string UtcDateTimeText(double unixSeconds);

}  // namespace vesk
