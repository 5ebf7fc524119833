/*
 * Builds a converter configuration from the identifiers the PQDIF export assigns, and writes it as
 * one atomic file. ConverterConfigOf sets fixed defaults, then adds an X entry from the first
 * curve's axis 0 and one entry per curve from axis 1. WriteConverterConfigExport first refuses
 * curves that fall on more than one grid.
 */
#include "vesk32/export/ConverterConfigExport.h"

#include "pqdif/dictionary/Tags.h"
#include "vesk32/export/AtomicFile.h"
#include "vesk32/export/PqdifExport.h"

namespace vesk {

ConverterConfig ConverterConfigOf(CurveList curves, const ExportOptions& options) {
  ConverterConfig c;
  // Fixed placeholder texts, not taken from the curves.
  c.author = "User";
  c.title = "Title";
  c.comments = "Comments";
  c.dsName = "VESK Export";
  c.vendor = pqdif::ID_VENDOR_VESK;
  c.equipment = pqdif::ID_EQUIP_VESK32;
  c.dsType = pqdif::ID_DS_TYPE_MANUAL;
  c.useIncrement = false;
  c.autoRms = false;
  c.nameOnFirstLine = true;
  c.timeOnSecondLine = false;
  c.triggerOnThirdLine = false;
  c.increment = 1;
  c.frequency = options.baseFrequency;
  // Cleared so that entry 0 is always the X column.
  c.series.clear();
  // An empty list yields only the defaults, with no series entries.
  if (curves.empty()) return c;

  const PqdifCurveIds first = PqdifIdsOf(*curves[0]);
  c.quantityType = first.quantityType;
  // The X column of the text file: the first curve's X axis.
  SeriesEntry x;
  x.name = "X";
  x.quantityType = first.quantityType;
  x.valueType = first.axes[0].valueType;
  x.characteristics = first.axes[0].characteristic;
  x.phase = pqdif::ID_PHASE_NONE;
  x.measures = first.axes[0].quantityMeasured;
  x.units = first.axes[0].units;
  x.scale = 1;
  // The X entry takes its nominal from base 0; the curve entries take theirs from base 1.
  x.nominal = curves[0]->bases[0].baseValue;
  c.series.push_back(x);

  // Entry i + 1 describes curve i, in list order.
  for (const PlotableStackObject* curve : curves) {
    const PqdifCurveIds ids = PqdifIdsOf(*curve);
    SeriesEntry e;
    e.name = ids.channelName;
    e.quantityType = ids.quantityType;
    e.valueType = ids.axes[1].valueType;
    e.characteristics = ids.axes[1].characteristic;
    e.phase = ids.phase;
    e.measures = ids.quantityMeasured;
    e.units = ids.axes[1].units;
    e.scale = 1;
    e.nominal = curve->bases[1].baseValue;
    // Both triggers are zero.
    e.lowTrigger = 0;
    e.highTrigger = 0;
    c.series.push_back(e);
  }
  return c;
}

ExportResult WriteConverterConfigExport(const std::string& path, CurveList curves,
                                        const ExportOptions& options) {
  // The converter reads one X column; the text export of curves on several grids has one per grid.
  const std::vector<GridGroup> groups = GroupByGrid(curves);
  // An empty list gives no groups and is written.
  if (groups.size() > 1)
    return ExportResult::Fail("the converter reads one X column, but '" +
                              curves[groups[1].members[0]]->TitleText(256) + "' is not on the X grid of '" +
                              curves[groups[0].members[0]]->TitleText(256) +
                              "': write the configuration for curves of one grid");
  AtomicFile f(path);
  // An open failure is reported as cannotOpen; a commit failure below is not.
  if (!f.Open()) return ExportResult::Fail(f.Error(), true);
  f.Write(WriteConverterConfigText(ConverterConfigOf(curves, options), LineEnding::Lf));
  if (!f.Commit()) return ExportResult::Fail(f.Error());
  return ExportResult::Ok();
}

}  // namespace vesk
