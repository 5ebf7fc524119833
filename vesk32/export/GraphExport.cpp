/*
 * Maps the save dialog's filter indexes (counting from 1) to format ids and extensions. It
 * dispatches an export by format id and turns the ExportResult into the command's result codes.
 */
#include "vesk32/export/GraphExport.h"

#include "vesk32/export/ComtradeExport.h"
#include "vesk32/export/ConverterConfigExport.h"
#include "vesk32/export/PqdifExport.h"
#include "vesk32/export/TextExport.h"

namespace vesk {

int GraphExportFormatOf(int filterIndex) {
  static const int ids[] = {kFormatMetafile, kFormatText,  kFormatCsv,
                            kFormatComtrade, kFormatPqdif, kFormatConverterConfig};
  return filterIndex >= 1 && filterIndex <= 6 ? ids[filterIndex - 1] : 0;
}

std::string ExportExtensionOf(int filterIndex, bool table) {
  static const char* graph[] = {".wmf", ".txt", ".csv", ".cfg", ".pqd", ".cfg"};
  static const char* tables[] = {".txt", ".csv"};
  // Table exports know only indexes 1 and 2.
  if (table) return filterIndex >= 1 && filterIndex <= 2 ? tables[filterIndex - 1] : "";
  return filterIndex >= 1 && filterIndex <= 6 ? graph[filterIndex - 1] : "";
}

std::string ExportPathFor(const std::string& chosen, int filterIndex, bool table) {
  std::size_t slash = chosen.find_last_of('/');
  std::size_t dot = chosen.find_last_of('.');
  std::string stem = chosen;
  // Only the file name's own extension goes; a dot in a folder name stays.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem = chosen.substr(0, dot);
  return stem + ExportExtensionOf(filterIndex, table);
}

GraphExportResult ExportGraphCurves(const std::string& path, int formatId, CurveList curves,
                                    const ExportOptions& options) {
  ExportResult r;
  switch (formatId) {
    case kFormatText:
      // Text and CSV differ only in the separator.
      r = WriteCurveText(path, curves, '\t', options);
      break;
    case kFormatCsv:
      r = WriteCurveText(path, curves, ',', options);
      break;
    case kFormatComtrade:
      r = WriteComtrade(path, curves, options);
      break;
    case kFormatPqdif:
      r = WritePqdif(path, curves, options);
      break;
    case kFormatConverterConfig:
      r = WriteConverterConfigExport(path, curves, options);
      break;
    // The metafile id and every unknown id end here.
    default:
      return {kExportWrongType, "wrong file type"};
  }
  // Success first, then cancel, then cannotOpen ahead of a general failure.
  if (r.ok) return {kExportDone, {}};
  if (r.cancelled) return {kExportCancelled, r.error};
  return {r.cannotOpen ? kExportCannotOpen : kExportFailed, r.error};
}

}  // namespace vesk
