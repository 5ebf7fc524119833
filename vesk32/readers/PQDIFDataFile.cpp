/*
 * Reads a PQDIF file in two passes. ReadCatalog walks every record once in file order and fills
 * four catalogues: data sources, monitor settings, observations (one entry per harmonic or group
 * number for spectral data) and series descriptors, which pair each channel's independent series
 * with its dependent ones by a rule per quantity type. A dialog or a hook then chooses descriptors
 * and observations, and LoadChosen opens the file again, finds the catalogued records by index and
 * tag, and stacks one curve per chosen descriptor and observation of the same data source.
 * Warnings go through Warn, each kind at most once until the next catalogue read.
 */
#include "vesk32/readers/PQDIFDataFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "base/DateTimeText.h"
#include "base/Messenger.h"
#include "base/Numbers.h"
#include "pqdif/Dictionary.h"
#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"
#include "vesk32/readers/PQDIFCurves.h"
#include "vesk32/readers/PQDIFDialogModel.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

using pqdif::Guid;

// When set, Load hands this hook the PQDIF dialog model instead of showing a dialog; false from it
// loads nothing.
std::function<bool(PqdifDialogModel&)> PQDIFDataFile::dialogHook;

namespace {

constexpr const char* kCaption = "PQDIF Error";

// What a limit refusal adds: how the user lets such a file through.
constexpr const char* kRaiseHint =
    " (raise the limit with --max-record-mb N on the command line, MaxRecordMB=N in the [Settings] of "
    "VESK.INI for the viewer)";

// A problem of the file's physical layer, as the user reads it.
std::string DamageText(const std::string& warning) {
  std::string text = "The file is damaged or refused, and what it holds there is not read: " + warning;
  // The hint is added only to limit refusals, the warnings that contain "refused: ".
  if (warning.find("refused: ") != std::string::npos) text += kRaiseHint;
  return text;
}

// One-shot warnings, one bit each.
enum WarnFlag {
  // Each value is a bit position in the 32-bit warned_, so the list must stay below 32 entries.
  kWarnFewSeries,
  kWarnResponseFrequency,
  kWarnNoX,
  kWarnNoY,
  kWarnNoYZ,
  kWarnARCalibration,
  kWarnEmptySeries,
  kWarnMismatch,
  kWarnNoCurveClass,
};

// Value types private to the reader: "any value type" and "no third series".
constexpr Guid kAnyValueType{
    {0x11, 0x55, 0x50, 0xEE, 0xD7, 0x22, 0xD5, 0x11, 0x97, 0xA7, 0x00, 0x60, 0x97, 0x05, 0xE0, 0xDF}};
constexpr Guid kNoValueType{
    {0x12, 0x55, 0x50, 0xEE, 0xD7, 0x22, 0xD5, 0x11, 0x97, 0xA7, 0x00, 0x60, 0x97, 0x05, 0xE0, 0xDF}};

// Maps a quantity type to a curve type and the value types its X, Y and Z series must have;
// kAnyValueType lets any series be Y and kNoValueType means the channel has no Z.
struct QuantityRule {
  Guid quantityType;
  std::uint32_t typeCode;
  Guid x, y, z;
};

// Null for an unlisted quantity type, and ReadChannel then drops the channel without a message.
const QuantityRule* RuleOf(const Guid& qt) {
  using namespace pqdif;
  static const QuantityRule rules[] = {
      {ID_QT_WAVEFORM, kTypeWave, ID_SERIES_VALUE_TYPE_TIME, ID_SERIES_VALUE_TYPE_VAL, kNoValueType},
      {ID_QT_VALUELOG, kTypeTrend, ID_SERIES_VALUE_TYPE_TIME, kAnyValueType, kNoValueType},
      {ID_QT_PHASOR, kTypeTrend, ID_SERIES_VALUE_TYPE_TIME, kAnyValueType, kNoValueType},
      {ID_QT_RESPONSE, kTypeSpectrum, ID_SERIES_VALUE_TYPE_VAL, ID_SERIES_VALUE_TYPE_VAL,
       ID_SERIES_VALUE_TYPE_PHASEANGLE},
      {ID_QT_HISTOGRAM, kTypeHistogram, ID_SERIES_VALUE_TYPE_BINLOW, ID_SERIES_VALUE_TYPE_COUNT,
       kNoValueType},
      {ID_QT_HISTOGRAM3D, kTypeHist3D, ID_SERIES_VALUE_TYPE_XBINLOW, ID_SERIES_VALUE_TYPE_COUNT,
       ID_SERIES_VALUE_TYPE_YBINLOW},
      {ID_QT_CPF, kTypeProbability, ID_SERIES_VALUE_TYPE_VAL, ID_SERIES_VALUE_TYPE_PROB, kNoValueType},
      {ID_QT_XY, kTypeXY, ID_SERIES_VALUE_TYPE_VAL, ID_SERIES_VALUE_TYPE_VAL, kNoValueType},
      {ID_QT_XYZ, kTypeXY, ID_SERIES_VALUE_TYPE_VAL, ID_SERIES_VALUE_TYPE_VAL, kNoValueType},
      {ID_QT_MAGDUR, kTypeMagDur, ID_SERIES_VALUE_TYPE_DURATION, ID_SERIES_VALUE_TYPE_VAL, kNoValueType},
      {ID_QT_MAGDURTIME, kTypeTrend, ID_SERIES_VALUE_TYPE_TIME, ID_SERIES_VALUE_TYPE_VAL,
       ID_SERIES_VALUE_TYPE_DURATION},
  };
  for (const QuantityRule& r : rules)
    if (r.quantityType == qt) return &r;
  return nullptr;
}

// The prefix is removed only when the name starts with it; otherwise the name is returned whole.
std::string Strip(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  return std::string(name);
}

// Name of a GUID identifier without its prefix; its text form when the dictionary lacks it.
std::string GuidText(const Guid& g, std::string_view prefix) {
  if (!pqdif::IsKnownGuidId(g)) return g.ToString();
  return Strip(pqdif::GuidIdName(g), prefix);
}

std::string IntText(const Guid& tag, std::uint32_t v, std::string_view prefix) {
  std::string_view n = pqdif::IntIdName(tag, v);
  // An unrecognized value shows as its decimal number.
  if (n == pqdif::kUnrecognized) return std::to_string(v);
  return Strip(n, prefix);
}

std::string G(double v) {
  return FormatText("%G", v);
}

// Maps PQDIF unit IDs to the viewer's quantity numbers; units without a case all share the
// default.
std::uint16_t QuantityOfUnits(std::uint32_t u) {
  using namespace pqdif;
  switch (u) {
    case ID_QU_SECONDS:
      return 2130;
    case ID_QU_TIMESTAMP:
      return 2135;
    case ID_QU_VOLTS:
      return 2122;
    case ID_QU_AMPS:
      return 2123;
    case ID_QU_VA:
      return 2124;
    case ID_QU_WATTS:
      return 2125;
    case ID_QU_VARS:
      return 2126;
    case ID_QU_OHMS:
      return 2128;
    case ID_QU_JOULES:
      return 2129;
    case ID_QU_HERTZ:
      return 2136;
    case ID_QU_DEGREES:
      return 2138;
    case ID_QU_DB:
      return 2139;
    case ID_QU_PERCENT:
      return 2144;
    case ID_QU_SAMPLES:
      return 2143;
    default:
      return 2121;
  }
}

// Null when the data source lacks the channel definition or the channel lacks the series
// definition.
pqdif::CPQDIF_E_Collection* SeriesDefnCollection(const pqdif::CPQDIF_E_Collection& ds, int c, int s) {
  auto* cd = pqdif::CollectionAt(ds.FindCollection(pqdif::tagChannelDefns), c, pqdif::tagOneChannelDefn);
  return cd ? pqdif::CollectionAt(cd->FindCollection(pqdif::tagSeriesDefns), s, pqdif::tagOneSeriesDefn)
            : nullptr;
}

std::uint16_t PrefixOf(const pqdif::CPQDIF_E_Collection& ds, int c, int s) {
  // 6 stays unless the series carries a greek-prefix hint from 2 to 9; the real value is
  // truncated, so 3.7 gives 3.
  std::uint32_t p = 6;
  if (auto* sd = SeriesDefnCollection(ds, c, s))
    if (auto* sc = sd->FindScalar(pqdif::tagHintGreekPrefixID)) {
      double v;
      if (sc->GetValueAsReal(v) && v >= 2 && v <= 9) p = std::uint32_t(v);
    }
  return std::uint16_t(p);
}

bool IsSpectral(const Guid& qc) {
  return qc == pqdif::ID_QC_SPECTRA || qc == pqdif::ID_QC_SPECTRA_HGROUP || qc == pqdif::ID_QC_SPECTRA_IGROUP;
}

struct Broken {
  int y, mo, d, h, mi, s;
  long micro;
};

Broken BreakDown(const pqdif::TimestampPQDIF& t) {
  // Non-finite seconds become 0 and the rest are clamped to ±1e12, so the conversion to int64
  // below stays in range.
  double secs = std::isfinite(t.seconds) ? std::clamp(t.seconds, -1e12, 1e12) : 0.0;
  double whole = std::floor(secs);
  long micro = std::lround((secs - whole) * 1e6);
  // Rounding can reach a full second: 59.9999996 s gives 1000000 µs, which carries into 60 whole
  // seconds and 0 µs.
  if (micro >= 1000000) {
    whole += 1;
    micro = 0;
  }
  std::int64_t w = std::int64_t(whole);
  // Floor division for negative seconds: -1.5 s gives whole -2, 500000 µs, a day shift of -1 and
  // 86398 s of day, so 23:59:58.5 of the previous day.
  std::int64_t dayShift = w >= 0 ? w / 86400 : -((-w + 86399) / 86400);
  std::int64_t sod = w - dayShift * 86400;
  Broken b{};
  // t.days minus kUnixEpochDay, plus the days carried from the seconds, is the day number
  // CivilFromDayNumber turns into year, month and day.
  CivilFromDayNumber(std::int64_t(t.days) - pqdif::TimestampPQDIF::kUnixEpochDay + dayShift, b.y, b.mo, b.d);
  b.h = int(sod / 3600);
  b.mi = int(sod / 60 % 60);
  b.s = int(sod % 60);
  b.micro = micro;
  return b;
}

}  // namespace

std::string PqdifDateText(const pqdif::TimestampPQDIF& t) {
  Broken b = BreakDown(t);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", b.y, b.mo, b.d);
  return buf;
}

std::string PqdifDateTimeText(const pqdif::TimestampPQDIF& t) {
  Broken b = BreakDown(t);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", b.y, b.mo, b.d, b.h, b.mi, b.s);
  std::string s = buf;
  // A fraction is written only when the microseconds are nonzero, as six digits.
  if (b.micro != 0) {
    std::snprintf(buf, sizeof buf, ".%06ld", b.micro);
    s += buf;
  }
  return s;
}

// Tab-separated: the name, the start or an empty field, then the category and the number text only
// when present.
std::string PqdifObservationEntry::Row() const {
  std::string r = name + "\t" + (hasStart ? PqdifDateTimeText(start) : std::string());
  if (!category.empty()) r += "\t" + category;
  if (!numberText.empty()) r += "\t" + numberText;
  return r;
}

// The header read's working state.
struct PQDIFDataFile::Impl {
  // The latest data source and monitor settings records seen while scanning; they point into the
  // controller's records and are used only during ReadCatalog.
  PQDIFDataFile& self;
  pqdif::CPQDIFRecord* dataSource = nullptr;
  pqdif::CPQDIFRecord* monitorSettings = nullptr;

  void ReadDataSource(const pqdif::CPQDIF_E_Collection& ds, int recordIndex);
  void ReadSettings(const pqdif::CPQDIF_E_Collection& ms, int recordIndex);
  void ReadObservation(pqdif::CPQDIF_R_Observation& view, int recordIndex);
  void ReadChannel(const pqdif::CPQDIF_E_Collection& ds, int c);
};

PQDIFDataFile::PQDIFDataFile() = default;
PQDIFDataFile::~PQDIFDataFile() = default;

// Bit flag of warned_ keeps each kind to one message until ReadCatalog clears it; LoadChosen does
// not clear it.
void PQDIFDataFile::Warn(int flag, const std::string& text) {
  const std::uint32_t bit = 1u << flag;
  if (warned_ & bit) return;
  warned_ |= bit;
  CurrentMessenger().Message(kCaption, text, MessageIcon::Exclamation);
}

// Returns false so that callers can return its result directly.
bool PQDIFDataFile::Fail(const std::string& text) {
  CurrentMessenger().Message(kCaption, text, MessageIcon::Exclamation);
  return false;
}

// The entry is pushed before its channels are read, because each descriptor takes its data source
// index as dataSources_.size() - 1.
void PQDIFDataFile::Impl::ReadDataSource(const pqdif::CPQDIF_E_Collection& ds, int recordIndex) {
  using namespace pqdif;
  DataSourceInfo info;
  GetDataSourceInfo(ds, info);
  PqdifDataSourceEntry e;
  e.recordIndex = recordIndex;
  e.name = info.name;
  e.dataSourceType = info.dataSourceType;
  e.text = info.name;
  // A readable effective time adds its date in parentheses.
  TimestampPQDIF eff;
  if (auto* s = ds.FindScalar(tagEffective); s && s->GetTimestamp(eff))
    e.text += " (" + PqdifDateText(eff) + ")";
  if (!info.location.empty()) e.text += "  Loc: " + info.location;
  const Guid none{};
  if (info.dataSourceType != none) e.text += "  Type: " + GuidText(info.dataSourceType, "ID_DS_TYPE_");
  if (info.vendor != none) e.text += "  Vendor: " + GuidText(info.vendor, "ID_VENDOR_");
  if (info.equipment != none) e.text += "  Equip: " + GuidText(info.equipment, "ID_EQUIP_");
  self.dataSources_.push_back(std::move(e));
  const int n = GetChannelDefnCount(ds);
  for (int c = 0; c < n; ++c) ReadChannel(ds, c);
}

void PQDIFDataFile::Impl::ReadChannel(const pqdif::CPQDIF_E_Collection& ds, int c) {
  using namespace pqdif;
  ChannelDefn cd;
  // A channel whose definition cannot be read, or whose quantity type has no rule, is dropped
  // without a message.
  if (!GetChannelDefn(ds, c, cd)) return;
  const QuantityRule* rule = RuleOf(cd.quantityType);
  if (!rule) return;
  const int n = GetSeriesDefnCount(ds, c);
  // Needs at least an independent and a dependent series.
  if (n < 2) {
    self.Warn(
        kWarnFewSeries,
        "Channel definition found with less than two series definitions. This channel will be ignored.");
    return;
  }
  std::vector<SeriesDefn> sd(static_cast<std::size_t>(n));
  for (int s = 0; s < n; ++s) {
    // A series whose definition cannot be read gets an empty value type, and its characteristic
    // starts empty so no stale value takes part in the matching below.
    sd[std::size_t(s)].characteristic = Guid{};
    if (!GetSeriesDefn(ds, c, s, sd[std::size_t(s)])) sd[std::size_t(s)].valueType = Guid{};
  }
  const std::string qtName = GuidText(cd.quantityType, "ID_QT_");

  int x = -1;
  // The X of a response is chosen in three tiers: a VAL series with the frequency characteristic,
  // then a series of the frequency value type, and last the first series of the rule's X value
  // type, with a warning.
  if (cd.quantityType == ID_QT_RESPONSE) {
    for (int s = 0; s < n && x < 0; ++s)
      if (sd[std::size_t(s)].valueType == ID_SERIES_VALUE_TYPE_VAL &&
          sd[std::size_t(s)].characteristic == ID_QC_FREQUENCY)
        x = s;
    // The standard's own frequency value type names the independent series outright.
    for (int s = 0; s < n && x < 0; ++s)
      if (sd[std::size_t(s)].valueType == ID_SERIES_VALUE_TYPE_FREQUENCY) x = s;
    if (x < 0) {
      for (int s = 0; s < n && x < 0; ++s)
        if (sd[std::size_t(s)].valueType == rule->x) x = s;
      if (x >= 0)
        self.Warn(
            kWarnResponseFrequency,
            FormatText(
                "ID_QT_RESPONSE requires ID_QC_FREQUENCY on one of the series definitions. This was not "
                "found for '%s'. VESK will continue loading, assuming that the first series "
                "definition is the frequency.",
                cd.name.c_str()));
    }
  } else {
    for (int s = 0; s < n && x < 0; ++s)
      if (sd[std::size_t(s)].valueType == rule->x) x = s;
  }
  if (x < 0) {
    self.Warn(kWarnNoX, FormatText("A quantity type %s requires a value type %s for the independent series "
                                   "definition. This was not found for '%s'. VESK must ignore this channel.",
                                   qtName.c_str(), GuidText(rule->x, "ID_SERIES_VALUE_TYPE_").c_str(),
                                   cd.name.c_str()));
    return;
  }

  DataSourceInfo info;
  GetDataSourceInfo(ds, info);
  // needZ asks for a third series; for a response it may be absent and the Y is still emitted
  // alone.
  const bool needZ = rule->z != kNoValueType;
  // A spectrum or scan of magnitudes alone is still a curve (its phases are then zero).
  const bool optionalZ = cd.quantityType == ID_QT_RESPONSE;
  const std::size_t before = self.descriptors_.size();
  auto emit = [&](int y, int z) {
    PqdifSeriesDescriptor d;
    // Always the data source read last, since ReadDataSource pushes it before reading its
    // channels.
    d.dataSource = int(self.dataSources_.size()) - 1;
    d.channel = c;
    d.series[0] = x;
    d.series[1] = y;
    d.series[2] = z;
    d.axisCount = z >= 0 ? 3 : 2;
    d.typeCode = rule->typeCode;
    // A response whose Y has the transfer-function characteristic becomes a scan curve instead of
    // a spectrum.
    if (cd.quantityType == ID_QT_RESPONSE && sd[std::size_t(y)].characteristic == ID_QC_TRANSFERFUNC)
      d.typeCode = kTypeScan;
    double nominalRaw[3] = {-1.0, -1.0, -1.0};
    for (int k = 0; k < 3; ++k) {
      const int s = d.series[k];
      if (s < 0) continue;
      const SeriesDefn& def = sd[std::size_t(s)];
      d.prefix[k] = PrefixOf(ds, c, s);
      d.quantity[k] = QuantityOfUnits(def.units);
      GetSeriesNominal(ds, c, s, nominalRaw[k]);
      // -1 (no nominal) or a non-finite value gives a nominal of 1, while the entry text below
      // still uses the raw value.
      d.nominal[k] = nominalRaw[k] == -1.0 || !std::isfinite(nominalRaw[k]) ? 1.0 : nominalRaw[k];
      d.valueType[k] = def.valueType;
      d.characteristic[k] = def.characteristic;
      d.units[k] = def.units;
    }
    d.dataSourceType = info.dataSourceType;
    d.channelName = cd.name;
    d.phase = cd.phase;
    d.quantityType = cd.quantityType;
    d.quantityMeasured = cd.quantityMeasured;
    const SeriesDefn& ys = sd[std::size_t(y)];
    const std::string phase = IntText(tagPhaseID, cd.phase, "ID_PHASE_");
    const std::string qm = IntText(tagQuantityMeasuredID, cd.quantityMeasured, "ID_QM_");
    const std::string vt = GuidText(ys.valueType, "ID_SERIES_VALUE_TYPE_");
    const std::string qc = GuidText(ys.characteristic, "ID_QC_");
    char head[64];
    // The entry text's columns are the channel and Y series indices, then names, phase, quantity
    // type, quantity measured, value type, units and characteristic, tab-separated.
    std::snprintf(head, sizeof head, "%d\t%d\t", c, y);
    d.entryText = head + (cd.name.empty() ? std::string("(NONE)") : cd.name) + "\t" + phase + "\t" + qtName +
                  "\t" + qm + "\t" + vt + "\t" + IntText(tagQuantityUnitsID, ys.units, "ID_QU_") + "\t" + qc;
    if (nominalRaw[1] != -1.0) d.entryText += "\t" + G(nominalRaw[1]);
    d.treeLevels = {qc + " " + qtName, qm, phase, vt, TextOf(d.quantity[1], "Magnitude,Mag,Mag"),
                    G(d.nominal[1])};
    self.descriptors_.push_back(std::move(d));
  };

  // Pairing example for a response (Z optional): X, Mag1, Phase1, Mag2 gives (Mag1, Phase1) when
  // the phase follows, and Mag2 alone at the end.
  int pendingY = -1;
  // A 3-D histogram writes its second bin edges before the counts (our own export does): a
  // required Z that comes first waits for the next Y rather than losing the channel.
  int pendingZ = -1;
  // Every non-X series is tested against the rule; for a trend with kAnyValueType and no Z, each
  // one becomes its own Y.
  for (int s = 0; s < n; ++s) {
    if (s == x) continue;
    const Guid& vt = sd[std::size_t(s)].valueType;
    if (pendingY >= 0 && needZ && vt == rule->z) {
      emit(pendingY, s);
      pendingY = -1;
      continue;
    }
    // Example for a 3-D histogram: XBINLOW, YBINLOW, COUNT parks YBINLOW as the pending Z and
    // pairs it with COUNT.
    if (pendingY < 0 && pendingZ < 0 && needZ && !optionalZ && vt == rule->z) {
      pendingZ = s;
      continue;
    }
    if (rule->y == kAnyValueType || vt == rule->y) {
      if (pendingZ >= 0) {
        emit(s, pendingZ);
        pendingZ = -1;
      } else if (needZ) {
        // A response Y that is followed by another Y instead of its phase is emitted without a
        // phase.
        if (pendingY >= 0 && optionalZ) emit(pendingY, -1);
        pendingY = s;
      } else {
        emit(s, -1);
      }
    }
  }
  if (pendingY >= 0 && optionalZ) emit(pendingY, -1);
  // Nothing emitted for this channel gives one of two warnings, depending on whether a Z was
  // needed.
  if (self.descriptors_.size() == before) {
    const std::string yName = GuidText(rule->y, "ID_SERIES_VALUE_TYPE_");
    if (!needZ)
      self.Warn(kWarnNoY,
                FormatText("Channel '%s' of quantity type %s is missing a value type %s for the dependent "
                           "variable (Y). VESK must ignore this channel.",
                           cd.name.c_str(), qtName.c_str(), yName.c_str()));
    else
      self.Warn(kWarnNoYZ,
                FormatText("Channel '%s' of quantity type %s needs two value types for dependent variables "
                           "(Y), %s and %s. One or both of these is missing. VESK must ignore this channel.",
                           cd.name.c_str(), qtName.c_str(), yName.c_str(),
                           GuidText(rule->z, "ID_SERIES_VALUE_TYPE_").c_str()));
  }
}

void PQDIFDataFile::Impl::ReadSettings(const pqdif::CPQDIF_E_Collection& ms, int recordIndex) {
  using namespace pqdif;
  SettingsHeader h;
  // When the header cannot be read, both calibration and transducer data are ignored.
  if (!GetSettingsHeader(ms, h)) h.useCalibration = h.useTransducer = false;
  PqdifSettingsEntry e;
  e.recordIndex = recordIndex;
  e.dataSource = int(self.dataSources_.size()) - 1;
  bool responseWarned = false;
  const int n = GetChannelSettingCount(ms);
  // One channel entry per channel setting, in the record's order, even when it has no calibration
  // or transducer.
  for (int k = 0; k < n; ++k) {
    PqdifSettingsEntry::Channel ch;
    GetSettingChannelDefn(ms, k, ch.channelDefn);
    if (h.useCalibration) {
      Calibration cal;
      if (GetCalibration(ms, k, cal)) {
        ch.hasCalibration = true;
        ch.calTimeSkew = cal.timeSkew;
        ch.calOffset = cal.offset;
        ch.calRatio = cal.ratio;
        if (cal.mustUseARCal) self.Warn(kWarnARCalibration, "AR calibration not supported in VESK");
      }
    }
    if (h.useTransducer) {
      Transducer t;
      if (GetTransducer(ms, k, t)) {
        // The ratio is kept only when both sides are positive and their quotient is finite.
        if (t.systemSideRatio > 0 && t.monitorSideRatio > 0 &&
            std::isfinite(t.systemSideRatio / t.monitorSideRatio))
          ch.transducerRatio = t.systemSideRatio / t.monitorSideRatio;
        // Reported once per settings record, directly rather than through Warn, so it can repeat
        // for each record.
        if (!t.frequencyResponse.empty() && !responseWarned) {
          responseWarned = true;
          CurrentMessenger().Message(kCaption, "Transducer frequency response not supported in VESK",
                                     MessageIcon::Exclamation);
        }
      }
    }
    e.channels.push_back(ch);
  }
  self.settings_.push_back(std::move(e));
}

void PQDIFDataFile::Impl::ReadObservation(pqdif::CPQDIF_R_Observation& view, int recordIndex) {
  using namespace pqdif;
  PqdifObservationEntry e;
  e.recordIndex = recordIndex;
  // -1 when no monitor settings record followed the current data source.
  e.settingsIndex = monitorSettings ? int(self.settings_.size()) - 1 : -1;
  e.dataSource = int(self.dataSources_.size()) - 1;
  ObservationTimes t;
  // Without readable name and times, the name alone is taken from the body.
  if (view.GetNameAndTimes(t)) {
    e.name = t.name;
    e.start = t.start;
    e.hasStart = t.hasStart;
  } else if (auto* b = view.GetBody()) {
    GetTextOf(*b, tagObservationName, e.name);
  }
  const CPQDIF_E_Collection* body = view.GetBody();
  // The method decides the kind even when the trigger time is missing (periodic logs often lack it).
  if (auto* m = body ? body->FindScalar(tagTriggerMethodID) : nullptr) m->GetUInt4(e.triggerMethod);
  TriggerInfo ti;
  if (view.GetTrigger(ti)) {
    e.hasTrigger = true;
    e.trigger = ti.triggered;
    e.triggerChannels = ti.channelIndices;
  }
  // Only a periodic trigger method makes a trend; any other method, or none read, makes an event.
  e.kind = e.triggerMethod == ID_TRIGGER_METH_PERIODIC ? kPqdifKindTrend : kPqdifKindEvent;
  if (auto* s = body ? body->FindScalar(tagDisturbanceCategoryID) : nullptr) {
    Guid g;
    if (s->GetGuid(g)) e.category = GuidText(g, "ID_DISTURB_1159_");
  }

  // Harmonic or group numbers of the spectral channel instances, each once, in order.
  struct Number {
    double value;
    bool interharmonic;
  };
  std::vector<Number> numbers;
  const CPQDIF_E_Collection* ds = dataSource ? dataSource->GetBody() : nullptr;
  const CPQDIF_E_Collection* insts = body ? body->FindCollection(tagChannelInstances) : nullptr;
  const int count = insts ? insts->GetCount() : 0;
  // Instances are skipped when unreadable, when the channel index exceeds int range, or when the
  // group ID is text or not finite.
  for (int i = 0; ds && i < count; ++i) {
    const CPQDIF_E_Collection* inst = CollectionAt(insts, i, tagOneChannelInst);
    std::uint32_t c = 0;
    ScalarDisplay group;
    if (!inst || !view.GetChannelDefnIdx(i, c) || c > INT32_MAX ||
        !view.GetScalar(i, tagChannelGroupID, group) || group.isText || !std::isfinite(group.number))
      continue;
    bool spectral = false, inter = false;
    // A channel is spectral when any of its series has a spectral characteristic, and
    // interharmonic when any has the interharmonic group one.
    const int ns = GetSeriesDefnCount(*ds, int(c));
    for (int s = 0; s < ns; ++s) {
      SeriesDefn def;
      def.characteristic = Guid{};
      if (GetSeriesDefn(*ds, int(c), s, def) && IsSpectral(def.characteristic)) {
        spectral = true;
        inter = inter || def.characteristic == ID_QC_SPECTRA_IGROUP;
      }
    }
    if (!spectral) continue;
    bool seen = false;
    // A number appears once per pair of value and interharmonic flag, in first-seen order.
    for (const Number& k : numbers) seen = seen || (k.value == group.number && k.interharmonic == inter);
    if (!seen) numbers.push_back({group.number, inter});
  }
  // Without spectral numbers the observation is one entry.
  if (numbers.empty()) {
    self.observations_.push_back(std::move(e));
    return;
  }
  // Each number gets a copy of the entry, e.g. "(5)" for a harmonic or "(5,6)" for an
  // interharmonic group.
  for (const Number& k : numbers) {
    PqdifObservationEntry h = e;
    h.kind = kPqdifKindHarmonic;
    h.hasNumber = true;
    h.number = k.value;
    h.numberText = k.interharmonic ? "(" + FormatFixed(k.value, 0) + "," + FormatFixed(k.value + 1, 0) + ")"
                                   : "(" + FormatFixed(k.value, 0) + ")";
    self.observations_.push_back(std::move(h));
  }
}

bool PQDIFDataFile::ReadCatalog(const ByteSource& file) {
  using namespace pqdif;
  // Every catalogue and warning flag is cleared, so a failed read leaves no earlier content
  // behind.
  warned_ = 0;
  dataSources_.clear();
  observations_.clear();
  settings_.clear();
  descriptors_.clear();

  std::unique_ptr<CPQDIF_PC_FlatFile> pc = MakePersistController(0);
  if (!pc) return Fail("Can't create the file controller");
  auto bytes = file.bytes();
  pc->SetFileName(path);
  pc->SetMemory(bytes.data(), bytes.size());
  pc->Open();  // a chain that ends early still gives the records read so far

  Messenger& m = CurrentMessenger();
  const int n = pc->GetRecordCount();
  // One step per record; a negative count gives a total of 0.
  m.ProgressBegin("VESK - Reading PQDIF Headers", "container record", std::uint64_t(std::max(n, 0)));
  // Ends the progress display on every return path below.
  struct End {
    Messenger& m;
    ~End() { m.ProgressEnd(); }
  } end{m};

  // Every body was read by the open: what could not be read is said once the catalogue stands,
  // or as the reason of a failed read.
  auto failWith = [&](const std::string& text) {
    const auto& w = pc->GetWarnings();
    if (w.empty()) return Fail(text);
    std::string why = w.front();
    if (why.find("refused: ") != std::string::npos) why += kRaiseHint;
    return Fail(text + " (" + why + ")");
  };

  // At least a container, a data source and an observation are needed.
  if (n < 3) return failWith("Not enough records in this file");
  if (pc->GetRecord(0)->GetTypeTag() != tagContainer) return failWith("Missing container record");

  Impl impl{*this};
  for (int i = 1; i < n; ++i) {
    const Guid tag = pc->GetRecord(i)->GetTypeTag();
    // Blank records are not read with a body; a record whose body cannot be read is skipped by the
    // branches below.
    CPQDIFRecord* r = tag == tagBlank ? nullptr : pc->GetRecordWithBody(i);
    const CPQDIF_E_Collection* body = r ? r->GetBody() : nullptr;
    if (tag == tagRecDataSource) {
      m.ProgressSetText("data source record");
      if (body) {
        impl.dataSource = r;
        // A new data source drops the previous settings, so observations never take another
        // source's settings.
        impl.monitorSettings = nullptr;
        impl.ReadDataSource(*body, i);
      }
    } else if (tag == tagRecMonitorSettings) {
      m.ProgressSetText("monitor settings record");
      // This check runs after every record, so record 1 must itself be a readable data source;
      // anything else there ends the read with a failure.
      if (body && !dataSources_.empty()) {
        impl.monitorSettings = r;
        impl.ReadSettings(*body, i);
      }
    } else if (tag == tagRecObservation) {
      m.ProgressSetText("observation record");
      if (body && !dataSources_.empty()) {
        CPQDIF_R_Observation view(r);
        view.SetDataSource(impl.dataSource);
        view.SetMonitorSettings(impl.monitorSettings);
        impl.ReadObservation(view, i);
      }
    } else if (tag == tagContainer) {
      m.Message(kCaption,
                "Another container record was found in the file. Loading may proceed, but please inform the "
                "PQDIF writer about this problem. Note that multiple data sources should not have separate "
                "container records in the file.",
                MessageIcon::Exclamation);
    } else if (tag != tagBlank) {
      // Blank records are the standard's free space and carry nothing.
      return Fail("Unrecognized record type");
    }
    m.ProgressUpdate(std::uint64_t(i + 1));
    if (dataSources_.empty()) return failWith("The first record (after container) must be a data source");
  }
  if (dataSources_.empty()) return failWith("No data source records");
  if (observations_.empty()) return failWith("No observation records");
  // Checks run in this order, so the first missing catalogue names the failure.
  if (descriptors_.empty()) return failWith("No usable series definitions");
  // Damage warnings are shown only after a successful read.
  for (const std::string& w : pc->GetWarnings()) m.Message(kCaption, DamageText(w), MessageIcon::Exclamation);
  return true;
}

// Harmonic entries are left out, so a default load takes each observation once.
std::vector<std::size_t> PQDIFDataFile::DefaultObservations() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < observations_.size(); ++i)
    if (observations_[i].kind != kPqdifKindHarmonic) out.push_back(i);
  return out;
}

// An out-of-range descriptor gives only the source name; an out-of-range observation leaves name2
// and name4 empty.
CurveNames PQDIFDataFile::NamesOf(std::size_t d, std::size_t o, const std::string& sourceName) const {
  CurveNames n;
  n.source = sourceName;
  if (d >= descriptors_.size()) return n;
  const PqdifSeriesDescriptor& s = descriptors_[d];
  n.typeLabel = std::string(TypeLabelOf(s.typeCode));
  n.name1 = IntText(pqdif::tagQuantityMeasuredID, s.quantityMeasured, "ID_QM_");
  const Guid& vt = s.valueType[1];
  // Only minimum, maximum and average Y series add their value type to name1.
  if (vt == pqdif::ID_SERIES_VALUE_TYPE_MIN || vt == pqdif::ID_SERIES_VALUE_TYPE_MAX ||
      vt == pqdif::ID_SERIES_VALUE_TYPE_AVG)
    n.name1 += " (" + GuidText(vt, "ID_SERIES_VALUE_TYPE_") + ")";
  n.name3 = (s.channelName.empty() ? std::string("NA") : s.channelName) + " " +
            IntText(pqdif::tagPhaseID, s.phase, "ID_PHASE_");
  if (o < observations_.size()) {
    const PqdifObservationEntry& e = observations_[o];
    if (e.kind == kPqdifKindHarmonic) n.name1 += " " + e.numberText;
    n.name2 = e.name;
    if (e.hasStart) n.name4 = PqdifDateTimeText(e.start);
  }
  return n;
}

PqdifDialogModel PQDIFDataFile::BuildPqdifDialog() const {
  PqdifDialogModel m(*this);
  // A file of one observation loads at once: every series of the first data source with it.
  if (m.confirmsItself) m.CheckAllSeries(true);
  return m;
}

// Without a hook the generic dialog built by BuildLoadDialog is shown.
int PQDIFDataFile::Load(Workspace& ws) {
  if (dialogHook) {
    PqdifDialogModel m = BuildPqdifDialog();
    if (!dialogHook(m)) return 0;
    return LoadChosen(ws, m.Selection());
  }
  return LoadWithDialog(ws);
}

LoadDialogModel PQDIFDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = PqdifDialogModel::kTemplateId;
  d.title = "Load PQDIF Data";
  d.okNeedsSelection = true;
  d.info.push_back({1161, "Data Source Name for VESK:", DefaultSourceName()});
  const std::vector<std::size_t> defaults = DefaultObservations();
  LoadList list;
  list.controlId = 1218;
  list.title = "Series defined in Data Source";
  // Each row's names come from the first default observation of the descriptor's data source, or
  // from no observation when that source has none.
  for (std::size_t i = 0; i < descriptors_.size(); ++i) {
    std::size_t o = observations_.size();
    for (std::size_t k : defaults)
      if (observations_[k].dataSource == descriptors_[i].dataSource) {
        o = k;
        break;
      }
    LoadRow r;
    r.text = descriptors_[i].entryText;
    r.names = NamesOf(i, o, DefaultSourceName());
    r.key = std::uint32_t(i);
    list.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(list));
  return d;
}

// Rows with out-of-range keys are dropped, and the observations are always the defaults, so this
// path never loads harmonic entries.
int PQDIFDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  PqdifSelection sel;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < descriptors_.size()) sel.series.push_back(r->key);
  sel.observations = DefaultObservations();
  sel.sourceName = DefaultSourceName();
  // A field of blanks and tabs only keeps the default source name.
  for (const InfoField& f : dialog.info)
    if (f.controlId == 1161 && f.value.find_first_not_of(" \t") != std::string::npos)
      sel.sourceName = f.value;
  return LoadChosen(ws, sel);
}

std::vector<std::pair<std::string, std::string>> PQDIFDataFile::Facts() const {
  std::string sources;
  // Data source texts are joined with "; ".
  for (const PqdifDataSourceEntry& d : dataSources_) sources += (sources.empty() ? "" : "; ") + d.text;
  return {{"data sources", sources},
          {"monitor settings", std::to_string(settings_.size())},
          {"observations", std::to_string(observations_.size())},
          {"series", std::to_string(descriptors_.size())}};
}

int PQDIFDataFile::LoadChosen(Workspace& ws, const PqdifSelection& sel) {
  using namespace pqdif;
  std::vector<std::size_t> series, obs;
  for (std::size_t d : sel.series)
    if (d < descriptors_.size()) series.push_back(d);
  for (std::size_t o : sel.observations)
    if (o < observations_.size()) obs.push_back(o);
  // Counts the valid observations asked for, even when nothing is loaded.
  lastLoadObservations_ = obs.size();
  if (series.empty() || obs.empty()) return 0;

  // The file is read again: nothing of it is kept between the header read and a load.
  std::unique_ptr<ByteSource> src = CurrentFileProvider().Open(path);
  if (!src) {
    Fail(FormatText("The file %s could not be opened.", path.c_str()));
    return 0;
  }
  std::unique_ptr<CPQDIF_PC_FlatFile> pc = MakePersistController(0);
  if (!pc) {
    Fail("Can't create the file controller");
    return 0;
  }
  auto bytes = src->bytes();
  pc->SetFileName(path);
  pc->SetMemory(bytes.data(), bytes.size());
  pc->Open();
  // Finds a catalogued record only when its index is still in range and its type tag still
  // matches, and only with a readable body.
  auto recordOf = [&](int index, const Guid& tag) -> CPQDIFRecord* {
    CPQDIFRecord* r = index >= 0 && index < pc->GetRecordCount() ? pc->GetRecord(index) : nullptr;
    if (!r || r->GetTypeTag() != tag) return nullptr;  // the file changed since it was catalogued
    r = pc->GetRecordWithBody(index);
    return r && r->GetBody() ? r : nullptr;
  };

  Messenger& m = CurrentMessenger();
  // One step per observation plus one per descriptor for each: 3 descriptors and 2 observations
  // give 8 steps.
  m.ProgressBegin("VESK - Reading PQDIF Records", "", std::uint64_t(series.size() + 1) * obs.size());
  std::uint64_t position = 0;
  int added = 0;
  std::vector<StackObject*> addedCurves;
  std::vector<std::uint32_t> missingClasses;
  std::size_t skipped = 0;
  std::size_t refused = 0;
  std::string firstRefusal;
  std::vector<std::string> losses;
  bool cancelled = false;
  for (std::size_t o : obs) {
    const PqdifObservationEntry& e = observations_[o];
    CPQDIFRecord* ms =
        e.settingsIndex >= 0 && std::size_t(e.settingsIndex) < settings_.size()
            ? recordOf(settings_[std::size_t(e.settingsIndex)].recordIndex, tagRecMonitorSettings)
            : nullptr;
    CPQDIFRecord* ds = recordOf(dataSources_[std::size_t(e.dataSource)].recordIndex, tagRecDataSource);
    CPQDIFRecord* rec = recordOf(e.recordIndex, tagRecObservation);
    // A false progress update means the user cancelled; curves stacked so far stay.
    if (!m.ProgressUpdate(++position)) {
      cancelled = true;
      break;
    }
    // An observation whose records are gone still advances the progress by its descriptor steps.
    if (!ds || !rec) {
      position += series.size();
      continue;
    }
    CPQDIF_R_Observation view(rec);
    view.SetDataSource(ds);
    view.SetMonitorSettings(ms);
    std::size_t wanted = 0, obtained = 0;
    for (std::size_t d : series) {
      if (!m.ProgressUpdate(++position)) {
        cancelled = true;
        break;
      }
      const PqdifSeriesDescriptor& desc = descriptors_[d];
      // A descriptor names channels of its own data source only.
      if (desc.dataSource != e.dataSource) continue;
      ++wanted;
      PqdifCurveResult made = MakePqdifCurve(view, desc, e, sel.normalization);
      if (made.curve) ++obtained;
      // Refusals are counted with the first reason kept; empty and mismatched series warn once; a
      // missing curve class is counted and its type listed once.
      if (made.problem == PqdifCurveProblem::Refused) {
        if (refused++ == 0) firstRefusal = made.reason;
      } else if (made.problem == PqdifCurveProblem::EmptySeries) {
        Warn(kWarnEmptySeries, "Empty series");
      } else if (made.problem == PqdifCurveProblem::Mismatch) {
        Warn(kWarnMismatch, "Mismatch in the number of points in the series");
      } else if (made.problem == PqdifCurveProblem::NoCurveClass) {
        ++skipped;
        if (std::find(missingClasses.begin(), missingClasses.end(), desc.typeCode) == missingClasses.end())
          missingClasses.push_back(desc.typeCode);
      }
      if (!made.curve) continue;
      CurveNames n = NamesOf(d, o, sel.sourceName);
      made.curve->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
      StackObject* curve = made.curve.get();
      // Only curves the stack accepts are counted and remembered for the rollback below.
      if (ws.stack().AddCurve(std::move(made.curve), true)) {
        ++added;
        addedCurves.push_back(curve);
      }
    }
    // A record read only in part: say how much of what was asked of it came through.
    if (!cancelled && obtained < wanted && !rec->GetWarning().empty())
      losses.push_back(FormatText("%zu of %zu series read from observation '%s': record %d: %s", obtained,
                                  wanted, e.name.c_str(), e.recordIndex, rec->GetWarning().c_str()));
    if (cancelled) break;
  }
  m.ProgressEnd();
  if (Changed(*src, true)) {
    // What was read may be zeros where the file ended early: take back the curves of this load.
    for (StackObject* c : addedCurves) ws.stack().RemoveCurve(c);
    ReportChanged(path);
    return 0;
  }
  // Losses, refusals and missing classes are reported only when the file did not change during the
  // load.
  for (const std::string& loss : losses) CurrentMessenger().Message(kCaption, loss, MessageIcon::Exclamation);
  if (refused > 0)
    CurrentMessenger().Message(kCaption,
                               FormatText("%zu series not loaded: %s", refused, firstRefusal.c_str()),
                               MessageIcon::Exclamation);
  if (!missingClasses.empty()) {
    std::string labels;
    for (std::uint32_t t : missingClasses)
      labels += (labels.empty() ? "" : ", ") + std::string(TypeLabelOf(t));
    // Said once per load so that a missing curve is never mistaken for an empty file.
    CurrentMessenger().Message(
        kCaption,
        FormatText("%zu series could not be loaded: curves of type %s are not available.", skipped,
                   labels.c_str()),
        MessageIcon::Exclamation);
  }
  // The number of curves the stack accepted; 0 when nothing was chosen, the file could not be
  // reopened, or it changed.
  return added;
}

}  // namespace vesk
