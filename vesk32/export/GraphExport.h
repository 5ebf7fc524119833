#pragma once
// File/Export of a graph's curves by format id, and the save dialog's name rule.
//
//   std::string path = ExportPathFor(chosenName, filterIndex);       // "out.csv" for index 3
//   ExportResult r = ExportGraphCurves(path, GraphExportFormatOf(filterIndex), curves, opt);
//   if (r.code == kExportWrongType) "Wrong file type";
//   else if (r.code == kExportCannotOpen) string 2011 "Error opening file %s." with the path
#include <string>

#include "vesk32/export/ExportCommon.h"

namespace vesk {

// Format ids of the graph export types 1..6 (the metafile is drawn by the graph window).
inline constexpr int kFormatMetafile = 2404, kFormatText = 2400, kFormatCsv = 2402, kFormatComtrade = 2405,
                     kFormatPqdif = 2407, kFormatConverterConfig = 2408;

// Export results as the export command reports them.
inline constexpr int kExportDone = 1, kExportFailed = 0, kExportWrongType = 3, kExportCannotOpen = 4,
                     kExportCancelled = 5;

// The format id of graph export type 1..6; 0 outside.
int GraphExportFormatOf(int filterIndex);
// The extension of graph export type 1..6 (".wmf", ".txt", ".csv", ".cfg", ".pqd", ".cfg"), or of
// table export type 1..2 (".txt", ".csv") with `table`; empty outside.
std::string ExportExtensionOf(int filterIndex, bool table = false);
// The chosen name without everything from the last '.' of its file name, plus the extension of
// the chosen type.
std::string ExportPathFor(const std::string& chosen, int filterIndex, bool table = false);

struct GraphExportResult {
  int code = kExportFailed;
  std::string error;  // what failed, for a log line or the command line
};

// Writes `curves` in format `formatId` (not the metafile, which needs the chart: wrong type).
GraphExportResult ExportGraphCurves(const std::string& path, int formatId, CurveList curves,
                                    const ExportOptions& options);

}  // namespace vesk
