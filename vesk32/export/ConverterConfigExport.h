#pragma once
// The converter configuration of a graph's curves: the text export of the same curves plus
// this file convert to PQDIF with the converter. Entry 0 describes the X column, then one
// entry per curve with the identifiers the PQDIF export writes; the first line of the text
// file (the column names) is taken as the observation name.
//
//   ExportResult r = WriteConverterConfigExport("/data/out.cfg", curves, ExportOptions{});
#include <string>

#include "tabulon/ConverterConfig.h"
#include "vesk32/export/ExportCommon.h"

namespace vesk {

ConverterConfig ConverterConfigOf(CurveList curves, const ExportOptions& options);

// Written with bare line feeds (the converter reads either line ending).
ExportResult WriteConverterConfigExport(const std::string& path, CurveList curves,
                                        const ExportOptions& options);

}  // namespace vesk
