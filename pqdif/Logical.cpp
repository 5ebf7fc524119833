/*
 * Reads the logical content of PQDIF record bodies: data-source channel and series definitions,
 * monitor settings (transducers, calibration) and observations. Free functions walk collections by
 * tag and position through CollectionAt. CPQDIF_R_Observation wraps one observation record and
 * needs the data-source and settings records set beside it, because series values are decoded with
 * the storage method from the data-source definition and the transducer ratio from the settings.
 * Values follows one share hop, expands increment-stored series under a size limit, then applies
 * scale, offset and ratio.
 */
#include "pqdif/Logical.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/Numbers.h"
#include "pqdif/PersistController.h"

namespace pqdif {

namespace {

// Handed out by reference when an observation view has no record.
const RecordHeader kNoHeader{};
const std::string kNoText;

// Optional scalar: absent is fine (value untouched), present with another type fails.
template <class T, class Get>
bool Optional(const CPQDIF_E_Collection& c, const Guid& tag, T& out, Get get) {
  auto* s = c.FindScalar(tag);
  if (!s) return true;
  return (s->*get)(out);
}

// Required scalar: absent or of another type fails.
template <class T, class Get>
bool Required(const CPQDIF_E_Collection& c, const Guid& tag, T& out, Get get) {
  auto* s = c.FindScalar(tag);
  return s && (s->*get)(out);
}

// An absent text vector succeeds with out untouched; a present one reports what GetText returns.
bool OptionalText(const CPQDIF_E_Collection& c, const Guid& tag, std::string& out) {
  auto* v = c.FindVector(tag);
  if (!v) return true;
  return v->GetText(out);
}

// out is cleared first, so a failure leaves it empty. Only a REAL8 vector is accepted here, though
// GetValuesAsReal could convert other types.
bool RequiredReals(const CPQDIF_E_Collection& c, const Guid& tag, std::vector<double>& out) {
  auto* v = c.FindVector(tag);
  out.clear();
  if (!v || v->GetPhysicalType() != ID_PHYS_TYPE_REAL8) return false;
  return v->GetValuesAsReal(out);
}

CPQDIF_E_Collection* ChannelDefnAt(const CPQDIF_E_Collection& ds, int c) {
  return CollectionAt(ds.FindCollection(tagChannelDefns), c, tagOneChannelDefn);
}

CPQDIF_E_Collection* SeriesDefnAt(const CPQDIF_E_Collection& ds, int c, int s) {
  auto* cd = ChannelDefnAt(ds, c);
  return cd ? CollectionAt(cd->FindCollection(tagSeriesDefns), s, tagOneSeriesDefn) : nullptr;
}

CPQDIF_E_Collection* SettingAt(const CPQDIF_E_Collection& ms, int k) {
  return CollectionAt(ms.FindCollection(tagChannelSettingsArray), k, tagOneChannelSetting);
}

int CountOf(const CPQDIF_E_Collection* c) {
  return c ? c->GetCount() : 0;
}

}  // namespace

// Child i of parent, accepted only when it is a collection with exactly the expected tag; a null
// parent, an index GetElement rejects, or a mismatch gives null. i counts positions among all
// children, so other tags inside the array collection shift it.
CPQDIF_E_Collection* CollectionAt(const CPQDIF_E_Collection* parent, int i, const Guid& tag) {
  if (!parent) return nullptr;
  CPQDIF_Element* e = parent->GetElement(i);
  if (!e || e->GetElementType() != ID_ELEMENT_TYPE_COLLECTION || e->GetTag() != tag) return nullptr;
  return static_cast<CPQDIF_E_Collection*>(e);
}

// Unlike OptionalText, an absent vector fails here, and out is always cleared first.
bool GetTextOf(const CPQDIF_E_Collection& c, const Guid& tag, std::string& out) {
  auto* v = c.FindVector(tag);
  out.clear();
  return v && v->GetText(out);
}

// ---- Data source -----------------------------------------------------------------------

bool GetDataSourceInfo(const CPQDIF_E_Collection& ds, DataSourceInfo& out) {
  // Every lookup is optional and its result discarded, so this always succeeds; absent fields keep
  // the caller's values.
  Optional(ds, tagDataSourceTypeID, out.dataSourceType, &CPQDIF_E_Scalar::GetGuid);
  Optional(ds, tagVendorID, out.vendor, &CPQDIF_E_Scalar::GetGuid);
  Optional(ds, tagEquipmentID, out.equipment, &CPQDIF_E_Scalar::GetGuid);
  OptionalText(ds, tagSerialNumberDS, out.serialNumber);
  OptionalText(ds, tagVersionDS, out.version);
  OptionalText(ds, tagNameDS, out.name);
  OptionalText(ds, tagOwnerDS, out.owner);
  OptionalText(ds, tagLocationDS, out.location);
  OptionalText(ds, tagTimeZoneDS, out.timeZone);
  return true;
}

int GetChannelDefnCount(const CPQDIF_E_Collection& ds) {
  return CountOf(ds.FindCollection(tagChannelDefns));
}

int GetSeriesDefnCount(const CPQDIF_E_Collection& ds, int c) {
  auto* cd = ChannelDefnAt(ds, c);
  return cd ? CountOf(cd->FindCollection(tagSeriesDefns)) : 0;
}

bool GetChannelDefn(const CPQDIF_E_Collection& ds, int c, ChannelDefn& out) {
  auto* cd = ChannelDefnAt(ds, c);
  if (!cd) return false;
  if (!GetTextOf(*cd, tagChannelName, out.name)) out.name.clear();
  // Phase is the one required scalar. Quantity type defaults to waveform and quantity measured to
  // 0; the optional lookups fail only when the tag is present with the wrong type.
  if (!Required(*cd, tagPhaseID, out.phase, &CPQDIF_E_Scalar::GetUInt4)) return false;
  out.quantityType = ID_QT_WAVEFORM;
  if (!Optional(*cd, tagQuantityTypeID, out.quantityType, &CPQDIF_E_Scalar::GetGuid)) return false;
  out.quantityMeasured = 0;
  return Optional(*cd, tagQuantityMeasuredID, out.quantityMeasured, &CPQDIF_E_Scalar::GetUInt4);
}

bool GetPrimarySeries(const CPQDIF_E_Collection& ds, int c, uint32_t& out) {
  auto* cd = ChannelDefnAt(ds, c);
  return cd && Required(*cd, tagPrimarySeriesIdx, out, &CPQDIF_E_Scalar::GetUInt4);
}

bool GetSeriesDefn(const CPQDIF_E_Collection& ds, int c, int s, SeriesDefn& out) {
  auto* sd = SeriesDefnAt(ds, c, s);
  if (!sd) return false;
  // Defaults make an absent tag mean a plain value stored as values; characteristic has no default
  // and keeps the caller's value. The && chain stops at the first wrong-typed tag.
  out.units = 0;
  out.valueType = ID_SERIES_VALUE_TYPE_VAL;
  out.storageMethod = ID_SERIES_METHOD_VALUES;
  return Optional(*sd, tagQuantityUnitsID, out.units, &CPQDIF_E_Scalar::GetUInt4) &&
         Optional(*sd, tagValueTypeID, out.valueType, &CPQDIF_E_Scalar::GetGuid) &&
         Optional(*sd, tagQuantityCharacteristicID, out.characteristic, &CPQDIF_E_Scalar::GetGuid) &&
         Optional(*sd, tagStorageMethodID, out.storageMethod, &CPQDIF_E_Scalar::GetUInt4);
}

bool GetSeriesNominal(const CPQDIF_E_Collection& ds, int c, int s, double& out) {
  auto* sd = SeriesDefnAt(ds, c, s);
  if (!sd) return false;
  // -1 marks no nominal; once the series definition exists, the call succeeds whatever the lookup
  // returns.
  out = -1.0;
  Optional(*sd, tagSeriesNominalQuantity, out, &CPQDIF_E_Scalar::GetReal8);
  return true;
}

// ---- Monitor settings ------------------------------------------------------------------

bool GetSettingsHeader(const CPQDIF_E_Collection& ms, SettingsHeader& out) {
  // Installed and removed are optional, so they are reset first; effective and both flags are
  // required.
  out.installed = out.removed = TimestampPQDIF{};
  if (!Required(ms, tagEffective, out.effective, &CPQDIF_E_Scalar::GetTimestamp)) return false;
  Optional(ms, tagTimeInstalled, out.installed, &CPQDIF_E_Scalar::GetTimestamp);
  Optional(ms, tagTimeRemoved, out.removed, &CPQDIF_E_Scalar::GetTimestamp);
  return Required(ms, tagUseCalibration, out.useCalibration, &CPQDIF_E_Scalar::GetBool4) &&
         Required(ms, tagUseTransducer, out.useTransducer, &CPQDIF_E_Scalar::GetBool4);
}

int GetChannelSettingCount(const CPQDIF_E_Collection& ms) {
  return CountOf(ms.FindCollection(tagChannelSettingsArray));
}

bool GetSettingChannelDefn(const CPQDIF_E_Collection& ms, int k, uint32_t& out) {
  // On failure out is always 999999999, whatever the getter may have written.
  out = 999999999;
  auto* st = SettingAt(ms, k);
  if (st && Required(*st, tagChannelDefnIdx, out, &CPQDIF_E_Scalar::GetUInt4)) return true;
  out = 999999999;
  return false;
}

bool GetTransducer(const CPQDIF_E_Collection& ms, int k, Transducer& out) {
  auto* st = SettingAt(ms, k);
  if (!st) return false;
  Optional(*st, tagXDTransformerTypeID, out.type, &CPQDIF_E_Scalar::GetUInt4);
  return Required(*st, tagXDSystemSideRatio, out.systemSideRatio, &CPQDIF_E_Scalar::GetReal8) &&
         Required(*st, tagXDMonitorSideRatio, out.monitorSideRatio, &CPQDIF_E_Scalar::GetReal8) &&
         RequiredReals(*st, tagXDFrequencyResponse, out.frequencyResponse);
}

bool GetCalibration(const CPQDIF_E_Collection& ms, int k, Calibration& out) {
  auto* st = SettingAt(ms, k);
  if (!st) return false;
  return Required(*st, tagCalTimeSkew, out.timeSkew, &CPQDIF_E_Scalar::GetReal8) &&
         Required(*st, tagCalOffset, out.offset, &CPQDIF_E_Scalar::GetReal8) &&
         Required(*st, tagCalRatio, out.ratio, &CPQDIF_E_Scalar::GetReal8) &&
         Required(*st, tagCalMustUseARCal, out.mustUseARCal, &CPQDIF_E_Scalar::GetBool4) &&
         RequiredReals(*st, tagCalApplied, out.applied) && RequiredReals(*st, tagCalRecorded, out.recorded);
}

// ---- Observation view ------------------------------------------------------------------

const RecordHeader& CPQDIF_R_Observation::GetHeader() const {
  return rec_ ? rec_->GetHeader() : kNoHeader;
}
// A record-less view hands out one static header shared by every such view, so writes through it
// reach no record.
RecordHeader& CPQDIF_R_Observation::Header() {
  static RecordHeader none;
  return rec_ ? rec_->Header() : none;
}
const std::string& CPQDIF_R_Observation::GetWarning() const {
  return rec_ ? rec_->GetWarning() : kNoText;
}

// A start or create time present with another type fails the call; hasStart and hasCreate are only
// ever set to true here, so callers start them false.
bool CPQDIF_R_Observation::GetNameAndTimes(ObservationTimes& out) const {
  auto* b = GetBody();
  if (!b) return false;
  out.name.clear();
  if (auto* s = b->FindScalar(tagTimeStart)) {
    if (!s->GetTimestamp(out.start)) return false;
    out.hasStart = true;
  }
  if (auto* s = b->FindScalar(tagTimeCreate)) {
    if (!s->GetTimestamp(out.create)) return false;
    out.hasCreate = true;
  }
  return OptionalText(*b, tagObservationName, out.name);
}

int CPQDIF_R_Observation::GetChannelInstanceCount() const {
  auto* b = GetBody();
  return b ? CountOf(b->FindCollection(tagChannelInstances)) : 0;
}

bool CPQDIF_R_Observation::GetTrigger(TriggerInfo& out) const {
  auto* b = GetBody();
  if (!b) return false;
  out.channelIndices.clear();
  // Channel indices are filled only for a channel trigger and only from an UNS_INTEGER4 vector.
  // The triggered time is required in every case.
  if (!Required(*b, tagTriggerMethodID, out.method, &CPQDIF_E_Scalar::GetUInt4)) return false;
  if (out.method == ID_TRIGGER_METH_CHANNEL) {
    auto* v = b->FindVector(tagChannelTriggerIdx);
    if (v && v->GetPhysicalType() == ID_PHYS_TYPE_UNS_INTEGER4) {
      out.channelIndices.resize(v->GetCount());
      v->GetUInt4Values(out.channelIndices.data(), out.channelIndices.size());
    }
  }
  return Required(*b, tagTimeTriggered, out.triggered, &CPQDIF_E_Scalar::GetTimestamp);
}

CPQDIF_E_Collection* CPQDIF_R_Observation::ChannelInstance(int i) const {
  auto* b = GetBody();
  return b ? CollectionAt(b->FindCollection(tagChannelInstances), i, tagOneChannelInst) : nullptr;
}

CPQDIF_E_Collection* CPQDIF_R_Observation::SeriesInstance(int i, int s) const {
  auto* ci = ChannelInstance(i);
  return ci ? CollectionAt(ci->FindCollection(tagSeriesInstances), s, tagOneSeriesInstance) : nullptr;
}

bool CPQDIF_R_Observation::GetChannelDefnIdx(int i, uint32_t& out) const {
  auto* ci = ChannelInstance(i);
  return ci && Required(*ci, tagChannelDefnIdx, out, &CPQDIF_E_Scalar::GetUInt4);
}

int CPQDIF_R_Observation::GetSeriesInstanceCount(int i) const {
  auto* ci = ChannelInstance(i);
  return ci ? CountOf(ci->FindCollection(tagSeriesInstances)) : 0;
}

bool CPQDIF_R_Observation::GetPrimarySeries(int i, uint32_t& out) const {
  uint32_t c;
  // The instance's channel-definition index is bounded by INT32_MAX before narrowing, because the
  // data-source lookups take int indices.
  if (!dataSource_ || !dataSource_->GetBody() || !GetChannelDefnIdx(i, c) || c > INT32_MAX) return false;
  return pqdif::GetPrimarySeries(*dataSource_->GetBody(), int(c), out);
}

bool CPQDIF_R_Observation::GetSeriesDefn(int i, int s, SeriesDefn& out) const {
  uint32_t c;
  if (!dataSource_ || !dataSource_->GetBody() || !GetChannelDefnIdx(i, c) || c > INT32_MAX) return false;
  return pqdif::GetSeriesDefn(*dataSource_->GetBody(), int(c), s, out);
}

bool CPQDIF_R_Observation::GetBaseQuantity(int i, int s, double& out) const {
  auto* si = SeriesInstance(i, s);
  return si && Required(*si, tagSeriesBaseQuantity, out, &CPQDIF_E_Scalar::GetReal8);
}

// GUIDs and complex values come back as text; the sign of the imaginary part picks " - j" or " +
// j", followed by its magnitude. Every other type goes through the numeric conversion.
bool CPQDIF_R_Observation::GetScalar(int i, const Guid& tag, ScalarDisplay& out) const {
  auto* ci = ChannelInstance(i);
  auto* s = ci ? ci->FindScalar(tag) : nullptr;
  if (!s) return false;
  out = ScalarDisplay{};
  switch (s->GetPhysicalType()) {
    case ID_PHYS_TYPE_GUID: {
      Guid g;
      s->GetGuid(g);
      out.isText = true;
      out.text = g.ToString();
      return true;
    }
    case ID_PHYS_TYPE_COMPLEX8:
    case ID_PHYS_TYPE_COMPLEX16: {
      double re, im;
      // COMPLEX8 holds two floats in the first 8 bytes, COMPLEX16 two doubles in all 16.
      if (s->GetPhysicalType() == ID_PHYS_TYPE_COMPLEX8) {
        float f[2];
        std::memcpy(f, s->RawValue(), 8);
        re = f[0], im = f[1];
      } else {
        std::memcpy(&re, s->RawValue(), 8);
        std::memcpy(&im, s->RawValue() + 8, 8);
      }
      out.isText = true;
      out.text = vesk::FormatFixed(re, 6) + (im < 0 ? " - j" : " + j") + vesk::FormatFixed(std::fabs(im), 6);
      return true;
    }
    default:
      return s->GetValueAsReal(out.number);
  }
}

bool CPQDIF_R_Observation::GetShare(int i, int s, uint32_t& channel, uint32_t& series) const {
  auto* si = SeriesInstance(i, s);
  if (!si) return false;
  auto* a = si->FindScalar(tagSeriesShareChannelIdx);
  auto* b = si->FindScalar(tagSeriesShareSeriesIdx);
  return a && b && a->GetUInt4(channel) && b->GetUInt4(series);
}

// Public entry: allows one share hop. refused receives text only when an increment series is
// rejected for size.
bool CPQDIF_R_Observation::GetSeriesValues(int i, int s, std::vector<double>& out,
                                           std::string* refused) const {
  out.clear();
  if (refused) refused->clear();
  return Values(i, s, true, out, refused);
}

size_t CPQDIF_R_Observation::IncrementLimit(int i, int s, uint32_t c, bool& beside) const {
  // A series stored by increment (a time axis) gives one point per value stored beside it; it
  // never needs more points than the longest of them holds.
  const CPQDIF_E_Collection& ds = *dataSource_->GetBody();
  // ds is dereferenced unchecked, so callers must already have confirmed dataSource_ and its body,
  // as Values does.
  size_t most = 0;
  beside = false;
  const int n = GetSeriesInstanceCount(i);
  for (int k = 0; k < n; ++k) {
    if (k == s) continue;
    auto* sd = SeriesDefnAt(ds, int(c), k);
    auto* si = SeriesInstance(i, k);
    if (!sd || !si) continue;
    uint32_t method = ID_SERIES_METHOD_VALUES;
    if (auto* m = sd->FindScalar(tagStorageMethodID)) m->GetUInt4(method);
    if (!(method & ID_SERIES_METHOD_VALUES)) continue;  // read as values by Values() too
    if (auto* v = si->FindVector(tagSeriesValues)) {
      beside = true;
      most = std::max(most, v->GetCount());
    }
  }
  if (beside) return most;
  // Alone it is held to what a record body may inflate to, counted in values.
  return size_t(std::min<uint64_t>(DefaultMaxRecordBytes() / sizeof(double), SIZE_MAX / 2));
}

// Gives a ratio only when the settings header asks for calibration. The first setting for
// definition c with a readable transducer wins, e.g. system 13800 over monitor 120 gives 115;
// unreadable settings are skipped.
bool CPQDIF_R_Observation::TransducerRatio(uint32_t c, double& ratio) const {
  if (!settings_ || !settings_->GetBody()) return false;
  const CPQDIF_E_Collection& ms = *settings_->GetBody();
  SettingsHeader h;
  if (!GetSettingsHeader(ms, h) || !h.useCalibration) return false;
  int n = GetChannelSettingCount(ms);
  for (int k = 0; k < n; ++k) {
    uint32_t idx;
    Transducer t;
    if (!GetSettingChannelDefn(ms, k, idx) || idx != c || !GetTransducer(ms, k, t)) continue;
    // A zero or broken monitor-side ratio would turn every value into inf or NaN.
    if (t.monitorSideRatio == 0.0 || !std::isfinite(t.systemSideRatio / t.monitorSideRatio)) return false;
    ratio = t.systemSideRatio / t.monitorSideRatio;
    return true;
  }
  return false;
}

bool CPQDIF_R_Observation::Values(int i, int s, bool allowShare, std::vector<double>& out,
                                  std::string* refused) const {
  out.clear();
  if (!dataSource_ || !dataSource_->GetBody() || !rec_ || !GetBody() || i < 0 || s < 0) return false;
  uint32_t c;
  if (!GetChannelDefnIdx(i, c) || c > INT32_MAX) return false;
  const CPQDIF_E_Collection& ds = *dataSource_->GetBody();
  auto* sd = SeriesDefnAt(ds, int(c), s);
  auto* si = SeriesInstance(i, s);
  if (!sd || !si) return false;
  uint32_t method = ID_SERIES_METHOD_VALUES;
  if (auto* m = sd->FindScalar(tagStorageMethodID)) m->GetUInt4(method);

  double scale = 1.0, offset = 0.0;
  uint32_t shareChannel = 0, shareSeries = 0;
  bool hasShareChannel = false, hasShareSeries = false;
  CPQDIF_E_Vector* values = nullptr;
  // Only the first values vector counts, while a later scale or offset scalar overwrites an
  // earlier one.
  for (auto& e : si->Children()) {
    if (e->GetElementType() == ID_ELEMENT_TYPE_VECTOR) {
      if (!values && e->GetTag() == tagSeriesValues) values = static_cast<CPQDIF_E_Vector*>(e.get());
      continue;
    }
    if (e->GetElementType() != ID_ELEMENT_TYPE_SCALAR) continue;
    auto* sc = static_cast<CPQDIF_E_Scalar*>(e.get());
    const Guid& tag = sc->GetTag();
    if (tag == tagSeriesShareChannelIdx) {
      hasShareChannel = sc->GetUInt4(shareChannel);
    } else if (tag == tagSeriesShareSeriesIdx) {
      hasShareSeries = sc->GetUInt4(shareSeries);
    } else if (tag == tagSeriesScale || tag == tagSeriesOffset) {
      // Any numeric type is taken at its value (producers store scales as REAL4, REAL8 or integers).
      double v = 0.0;
      // An unconvertible scale or offset is taken as 0.
      if (!sc->GetValueAsReal(v)) v = 0.0;
      (tag == tagSeriesScale ? scale : offset) = v;
    }
  }

  // The recursive call passes false, so a chain of shares stops after one hop. The shared instance
  // is decoded with its own definition, scale and ratio.
  if (hasShareChannel && hasShareSeries && allowShare) {
    if (shareChannel > INT32_MAX || shareSeries > INT32_MAX) return false;
    return Values(int(shareChannel), int(shareSeries), false, out, refused);
  }
  if (!values) return false;

  // Methods are bit flags, and values wins when both flags are set.
  if (method & ID_SERIES_METHOD_VALUES) {
    if (values->GetCount() < 1 || !values->GetValuesAsReal(out)) {
      out.clear();
      return false;
    }
  } else if (method & ID_SERIES_METHOD_INCREMENT) {
    // Element 0 is skipped, then (count, increment) pairs follow from element 1; e.g. n = 5 gives
    // pairs at 1,2 and 3,4, and n below 3 gives none.
    size_t n = values->GetCount();
    size_t pairs = n >= 3 ? (n - 1) / 2 : 0;
    // The expanded series can be far longer than what is stored, but a sound series never
    // has more points than its record holds bytes (the values beside it take at least one
    // byte each), nor more than the values stored beside it.
    const size_t decoded = rec_->GetDecodedBodySize();
    bool beside = false;
    const size_t bound = IncrementLimit(i, s, c, beside);
    // An unknown decoded size (0) falls back to a large bound. beside stays true only when the
    // sibling bound is the smaller, so the message names the limit that applied.
    const size_t bodyBound = 65536 + (decoded ? decoded : SIZE_MAX / 64);
    if (bodyBound < bound) beside = false;
    const size_t limit = std::min(bodyBound, bound);
    // Counts below 1 or NaN become 0, and counts above the limit become limit + 1. With limit
    // 1000, counts 3 and 2000 sum to 3 + 1001 and refuse.
    auto count = [&](size_t k) -> size_t {
      double r;
      values->GetValueAsReal(1 + 2 * k, r);
      if (!(r >= 1.0)) return 0;  // negatives and NaN
      return r > double(limit) ? limit + 1 : size_t(r);
    };
    size_t total = 0;
    for (size_t k = 0; k < pairs; ++k) {
      total += count(k);
      if (total > limit) {
        // The declared total sums the unclamped counts as doubles for the message.
        if (refused) {
          double declared = 0.0;
          for (size_t q = 0; q < pairs; ++q) {
            double r;
            values->GetValueAsReal(1 + 2 * q, r);
            if (r >= 1.0) declared += r;
          }
          *refused = "series " + std::to_string(s) + " of channel instance " + std::to_string(i) +
                     " is stored by increment and expands to " + vesk::FormatGeneral(declared, 15) +
                     " values, more than the " + std::to_string(limit) +
                     (beside ? " stored beside it" : " one series may have") + "; refused";
        }
        return false;
      }
    }
    // No pairs, or only zero counts, yields nothing and fails.
    if (total < 1) return false;
    out.resize(total);
    double v = 0.0;
    size_t at = 0;
    // v starts at 0 and carries across pairs; pairs (3, 0.5) and (2, 1) give 0, 0.5, 1, 1.5, 2.5.
    for (size_t k = 0; k < pairs; ++k) {
      size_t runs = count(k);
      double inc;
      values->GetValueAsReal(2 + 2 * k, inc);
      for (size_t j = 0; j < runs; ++j) {
        out[at++] = v;
        v += inc;
      }
    }
  } else {
    return false;
  }

  // Scale and offset apply only to scaled series, while a transducer ratio applies to any method
  // by multiplying the scale: scale 2, offset 1 and ratio 10 map 3 to 61.
  if (!(method & ID_SERIES_METHOD_SCALED)) {
    scale = 1.0;
    offset = 0.0;
  }
  double ratio;
  bool hasRatio = TransducerRatio(c, ratio);
  if (hasRatio) scale *= ratio;
  if (hasRatio || (method & ID_SERIES_METHOD_SCALED))
    for (double& x : out) x = x * scale + offset;
  return true;
}

// Pairs each observation with the latest data-source and settings records before it in file order;
// either is null when none came earlier. Records without a body are skipped.
std::vector<std::unique_ptr<CPQDIF_R_Observation>> MakeObservationViews(CPQDIF_PC_FlatFile& file) {
  std::vector<std::unique_ptr<CPQDIF_R_Observation>> out;
  CPQDIFRecord* ds = nullptr;
  CPQDIFRecord* ms = nullptr;
  for (int i = 0; i < file.GetRecordCount(); ++i) {
    CPQDIFRecord* r = file.GetRecordWithBody(i);
    if (!r) continue;
    Guid t = r->GetTypeTag();
    if (t == tagRecDataSource) {
      ds = r;
    } else if (t == tagRecMonitorSettings) {
      ms = r;
    } else if (t == tagRecObservation) {
      auto v = std::make_unique<CPQDIF_R_Observation>(r);
      v->SetDataSource(ds);
      v->SetMonitorSettings(ms);
      out.push_back(std::move(v));
    }
  }
  return out;
}

}  // namespace pqdif
