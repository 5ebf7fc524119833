/*
 * Builds small PQDIF files in memory for the reader tests. Plain spec structs describe channels
 * with their series and observations with their instances. DataSourceBody, ObservationBody and
 * SettingsBody turn them into element collections, and PqdifFile writes a container record
 * followed by the given records into one byte vector. Series definitions and series instances are
 * both written in list order, so the n-th vector of InstanceSpec::values lands beside the n-th
 * SeriesSpec of its channel. Tests needing other forms edit the returned collections before
 * passing them to PqdifFile.
 */
#pragma once
// Small PQDIF files written with our own writer for the import tests: channels and series as
// plain specs, observations with their instances, then the bytes of a whole file.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pqdif/Element.h"
#include "pqdif/Writer.h"

namespace vesk::test {

// One series definition: value type and characteristic as GUIDs, units as an ID; by default no
// units, no characteristic and no nominal value.
struct SeriesSpec {
  pqdif::Guid valueType;
  std::uint32_t units = pqdif::ID_QU_NONE;
  pqdif::Guid characteristic = pqdif::ID_QC_NONE;
  double nominal = -1.0;  // written when >= 0
};

// One channel definition; an empty name writes no name tag, and the series are written in the
// order listed.
struct ChannelSpec {
  std::string name;
  std::uint32_t phase = pqdif::ID_PHASE_AN;
  pqdif::Guid quantityType = pqdif::ID_QT_WAVEFORM;
  std::uint32_t measured = pqdif::ID_QM_VOLTAGE;
  std::vector<SeriesSpec> series;
};

// One channel instance; defn is written as given, with no range check, so an index past the
// channel definitions can be used to exercise the reader's checks.
struct InstanceSpec {
  std::uint32_t defn = 0;
  std::vector<std::vector<double>> values;  // one per series; an empty one writes no values
  // Written as an unsigned 16-bit value, so the fraction is dropped: 7.9 is written as 7.
  std::optional<double> group;              // tagChannelGroupID
  std::vector<double> bases;                // tagSeriesBaseQuantity per series (0: none)
};

// The start, in Unix seconds, is written as both start and creation time; the trigger time is the
// start plus triggerAfter.
struct ObservationSpec {
  std::string name = "obs";
  std::int64_t start = 1709301600;  // 2024-03-01 14:00:00 UTC
  std::uint32_t method = pqdif::ID_TRIGGER_METH_NONE;
  double triggerAfter = 0.0;  // seconds after the start
  std::vector<std::uint32_t> triggerChannels;
  std::vector<InstanceSpec> instances;
};

// Converts Unix seconds and then adds extra to the seconds field only, with no carry into the day
// field: Stamp(t, 0.05) differs from Stamp(t) by 0.05 in seconds alone.
inline pqdif::TimestampPQDIF Stamp(std::int64_t unix, double extra = 0.0) {
  pqdif::TimestampPQDIF t = pqdif::TimestampPQDIF::FromUnixSeconds(unix);
  t.seconds += extra;
  return t;
}

// Writes the data source kind, name and effective time, then one channel definition per spec, each
// holding its series definitions in order.
inline pqdif::CPQDIF_E_Collection DataSourceBody(const std::vector<ChannelSpec>& channels,
                                                 const std::string& name = "test recorder") {
  using namespace pqdif;
  CPQDIF_E_Collection ds(tagRecDataSource);
  ds.AddGuid(tagDataSourceTypeID, ID_DS_TYPE_MEASURE);
  ds.AddText(tagNameDS, name);
  ds.AddTimestamp(tagEffective, Stamp(1709251200));
  auto& defs = ds.AddCollection(tagChannelDefns);
  for (const ChannelSpec& c : channels) {
    auto& cd = defs.AddCollection(tagOneChannelDefn);
    if (!c.name.empty()) cd.AddText(tagChannelName, c.name);
    cd.AddUInt4(tagPhaseID, c.phase);
    cd.AddGuid(tagQuantityTypeID, c.quantityType);
    cd.AddUInt4(tagQuantityMeasuredID, c.measured);
    auto& sds = cd.AddCollection(tagSeriesDefns);
    for (const SeriesSpec& s : c.series) {
      auto& sd = sds.AddCollection(tagOneSeriesDefn);
      sd.AddGuid(tagValueTypeID, s.valueType);
      sd.AddUInt4(tagQuantityUnitsID, s.units);
      sd.AddGuid(tagQuantityCharacteristicID, s.characteristic);
      // Each series is stored as plain values; a test that needs increment storage overwrites this
      // scalar in the returned collection.
      sd.AddUInt4(tagStorageMethodID, ID_SERIES_METHOD_VALUES);
      if (s.nominal >= 0) sd.AddReal8(tagSeriesNominalQuantity, s.nominal);
    }
  }
  return ds;
}

// Writes name, start, creation, trigger method and trigger time, then one channel instance per
// spec with one series instance per values vector.
inline pqdif::CPQDIF_E_Collection ObservationBody(const ObservationSpec& o) {
  using namespace pqdif;
  CPQDIF_E_Collection obs(tagRecObservation);
  obs.AddText(tagObservationName, o.name);
  obs.AddTimestamp(tagTimeStart, Stamp(o.start));
  obs.AddTimestamp(tagTimeCreate, Stamp(o.start));
  obs.AddUInt4(tagTriggerMethodID, o.method);
  obs.AddTimestamp(tagTimeTriggered, Stamp(o.start, o.triggerAfter));
  // The trigger index list is written only when it has entries.
  if (!o.triggerChannels.empty()) obs.AddUInt4Vector(tagChannelTriggerIdx, o.triggerChannels);
  auto& insts = obs.AddCollection(tagChannelInstances);
  for (const InstanceSpec& i : o.instances) {
    auto& ci = insts.AddCollection(tagOneChannelInst);
    ci.AddUInt4(tagChannelDefnIdx, i.defn);
    if (i.group) {
      std::uint16_t g = std::uint16_t(*i.group);
      ci.AddScalar(tagChannelGroupID, ID_PHYS_TYPE_UNS_INTEGER2, &g);
    }
    auto& sis = ci.AddCollection(tagSeriesInstances);
    for (std::size_t s = 0; s < i.values.size(); ++s) {
      auto& si = sis.AddCollection(tagOneSeriesInstance);
      // A base is written only where bases has an entry for this series and that entry is nonzero,
      // so 0 means no base.
      if (s < i.bases.size() && i.bases[s] != 0.0) si.AddReal8(tagSeriesBaseQuantity, i.bases[s]);
      // An empty vector still writes the series instance, only without its values tag.
      if (!i.values[s].empty()) si.AddReal8Vector(tagSeriesValues, i.values[s]);
    }
  }
  return obs;
}

// A monitor settings record with calibration and transducer turned off and a nominal frequency of
// 60.
inline pqdif::CPQDIF_E_Collection SettingsBody() {
  using namespace pqdif;
  CPQDIF_E_Collection ms(tagRecMonitorSettings);
  ms.AddTimestamp(tagEffective, Stamp(1709251200));
  ms.AddBool4(tagUseCalibration, false);
  ms.AddBool4(tagUseTransducer, false);
  ms.AddReal8(tagNominalFrequency, 60.0);
  return ms;
}

// A whole file: the container, then the records in order.
inline std::vector<std::uint8_t> PqdifFile(
    const std::vector<std::pair<pqdif::Guid, pqdif::CPQDIF_E_Collection>>& records) {
  // The last argument of WriteRecord is true only for the final record written: for the container
  // when records is empty, otherwise for the last record.
  pqdif::PqdifWriter w;
  w.OpenMemory();
  w.WriteRecord(pqdif::tagContainer, pqdif::MakeContainerBody("t.pqd", Stamp(1709301600)), records.empty());
  for (std::size_t i = 0; i < records.size(); ++i)
    w.WriteRecord(records[i].first, records[i].second, i + 1 == records.size());
  w.Close();
  return w.Memory();
}

// n evenly stepped values: Ramp(4, 0.0, 1e-3) gives 0, 0.001, 0.002, 0.003; n of 0 gives an empty
// vector.
inline std::vector<double> Ramp(std::size_t n, double first, double step) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = first + step * double(i);
  return v;
}

}  // namespace vesk::test
