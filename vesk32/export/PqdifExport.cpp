/*
 * Turns a list of curves into a PQDIF file image in memory and then onto disk. PqdifIdsOf picks
 * each curve's channel name, phase, quantity, units and series order, either from the source
 * information a curve read from PQDIF carries or from its type code, units and short name.
 * PqdifObservationGroups splits the curves by observation name, path and start. PqdifExportBytes
 * builds the container, the data source with one channel definition per curve, and the monitor
 * settings, then one observation record per group, filled by PqdifSeriesValues with shared X
 * series and REAL4 values where floats suffice. WritePqdif sizes the progress from the value bytes
 * and commits through an AtomicFile only when every record was written.
 */
#include "vesk32/export/PqdifExport.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/Utf8Text.h"
#include "pqdif/Dictionary.h"
#include "pqdif/Element.h"
#include "pqdif/Writer.h"
#include "vesk32/export/AtomicFile.h"
#include "vesk32/stack/AxisUnit.h"

namespace vesk {
namespace {

using pqdif::CPQDIF_E_Collection;
using pqdif::Guid;

// Degrees in one radian (180/π); Z values of a phase quantity are multiplied by it, so radian
// samples are written as degrees.
constexpr double kDegreesPerRadian = 57.29577951;

// An empty tail always matches; a tail longer than s never does.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

pqdif::TimestampPQDIF ToPqdif(const PqdifTimestamp& t) {
  return pqdif::TimestampPQDIF{t.days, t.seconds};
}

// Identifiers of one curve type: its PQDIF quantity type and, indexed by axis X, Y, Z, each axis's
// series value type and quantity characteristic.
struct TypeRow {
  Guid quantityType;
  Guid valueType[3];
  Guid characteristic[3];
};

// Chooses the identifiers from the curve's type code; any code not listed falls back to a plain
// XYZ quantity with value series and no characteristic. A waveform puts time on X, a trend puts
// time on X as a value log, and spectra and scans put frequency on X and a phase angle on Z.
TypeRow RowOf(std::uint32_t typeCode) {
  using namespace pqdif;
  const Guid VAL = ID_SERIES_VALUE_TYPE_VAL, NONE = ID_QC_NONE;
  switch (typeCode) {
    case kTypeWave:
      return {ID_QT_WAVEFORM,
              {ID_SERIES_VALUE_TYPE_TIME, VAL, VAL},
              {ID_QC_INSTANTANEOUS, ID_QC_INSTANTANEOUS, NONE}};
    case kTypeSpectrum:
      return {ID_QT_RESPONSE,
              {VAL, VAL, ID_SERIES_VALUE_TYPE_PHASEANGLE},
              {ID_QC_FREQUENCY, ID_QC_SPECTRA, ID_QC_SPECTRA}};
    case kTypeScan:
      return {ID_QT_RESPONSE,
              {VAL, VAL, ID_SERIES_VALUE_TYPE_PHASEANGLE},
              {ID_QC_FREQUENCY, ID_QC_TRANSFERFUNC, ID_QC_TRANSFERFUNC}};
    case kTypeTrend:
      return {ID_QT_VALUELOG, {ID_SERIES_VALUE_TYPE_TIME, VAL, VAL}, {NONE, NONE, NONE}};
    case kTypeProbability:
      return {ID_QT_CPF, {VAL, ID_SERIES_VALUE_TYPE_PROB, VAL}, {NONE, NONE, NONE}};
    case kTypeHistogram:
      return {ID_QT_HISTOGRAM,
              {ID_SERIES_VALUE_TYPE_BINLOW, ID_SERIES_VALUE_TYPE_COUNT, VAL},
              {NONE, NONE, NONE}};
    case kTypeXY:
      return {ID_QT_XY, {VAL, VAL, VAL}, {NONE, NONE, NONE}};
    case kTypeMagDur:
      return {ID_QT_MAGDUR, {ID_SERIES_VALUE_TYPE_DURATION, VAL, VAL}, {NONE, NONE, NONE}};
    case kTypeHist3D:
      return {ID_QT_HISTOGRAM3D,
              {ID_SERIES_VALUE_TYPE_XBINLOW, ID_SERIES_VALUE_TYPE_COUNT, ID_SERIES_VALUE_TYPE_YBINLOW},
              {NONE, NONE, NONE}};
    default:
      return {ID_QT_XYZ, {VAL, VAL, VAL}, {NONE, NONE, NONE}};
  }
}

// The channel name a curve read from a PQDIF file came with: its third name part is the
// channel name, a blank and the phase name.
std::string PqdifChannelName(const PlotableStackObject& c) {
  // Example: name3 "Feeder VA AN" with a phase id named ID_PHASE_AN gives the tail " AN" and the
  // channel name "Feeder VA".
  std::string name3 = c.name3.str();
  std::string_view phase = pqdif::IntIdName(pqdif::tagPhaseID, c.sourceInfo.phaseId);
  // Only a phase name with the ID_PHASE_ prefix yields a tail; any other name falls back to name1.
  if (phase.substr(0, 9) == "ID_PHASE_") {
    std::string tail = " " + std::string(phase.substr(9));
    // The size test keeps the result non-empty: a name3 that is only the tail also falls back to
    // name1.
    if (EndsWith(name3, tail) && name3.size() > tail.size())
      return name3.substr(0, name3.size() - tail.size());
  }
  return c.name1.str();
}

}  // namespace

// Trims trailing space and upper-cases the name, then tests endings from most to least specific:
// NET and RES, then two-letter pairs in either order, then a lone A, B or C. So "IBC" matches BC
// before the single C could, "VAN" and "VAG" both give AN, and "VA" gives AN only through the last
// tests.
std::uint32_t PhaseFromChannelName(std::string_view raw) {
  std::string n(TrimRight(raw));
  for (char& ch : n) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  if (EndsWith(n, "NET")) return pqdif::ID_PHASE_NET;
  if (EndsWith(n, "RES")) return pqdif::ID_PHASE_RES;
  struct Pair {
    const char* a;
    const char* b;
    std::uint32_t phase;
  };
  static const Pair pairs[] = {{"AB", "BA", pqdif::ID_PHASE_AB}, {"AC", "CA", pqdif::ID_PHASE_CA},
                               {"BC", "CB", pqdif::ID_PHASE_BC}, {"AG", "AN", pqdif::ID_PHASE_AN},
                               {"BG", "BN", pqdif::ID_PHASE_BN}, {"CG", "CN", pqdif::ID_PHASE_CN},
                               {"NG", "NG", pqdif::ID_PHASE_NG}};
  for (const Pair& p : pairs)
    if (EndsWith(n, p.a) || EndsWith(n, p.b)) return p.phase;
  if (EndsWith(n, "A")) return pqdif::ID_PHASE_AN;
  if (EndsWith(n, "B")) return pqdif::ID_PHASE_BN;
  if (EndsWith(n, "C")) return pqdif::ID_PHASE_CN;
  return pqdif::ID_PHASE_NONE;
}

// Both outputs start at NONE, so an unlisted id leaves both at NONE, and an id that only sets
// units (ohms, seconds, hertz, degrees, dB, percent, per unit, samples) leaves measured at NONE.
void PqdifUnitsOf(std::uint16_t q, std::uint32_t& units, std::uint32_t& measured) {
  using namespace pqdif;
  measured = ID_QM_NONE;
  units = ID_QU_NONE;
  switch (q) {
    case 2122:
      measured = ID_QM_VOLTAGE;
      units = ID_QU_VOLTS;
      break;
    case 2123:
      measured = ID_QM_CURRENT;
      units = ID_QU_AMPS;
      break;
    case 2124:
      measured = ID_QM_POWER;
      units = ID_QU_VA;
      break;
    case 2125:
      measured = ID_QM_POWER;
      units = ID_QU_WATTS;
      break;
    case 2126:
      measured = ID_QM_POWER;
      units = ID_QU_VARS;
      break;
    case 2127:
      measured = ID_QM_ENERGY;
      units = ID_QU_WATTHOURS;
      break;
    case 2128:
      units = ID_QU_OHMS;
      break;
    case 2129:
      measured = ID_QM_ENERGY;
      units = ID_QU_JOULES;
      break;
    case 2130:
    case 2131:
    case 2132:
    case 2133:
    case 2134:
    case 2135:
    case 2145:
      units = ID_QU_SECONDS;
      break;
    case 2136:
    case 2137:
      units = ID_QU_HERTZ;
      break;
    case 2138:
      units = ID_QU_DEGREES;
      break;
    case 2139:
      units = ID_QU_DB;
      break;
    case 2140:
    case 2141:
    case 2144:
      units = ID_QU_PERCENT;
      break;
    case 2142:
      units = ID_QU_PERUNIT;
      break;
    case 2143:
      units = ID_QU_SAMPLES;
      break;
    default:
      break;
  }
}

PqdifCurveIds PqdifIdsOf(const PlotableStackObject& c) {
  PqdifCurveIds ids;
  // Three series only when the curve has Z samples and at least three axes; otherwise the Z axis
  // is never written.
  const int count = (c.z && c.axisCount >= 3) ? 3 : 2;
  switch (c.typeCode) {
    case kTypeProbability:
    case kTypeMagDur:
      // seriesAxis gives the axis written at each series: probability and magnitude-duration
      // curves write Y before X, and a 3-D histogram writes Z second.
      ids.seriesAxis = count == 3 ? std::vector<int>{1, 0, 2} : std::vector<int>{1, 0};
      break;
    case kTypeHist3D:
      ids.seriesAxis = count == 3 ? std::vector<int>{0, 2, 1} : std::vector<int>{0, 1};
      break;
    default:
      ids.seriesAxis = count == 3 ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1};
  }
  // A curve read from PQDIF copies its own identifiers for all three axes, and each axis takes the
  // record's single quantity measured.
  if (c.hasSourceInfo) {
    const SourceInfo& s = c.sourceInfo;
    ids.channelName = PqdifChannelName(c);
    ids.phase = s.phaseId;
    ids.quantityType = Guid{s.quantityTypeId};
    ids.quantityMeasured = s.quantityMeasuredId;
    for (int a = 0; a < 3; ++a) {
      ids.axes[a].valueType = Guid{s.valueTypeId[a]};
      ids.axes[a].characteristic = Guid{s.quantityCharacteristicId[a]};
      ids.axes[a].units = s.quantityUnitsId[a];
      ids.axes[a].quantityMeasured = s.quantityMeasuredId;
    }
    return ids;
  }
  // Otherwise the channel name is the trimmed short name shortened with Utf8CutBytes, and the
  // phase is guessed from how that name ends.
  ids.channelName = std::string(TrimRight(c.shortName.str()));
  ids.channelName = std::string(Utf8CutBytes(ids.channelName, 337));
  ids.phase = PhaseFromChannelName(ids.channelName);
  const TypeRow row = RowOf(c.typeCode);
  ids.quantityType = row.quantityType;
  for (int a = 0; a < 3; ++a) {
    ids.axes[a].valueType = row.valueType[a];
    ids.axes[a].characteristic = row.characteristic[a];
    PqdifUnitsOf(c.units[a].quantityId, ids.axes[a].units, ids.axes[a].quantityMeasured);
  }
  // The channel's quantity measured is that of the axis at series 1: Y for most types, X for
  // probability and magnitude-duration curves, and Z for a 3-D histogram with Z.
  ids.quantityMeasured = ids.axes[ids.seriesAxis[1]].quantityMeasured;
  return ids;
}

// Called for each curve while grouping, so curves whose first stamps differ land in different
// observations.
pqdif::TimestampPQDIF PqdifStartOf(const PlotableStackObject& first, const pqdif::TimestampPQDIF& now) {
  if (first.hasSourceInfo) return ToPqdif(first.sourceInfo.startTime);
  if (HasTimeStamps(first)) return PqdifTimeOf(first.xPrecise[0]);
  return now;
}

std::vector<double> PqdifSeriesValues(const PlotableStackObject& c, const PqdifCurveIds& ids, int s,
                                      const pqdif::TimestampPQDIF& start) {
  // s is a series index, mapped to its axis through seriesAxis; every series is cut to the curve's
  // usable points.
  const int a = ids.seriesAxis[std::size_t(s)];
  const std::uint32_t n = UsablePoints(c);
  std::vector<double> v(n);
  if (a == 0 && HasTimeStamps(c)) {
    // Seconds from the start: days and seconds apart, so that no precision is lost to 1970.
    const double startDays = double(start.days), startSeconds = start.seconds;
    for (std::uint32_t k = 0; k < n; ++k) {
      pqdif::TimestampPQDIF t = PqdifTimeOf(c.xPrecise[k]);
      // Example: start at day 100, 3600 s and a stamp at day 101, 60 s give 1 × 86400 + (60 −
      // 3600) = 82860 s.
      v[k] = (double(t.days) - startDays) * 86400.0 + (t.seconds - startSeconds);
    }
  } else if (a == 0 && c.typeCode == kTypeHistogram) {
    // Bin lower edges from the stored bin midpoints.
    for (std::uint32_t k = 0; k < n; ++k) {
      double m = c.XAt(k);
      // Each lower edge is the midpoint minus half the gap to the previous midpoint; for the first
      // bin the gap to the next midpoint stands in. Midpoints 10, 20, 30 give 5, 15, 25.
      double prev = k > 0 ? c.XAt(k - 1) : (n > 1 ? m - (c.XAt(1) - m) : m);
      v[k] = n == 1 ? m - m / 2 : m - (m - prev) / 2;
    }
  } else if (a == 0) {
    for (std::uint32_t k = 0; k < n; ++k) v[k] = c.XAt(k);
  } else if (a == 1) {
    // Axis 1 reads Y samples and any later axis reads Z, so a Z series needs c.z, which PqdifIdsOf
    // only lists when it exists.
    for (std::uint32_t k = 0; k < n; ++k) v[k] = c.y->samples[k];
  } else {
    const double f = c.units[2].quantityId == kQtyPhase ? kDegreesPerRadian : 1.0;
    for (std::uint32_t k = 0; k < n; ++k) v[k] = double(c.z->samples[k]) * f;
  }
  return v;
}

std::vector<PqdifObservationGroup> PqdifObservationGroups(CurveList curves,
                                                          const pqdif::TimestampPQDIF& now) {
  std::vector<PqdifObservationGroup> groups;
  // Paths run beside groups, so the grouping keys on each curve's path without the path being
  // stored in the group.
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotableStackObject& c = *curves[i];
    // A PQDIF curve keeps its observation name from name2; any other curve is named after its
    // trimmed source.
    const std::string name = c.hasSourceInfo ? c.name2.str() : std::string(TrimRight(c.source.str()));
    const std::string path = c.path.str();
    const pqdif::TimestampPQDIF start = PqdifStartOf(c, now);
    std::size_t g = 0;
    // A curve joins the first group with equal name, path and start in both days and seconds;
    // otherwise it opens a new group at the end.
    while (g < groups.size() &&
           !(groups[g].name == name && paths[g] == path && groups[g].start.days == start.days &&
             groups[g].start.seconds == start.seconds))
      ++g;
    if (g == groups.size()) {
      groups.push_back(PqdifObservationGroup{name, start, {}});
      paths.push_back(path);
    }
    groups[g].members.push_back(i);
  }
  return groups;
}

bool PqdifExportBytes(const std::string& fileName, CurveList curves, const ExportOptions& options,
                      std::vector<std::uint8_t>& out, std::string& error, ExportProgress* progress) {
  using namespace pqdif;
  // One time serves as creation and save time, as observation creation time and as the start of
  // curves without one.
  const TimestampPQDIF now = PqdifTimeOf(double(options.Now()));
  const std::vector<PqdifObservationGroup> groups = PqdifObservationGroups(curves, now);
  // The first group's start, or now when there are no curves, dates the data source and monitor
  // settings.
  const TimestampPQDIF first = groups.empty() ? now : groups[0].start;
  std::vector<PqdifCurveIds> ids;
  // ids is indexed like curves, and each curve's list position is the channel definition index
  // that settings and channel instances refer to.
  for (const PlotableStackObject* c : curves) ids.push_back(PqdifIdsOf(*c));

  CPQDIF_E_Collection container(tagContainer);
  const std::uint32_t version[4] = {1, 5, 1, 5};
  container.AddUInt4Vector(tagVersionInfo, version);
  container.AddTimestamp(tagCreation, now);
  container.AddTimestamp(tagLastSaved, now);
  container.AddUInt4(tagTimesSaved, 1);
  container.AddText(tagFileName, fileName);
  // Record-level zlib is declared here; the level the writer compresses with comes from the
  // options.
  container.AddUInt4(tagCompressionStyleID, ID_COMP_STYLE_RECORDLEVEL);
  container.AddUInt4(tagCompressionAlgorithmID, ID_COMP_ALG_ZLIB);

  CPQDIF_E_Collection ds(tagRecDataSource);
  ds.AddGuid(tagDataSourceTypeID, ID_DS_TYPE_MANUAL);
  ds.AddGuid(tagVendorID, ID_VENDOR_VESK);
  ds.AddGuid(tagEquipmentID, ID_EQUIP_VESK32);
  ds.AddText(tagNameDS, "VESK Export");
  ds.AddTimestamp(tagEffective, first);
  auto& defns = ds.AddCollection(tagChannelDefns);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PqdifCurveIds& id = ids[i];
    auto& d = defns.AddCollection(tagOneChannelDefn);
    d.AddUInt4(tagPhaseID, id.phase);
    d.AddUInt4(tagQuantityMeasuredID, id.quantityMeasured);
    d.AddGuid(tagQuantityTypeID, id.quantityType);
    d.AddText(tagChannelName, id.channelName);
    auto& series = d.AddCollection(tagSeriesDefns);
    // Series definitions follow seriesAxis, so series s describes axis seriesAxis[s], and its
    // nominal quantity is that axis's base value.
    for (int a : id.seriesAxis) {
      auto& s = series.AddCollection(tagOneSeriesDefn);
      s.AddGuid(tagValueTypeID, id.axes[a].valueType);
      s.AddGuid(tagQuantityCharacteristicID, id.axes[a].characteristic);
      s.AddUInt4(tagQuantityUnitsID, id.axes[a].units);
      s.AddUInt4(tagStorageMethodID, ID_SERIES_METHOD_VALUES);
      s.AddReal8(tagSeriesNominalQuantity, curves[i]->bases[a].baseValue);
    }
  }

  CPQDIF_E_Collection ms(tagRecMonitorSettings);
  ms.AddTimestamp(tagEffective, first);
  ms.AddTimestamp(tagTimeInstalled, first);
  ms.AddBool4(tagUseCalibration, false);
  ms.AddBool4(tagUseTransducer, false);
  ms.AddReal8(tagNominalFrequency, options.baseFrequency);
  auto& settings = ms.AddCollection(tagChannelSettingsArray);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    auto& s = settings.AddCollection(tagOneChannelSetting);
    // Each setting points at its channel definition by the same list index; trigger type and
    // limits are all written as zero.
    s.AddUInt4(tagChannelDefnIdx, std::uint32_t(i));
    s.AddUInt4(tagTriggerTypeID, 0);
    s.AddReal8(tagTriggerLow, 0.0);
    s.AddReal8(tagTriggerHigh, 0.0);
  }

  PqdifWriter w;
  w.SetCompressionLevel(options.pqdifCompressionLevel);
  // The callback hands back progress->Update's answer, so a cancel in the progress reaches the
  // writer.
  if (progress) w.SetProgress([progress](std::uint64_t bytes) { return progress->Update(bytes); });
  // Records go out as container, data source and monitor settings; the last argument is true only
  // for the final record, so monitor settings carries it only when there are no observations.
  bool ok = w.OpenMemory() && w.WriteRecord(tagContainer, container) && w.WriteRecord(tagRecDataSource, ds) &&
            w.WriteRecord(tagRecMonitorSettings, ms, groups.empty());
  // One observation per source record and start: curves of different records keep their own
  // name and start, and times are counted from their own start.
  for (std::size_t g = 0; ok && g < groups.size(); ++g) {
    const PqdifObservationGroup& group = groups[g];
    const TimestampPQDIF& start = group.start;
    CPQDIF_E_Collection obs(tagRecObservation);
    obs.AddText(tagObservationName, group.name);
    obs.AddTimestamp(tagTimeCreate, now);
    obs.AddTimestamp(tagTimeStart, start);
    // Trigger indexes name channel instances of this observation.
    std::vector<std::uint32_t> marked;
    // The trigger time comes from the first marked curve: its recorded trigger time, or the
    // observation start plus its triggerOffset.
    for (std::size_t k = 0; k < group.members.size(); ++k)
      if (curves[group.members[k]]->hasTrigger) marked.push_back(std::uint32_t(k));
    obs.AddUInt4(tagTriggerMethodID, marked.empty() ? ID_TRIGGER_METH_NONE : ID_TRIGGER_METH_CHANNEL);
    if (!marked.empty()) {
      const PlotableStackObject& m = *curves[group.members[marked[0]]];
      obs.AddTimestamp(tagTimeTriggered, m.hasSourceInfo ? ToPqdif(m.sourceInfo.triggerTime)
                                                         : start.AddSeconds(m.triggerOffset));
      obs.AddUInt4Vector(tagChannelTriggerIdx, marked);
    }
    auto& instances = obs.AddCollection(tagChannelInstances);
    // X series already written in this observation: curves on one grid share the first one's.
    struct WrittenX {
      std::uint32_t instance, series;
      std::vector<double> values;
    };
    std::vector<WrittenX> written;
    for (std::size_t k = 0; k < group.members.size(); ++k) {
      const std::size_t i = group.members[k];
      auto& inst = instances.AddCollection(tagOneChannelInst);
      inst.AddUInt4(tagChannelDefnIdx, std::uint32_t(i));
      auto& series = inst.AddCollection(tagSeriesInstances);
      for (std::size_t s = 0; s < ids[i].seriesAxis.size(); ++s) {
        auto& si = series.AddCollection(tagOneSeriesInstance);
        si.AddReal8(tagSeriesBaseQuantity, curves[i]->bases[ids[i].seriesAxis[s]].baseValue);
        std::vector<double> v = PqdifSeriesValues(*curves[i], ids[i], int(s), start);
        // Only X series are shared: one equal value for value to an X already written in this
        // observation becomes a reference to that instance and series; an empty series is always
        // written in full.
        if (ids[i].seriesAxis[s] == 0) {
          auto same =
              std::find_if(written.begin(), written.end(), [&](const WrittenX& w) { return w.values == v; });
          if (same != written.end() && !v.empty()) {
            si.AddUInt4(tagSeriesShareChannelIdx, same->instance);
            si.AddUInt4(tagSeriesShareSeriesIdx, same->series);
            continue;
          }
        }
        // Values stored as float are written as REAL4: the same numbers in half the bytes, and
        // far less for the compression to work through.
        if (std::all_of(v.begin(), v.end(),
                        [](double x) { return std::isnan(x) || double(float(x)) == x; })) {
          std::vector<float> f(v.begin(), v.end());
          si.AddReal4Vector(tagSeriesValues, f);
        } else {
          si.AddReal8Vector(tagSeriesValues, v);
        }
        // Recorded once written, so later curves in this group can share it; v is not used again
        // and is moved.
        if (ids[i].seriesAxis[s] == 0) written.push_back({std::uint32_t(k), std::uint32_t(s), std::move(v)});
      }
    }
    // ok follows the last write, and the loop stops at the first failed record.
    ok = w.WriteRecord(tagRecObservation, obs, g + 1 == groups.size());
  }
  if (!ok || !w.Close()) {
    // A writer without a message of its own still leaves a non-empty error.
    error = w.Error().empty() ? "the PQDIF records could not be written" : w.Error();
    return false;
  }
  out = w.Memory();
  return true;
}

ExportResult WritePqdif(const std::string& path, CurveList curves, const ExportOptions& options) {
  AtomicFile f(path);
  // Fail gets the extra true argument only for this failure to open the file, before any work is
  // done.
  if (!f.Open()) return ExportResult::Fail(f.Error(), true);
  std::vector<std::uint8_t> bytes;
  std::string error;
  // Progress counts the bytes of the values, which the compression takes nearly all the time of:
  // stored floats (REAL4), and one X series for the curves of one grid.
  std::uint64_t bodyBytes = 0;
  // Each curve adds its non-X series at four bytes a point, and each grid group adds one X series.
  // Two 1000-point Y-only curves on one grid give 2 × 1000 × 4 + 1000 × 4 = 12000 bytes.
  for (const PlotableStackObject* c : curves)
    bodyBytes += std::uint64_t(UsablePoints(*c)) * (PqdifIdsOf(*c).seriesAxis.size() - 1) * sizeof(float);
  for (const GridGroup& g : GroupByGrid(curves))
    bodyBytes += std::uint64_t(UsablePoints(*curves[g.timeBase])) * sizeof(float);
  ExportProgress progress("Exporting the curves as PQDIF", ExportValueCount(curves), options, bodyBytes);
  if (!PqdifExportBytes(path, curves, options, bytes, error, &progress)) {
    // The file is discarded on any failure; progress then tells a cancel apart from a writer
    // error.
    f.Discard();
    if (progress.cancelled()) return ExportResult::Cancelled();
    return ExportResult::Fail(error);
  }
  // Bytes reach the file only after the whole image was built, and Commit puts it in place.
  f.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!f.Commit()) return ExportResult::Fail(f.Error());
  return ExportResult::Ok();
}

}  // namespace vesk
