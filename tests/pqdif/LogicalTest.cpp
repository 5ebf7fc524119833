/*
 * Tests the layer that turns data source, monitor settings and observation records into series
 * values and typed fields. A Fixture builds one channel definition per requested channel with its
 * series definitions, plus an observation holding one matching channel instance each. Values then
 * writes these records to an in-memory file with zlib record compression, reopens it and reads
 * through the observation view, so each case covers the writer, the reader and the accessors
 * together. The cases cover storage-method bits, increment expansion and its bounds, scaling,
 * sharing, transducer ratios and accessor defaults.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pqdif/PqdifTestUtil.h"

using namespace pqdif;
using namespace pqdif::test;

namespace {

struct SeriesSpec {
  uint32_t method;             // 0: leave tagStorageMethodID out
  std::vector<double> stored;  // REAL8 values; empty: no tagSeriesValues
  // Scale and offset reach the file only when scaleTags is set, so the defaults of 1 and 0 are
  // never written by themselves.
  double scale = 1.0, offset = 0.0;
  bool scaleTags = false;
  // A share is written only when shareChannel is 0 or more; shareSeries is written with it and
  // ignored otherwise.
  int shareChannel = -1, shareSeries = -1;
};

// Data source with one channel definition per entry of `channels`, each with its series;
// an observation with one channel instance per definition.
struct Fixture {
  // Record-level zlib, so every value read in these tests has also been compressed and inflated.
  CPQDIF_E_Collection container = Container(true);
  CPQDIF_E_Collection ds{tagRecDataSource};
  CPQDIF_E_Collection ms{tagRecMonitorSettings};
  CPQDIF_E_Collection obs{tagRecObservation};
  // Set by AddSettings; when it is true, Values writes the settings record between the data source
  // and the observation.
  bool withSettings = false;

  explicit Fixture(const std::vector<std::vector<SeriesSpec>>& channels) {
    auto& defs = ds.AddCollection(tagChannelDefns);
    auto& insts = obs.AddCollection(tagChannelInstances);
    for (size_t c = 0; c < channels.size(); ++c) {
      auto& cd = defs.AddCollection(tagOneChannelDefn);
      cd.AddText(tagChannelName, "ch" + std::to_string(c));
      cd.AddUInt4(tagPhaseID, ID_PHASE_AN);
      auto& sdefs = cd.AddCollection(tagSeriesDefns);
      auto& inst = insts.AddCollection(tagOneChannelInst);
      // Instance c points at definition c, so instance and definition indexes match throughout.
      inst.AddUInt4(tagChannelDefnIdx, uint32_t(c));
      auto& sers = inst.AddCollection(tagSeriesInstances);
      for (auto& s : channels[c]) {
        auto& sd = sdefs.AddCollection(tagOneSeriesDefn);
        // A method of 0 writes no tag; the "no storage method" case expects such a series to read
        // as plain values.
        if (s.method) sd.AddUInt4(tagStorageMethodID, s.method);
        auto& si = sers.AddCollection(tagOneSeriesInstance);
        // Both are REAL8; IntegerScaleIsTakenAtItsValue adds scale and offset of other types by
        // hand instead.
        if (s.scaleTags) {
          si.AddReal8(tagSeriesScale, s.scale);
          si.AddReal8(tagSeriesOffset, s.offset);
        }
        if (s.shareChannel >= 0) {
          si.AddUInt4(tagSeriesShareChannelIdx, uint32_t(s.shareChannel));
          si.AddUInt4(tagSeriesShareSeriesIdx, uint32_t(s.shareSeries));
        }
        // Without stored values the instance has no values vector, as sharing series and the "no
        // values vector" case need.
        if (!s.stored.empty()) si.AddReal8Vector(tagSeriesValues, s.stored);
      }
    }
  }

  // Adds one channel setting, for channel 0 unless told otherwise, with the calibration flag and
  // both transducer ratios. It must be called before Values for the settings record to be written.
  void AddSettings(bool useCalibration, double system, double monitor, uint32_t channel = 0) {
    withSettings = true;
    ms.AddTimestamp(tagEffective, TimestampPQDIF{45352, 0});
    ms.AddBool4(tagUseCalibration, useCalibration);
    // Transducer use is always on here; only the calibration flag changes between cases.
    ms.AddBool4(tagUseTransducer, true);
    auto& st = ms.AddCollection(tagChannelSettingsArray).AddCollection(tagOneChannelSetting);
    st.AddUInt4(tagChannelDefnIdx, channel);
    st.AddReal8(tagXDSystemSideRatio, system);
    st.AddReal8(tagXDMonitorSideRatio, monitor);
    const double fr[1] = {1.0};
    st.AddReal8Vector(tagXDFrequencyResponse, fr);
  }

  // Written and read back, so every check also covers the file round trip.
  std::vector<double> Values(int i, int s, bool* ok = nullptr, std::string* refused = nullptr) {
    // The observation view resolves definitions from the data source, so the data source record
    // precedes it.
    std::vector<Rec> recs = {{tagContainer, &container}, {tagRecDataSource, &ds}};
    if (withSettings) recs.push_back({tagRecMonitorSettings, &ms});
    recs.push_back({tagRecObservation, &obs});
    // Each call writes and reopens a new file, so trees edited between calls are read as edited.
    opened = OpenMemory(WriteFile(recs));
    views = MakeObservationViews(opened->file);
    std::vector<double> v;
    // Series are read only when the file yields exactly one observation view; otherwise ok is
    // false and the vector stays empty.
    bool r = views.size() == 1 && views[0]->GetSeriesValues(i, s, v, refused);
    if (ok) *ok = r;
    return v;
  }
  std::unique_ptr<Opened> opened;
  std::vector<std::unique_ptr<CPQDIF_R_Observation>> views;
};

}  // namespace

// Storage-method bits, as the case names show: 1 stored values, 2 scaled, 4 increment. Increment
// data is a run count followed by pairs of run length and step. Starting from 0, each run emits
// its length in points and adds its step after each one, so {2, 3, 0.5, 2, 1.0} gives 0, 0.5, 1.0,
// then 1.5, 2.5. The pairs present decide the output, not the count: {1, 2, 1.0, 1, 10.0} reads
// both pairs and gives 0, 1, 2.
TEST(PqdifLogical, StorageMethodsScalingAndSharing) {
  using V = std::vector<double>;
  // A failing read expects an empty vector as well as a false flag.
  struct Case {
    const char* what;
    std::vector<std::vector<SeriesSpec>> channels;
    int i, s;
    bool ok;
    V expect;
  } cases[] = {
      {"stored values", {{{1, {4, 5, 6}}}}, 0, 0, true, {4, 5, 6}},
      {"no storage method reads as values", {{{0, {4, 5}}}}, 0, 0, true, {4, 5}},
      {"increment runs", {{{4, {2, 3, 0.5, 2, 1.0}}}}, 0, 0, true, {0, 0.5, 1.0, 1.5, 2.5}},
      {"run count above the pairs present", {{{4, {5, 2, 1.0}}}}, 0, 0, true, {0, 1}},
      {"run count below the pairs present", {{{4, {1, 2, 1.0, 1, 10.0}}}}, 0, 0, true, {0, 1, 2}},
      {"negative run length counts as none", {{{4, {2, -3, 1.0, 2, 1.0}}}}, 0, 0, true, {0, 1}},
      {"scaled", {{{3, {1, 2}, 2.0, 1.0, true}}}, 0, 0, true, {3, 5}},
      {"scale tags without the scaled bit", {{{1, {1, 2}, 2.0, 1.0, true}}}, 0, 0, true, {1, 2}},
      {"scaled increment", {{{6, {1, 3, 0.5}, 2.0, 10.0, true}}}, 0, 0, true, {10, 11, 12}},
      {"neither values nor increment", {{{2, {1, 2}}}}, 0, 0, false, {}},
      {"no values vector", {{{1, {}}}}, 0, 0, false, {}},
      {"series index outside", {{{1, {1}}}}, 0, 1, false, {}},
      {"instance index outside", {{{1, {1}}}}, 1, 0, false, {}},
      {"negative index", {{{1, {1}}}}, -1, 0, false, {}},
      {"shared series", {{{1, {7, 8}}}, {{1, {}, 1, 0, false, 0, 0}}}, 1, 0, true, {7, 8}},
      {"shared scaled series keeps its own scaling only",
       {{{3, {1, 2}, 10.0, 0.0, true}}, {{3, {}, 100.0, 5.0, true, 0, 0}}},
       1,
       0,
       true,
       {10, 20}},
      {"share of a share gives nothing",
       {{{1, {7}}}, {{1, {}, 1, 0, false, 0, 0}}, {{1, {}, 1, 0, false, 1, 0}}},
       2,
       0,
       false,
       {}},
      {"share pointing nowhere", {{{1, {}, 1, 0, false, 5, 0}}}, 0, 0, false, {}},
  };
  for (auto& c : cases) {
    Fixture f(c.channels);
    bool ok = false;
    auto v = f.Values(c.i, c.s, &ok);
    // Scaling is value times scale plus offset: {1, 2} with scale 2 and offset 1 gives 3 and 5. A
    // sharing series returns the source's values with the source's scaling only: a scale of 10
    // gives 10 and 20, and the sharer's own 100 and 5 are not applied. A share of a share, or a
    // share of a channel that doesn't exist, fails.
    EXPECT_EQ(ok, c.ok) << c.what;
    // ASSERT ends the test on a size mismatch, so the loop below never indexes past either vector.
    ASSERT_EQ(v.size(), c.expect.size()) << c.what;
    for (size_t k = 0; k < v.size(); ++k) EXPECT_DOUBLE_EQ(v[k], c.expect[k]) << c.what << " [" << k << "]";
  }
}

// Runs are compared with the longest stored series in the same instance: 2 + 2 = 4 points against
// 3 stored values is refused, while 5 points beside series of 2 and 5 values is accepted. With no
// series beside it, the record byte limit sets the bound: 8000 bytes at 8 bytes per REAL8 is 1000
// values, so 1000 points are read and 1001 are refused.
TEST(PqdifLogical, IncrementRunsNeverExpandPastWhatTheyDescribe) {
  // A time axis stored by increment gives one point per value stored beside it; a run count
  // beyond that (a few bytes asking for 10^8 points) is refused with its reason.
  struct ScopedLimit {
    // Restores the default with 0 on destruction, so a changed limit never carries into later
    // cases or tests.
    explicit ScopedLimit(uint64_t bytes) { SetDefaultMaxRecordBytes(bytes); }
    ~ScopedLimit() { SetDefaultMaxRecordBytes(0); }
  };
  using V = std::vector<double>;
  struct Case {
    const char* what;
    std::vector<SeriesSpec> series;  // series 0 is the one read
    uint64_t limitBytes;             // 0: the default
    bool ok;
    size_t count;
    const char* reason;  // part of the refusal ("" when read)
  } cases[] = {
      {"as many points as values beside", {{4, {1, 3, 0.5}}, {1, {7, 8, 9}}}, 0, true, 3, ""},
      {"more points than values beside",
       {{4, {1, 1000, 0.5}}, {1, {7, 8, 9}}},
       0,
       false,
       0,
       "expands to 1000 values, more than the 3 stored beside it"},
      {"a run of 10^8 beside three values",
       {{4, {1, 1e8, 1.0}}, {1, {7, 8, 9}}},
       0,
       false,
       0,
       "stored beside it"},
      {"runs adding up past the values beside",
       {{4, {2, 2, 1.0, 2, 1.0}}, {1, {7, 8, 9}}},
       0,
       false,
       0,
       "expands to 4 values"},
      {"the longest of several series beside",
       {{4, {1, 5, 1.0}}, {1, {1, 2}}, {1, {1, 2, 3, 4, 5}}},
       0,
       true,
       5,
       ""},
      {"alone, within the limit in values", {{4, {1, 1000, 1.0}}}, 8000, true, 1000, ""},
      {"alone, past the limit in values",
       {{4, {1, 1001, 1.0}}},
       8000,
       false,
       0,
       "more than the 1000 one series may have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Constructed before the Fixture, so the limit is in force while Values reads.
    ScopedLimit limit(c.limitBytes);
    Fixture f({c.series});
    bool ok = false;
    std::string refused;
    V v = f.Values(0, 0, &ok, &refused);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(v.size(), c.count);
    // A refusal reason only has to appear as a substring; a successful read must leave the string
    // empty.
    if (*c.reason)
      EXPECT_NE(refused.find(c.reason), std::string::npos) << refused;
    else
      EXPECT_TRUE(refused.empty()) << refused;
  }
}

// The ratio is system side over monitor side, 1000 / 10 = 100. With method 1 the values 1 and 2
// give 100 and 200, and the scale tags are not applied. With method 3 the ratio multiplies the
// scale: 1 × 2 × 100 + 1 = 201. Values stay 1 and 2 when calibration is off, when the setting
// names channel 1 (only channel 0 exists), or when the monitor ratio is 0.
TEST(PqdifLogical, TransducerRatioOnlyWithCalibrationInUse) {
  struct Case {
    const char* what;
    bool useCalibration;
    double system, monitor;
    uint32_t channel;
    uint32_t method;
    std::vector<double> expect;
  } cases[] = {
      {"ratio applied", true, 1000.0, 10.0, 0, 1, {100, 200}},
      {"ratio multiplies the scale", true, 1000.0, 10.0, 0, 3, {100 * 2 + 1, 200 * 2 + 1}},
      {"calibration not in use", false, 1000.0, 10.0, 0, 1, {1, 2}},
      {"setting of another channel", true, 1000.0, 10.0, 1, 1, {1, 2}},
      {"zero monitor-side ratio is ignored", true, 1000.0, 0.0, 0, 1, {1, 2}},
  };
  for (auto& c : cases) {
    // Every case stores 1 and 2 with scale 2 and offset 1; the method alone decides whether those
    // tags apply.
    Fixture f({{SeriesSpec{c.method, {1, 2}, 2.0, 1.0, true}}});
    f.AddSettings(c.useCalibration, c.system, c.monitor, c.channel);
    auto v = f.Values(0, 0);
    ASSERT_EQ(v.size(), c.expect.size()) << c.what;
    for (size_t k = 0; k < v.size(); ++k) EXPECT_DOUBLE_EQ(v[k], c.expect[k]) << c.what;
  }
}

TEST(PqdifLogical, IntegerScaleIsTakenAtItsValue) {
  Fixture f({{SeriesSpec{3, {1, 2}}}});
  // Edits the single series instance in the tree before Values writes it.
  auto* si = f.obs.FindCollection(tagChannelInstances)
                 ->FindCollection(tagOneChannelInst)
                 ->FindCollection(tagSeriesInstances)
                 ->FindCollection(tagOneSeriesInstance);
  // The fixture wrote no scale tags, so these INT4 and REAL4 items are the only ones: 1 × 3 + 0.5
  // = 3.5 and 2 × 3 + 0.5 = 6.5.
  si->AddInt4(tagSeriesScale, 3);
  si->AddReal4(tagSeriesOffset, 0.5f);
  auto v = f.Values(0, 0);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_DOUBLE_EQ(v[0], 3.5);
  EXPECT_DOUBLE_EQ(v[1], 6.5);
}

// Three definitions: c0 has only a phase and one empty series definition, c1 lacks a phase, and c2
// stores its quantity type as UINT4.
TEST(PqdifLogical, AccessorDefaultsAndRequiredItems) {
  CPQDIF_E_Collection ds(tagRecDataSource);
  auto& defs = ds.AddCollection(tagChannelDefns);
  auto& c0 = defs.AddCollection(tagOneChannelDefn);  // phase only
  c0.AddUInt4(tagPhaseID, ID_PHASE_BN);
  c0.AddCollection(tagSeriesDefns).AddCollection(tagOneSeriesDefn);
  auto& c1 = defs.AddCollection(tagOneChannelDefn);  // no phase
  c1.AddText(tagChannelName, "nophase");
  auto& c2 = defs.AddCollection(tagOneChannelDefn);  // quantity type of the wrong type
  c2.AddUInt4(tagPhaseID, 1);
  c2.AddUInt4(tagQuantityTypeID, 5);

  EXPECT_EQ(GetChannelDefnCount(ds), 3);
  EXPECT_EQ(GetChannelDefnCount(CPQDIF_E_Collection(tagRecDataSource)), 0);
  EXPECT_EQ(GetSeriesDefnCount(ds, 0), 1);
  // A definition without a series list, or an index past the end, counts 0 series.
  EXPECT_EQ(GetSeriesDefnCount(ds, 1), 0);
  EXPECT_EQ(GetSeriesDefnCount(ds, 7), 0);

  ChannelDefn cd;
  // c0 succeeds, with defaults filled in for every item it lacks.
  ASSERT_TRUE(GetChannelDefn(ds, 0, cd));
  EXPECT_EQ(cd.name, "");
  EXPECT_EQ(cd.phase, ID_PHASE_BN);
  EXPECT_EQ(cd.quantityType, ID_QT_WAVEFORM);
  EXPECT_EQ(cd.quantityMeasured, 0u);
  // c1 fails without its phase, c2 fails on its wrongly typed quantity type, and index 3 is out of
  // range.
  EXPECT_FALSE(GetChannelDefn(ds, 1, cd));
  EXPECT_FALSE(GetChannelDefn(ds, 2, cd));
  EXPECT_FALSE(GetChannelDefn(ds, 3, cd));
  uint32_t primary;
  // No primary-series item is present, so the lookup fails.
  EXPECT_FALSE(GetPrimarySeries(ds, 0, primary));

  SeriesDefn sd;
  sd.characteristic = ID_QC_RMS;  // left as the caller set it
  // Absent fields fall back to units 0, value type VAL and storage method VALUES; characteristic
  // keeps the caller's value.
  ASSERT_TRUE(GetSeriesDefn(ds, 0, 0, sd));
  EXPECT_EQ(sd.units, 0u);
  EXPECT_EQ(sd.valueType, ID_SERIES_VALUE_TYPE_VAL);
  EXPECT_EQ(sd.characteristic, ID_QC_RMS);
  EXPECT_EQ(sd.storageMethod, ID_SERIES_METHOD_VALUES);
  EXPECT_FALSE(GetSeriesDefn(ds, 0, 1, sd));
  double nominal = 0;
  // An absent nominal succeeds and reads as -1.0; series 1 does not exist, so its lookup fails.
  ASSERT_TRUE(GetSeriesNominal(ds, 0, 0, nominal));
  EXPECT_EQ(nominal, -1.0);
  EXPECT_FALSE(GetSeriesNominal(ds, 0, 1, nominal));

  CPQDIF_E_Collection ms(tagRecMonitorSettings);
  SettingsHeader h;
  // The header needs the effective time, the use-calibration flag and the use-transducer flag; it
  // fails until all three are present.
  EXPECT_FALSE(GetSettingsHeader(ms, h));
  ms.AddTimestamp(tagEffective, TimestampPQDIF{45000, 1.0});
  ms.AddBool4(tagUseCalibration, true);
  EXPECT_FALSE(GetSettingsHeader(ms, h));
  ms.AddBool4(tagUseTransducer, false);
  ASSERT_TRUE(GetSettingsHeader(ms, h));
  EXPECT_TRUE(h.useCalibration);
  EXPECT_EQ(h.installed.days, 0u);
  uint32_t idx;
  // With no channel settings array the lookup fails and still sets idx, to 999999999.
  EXPECT_FALSE(GetSettingChannelDefn(ms, 0, idx));
  EXPECT_EQ(idx, 999999999u);
}

TEST(PqdifLogical, ObservationNameTimesAndTrigger) {
  Fixture f({{SeriesSpec{1, {1}}}});
  f.obs.AddText(tagObservationName, "Sag");
  f.obs.AddTimestamp(tagTimeStart, TimestampPQDIF{45352, 50400});
  f.obs.AddUInt4(tagTriggerMethodID, ID_TRIGGER_METH_CHANNEL);
  const uint32_t trig[2] = {0, 3};
  f.obs.AddUInt4Vector(tagChannelTriggerIdx, trig);
  f.obs.AddTimestamp(tagTimeTriggered, TimestampPQDIF{45352, 50400.05});
  // Called only to write and reopen the file, which leaves the observation view in f.views.
  f.Values(0, 0);
  ASSERT_EQ(f.views.size(), 1u);
  auto& v = *f.views[0];
  ObservationTimes t;
  ASSERT_TRUE(v.GetNameAndTimes(t));
  EXPECT_EQ(t.name, "Sag");
  EXPECT_TRUE(t.hasStart);
  EXPECT_FALSE(t.hasCreate);
  EXPECT_EQ(t.start.seconds, 50400.0);
  TriggerInfo tr;
  ASSERT_TRUE(v.GetTrigger(tr));
  EXPECT_EQ(tr.channelIndices, (std::vector<uint32_t>{0, 3}));
  EXPECT_DOUBLE_EQ(tr.triggered.seconds, 50400.05);
  EXPECT_EQ(v.GetChannelInstanceCount(), 1);
  EXPECT_EQ(v.GetSeriesInstanceCount(0), 1);
  SeriesDefn sd;
  EXPECT_TRUE(v.GetSeriesDefn(0, 0, sd));
  ScalarDisplay sc;
  // Reads channel instance 0's definition index as a number, 0 here.
  ASSERT_TRUE(v.GetScalar(0, tagChannelDefnIdx, sc));
  EXPECT_FALSE(sc.isText);
  EXPECT_EQ(sc.number, 0.0);

  // A present item of the wrong type fails the accessor.
  CPQDIF_E_Collection bad(tagRecObservation);
  bad.AddUInt4(tagTimeStart, 1);
  // Built in memory rather than read from a file; its body is a copy of bad.
  CPQDIF_R_General rec(tagRecObservation);
  rec.SetBody(std::make_unique<CPQDIF_E_Collection>(bad));
  CPQDIF_R_Observation view(&rec);
  EXPECT_FALSE(view.GetNameAndTimes(t));
  std::vector<double> vals;
  EXPECT_FALSE(view.GetSeriesValues(0, 0, vals));  // no data source
}

// Each channel has one increment series with nothing stored beside it: channel 0 asks for 4e18
// points and channel 1 for 10^6, each from three stored numbers.
TEST(PqdifLogical, HostileIncrementCountsDoNotExhaustMemory) {
  Fixture f({{SeriesSpec{4, {1, 4e18, 1.0}}}, {SeriesSpec{4, {1, 1e6, 1.0}}}});
  bool ok = true;
  auto v = f.Values(0, 0, &ok);
  // The refusal also leaves the output vector empty.
  EXPECT_FALSE(ok);
  EXPECT_TRUE(v.empty());
  // A long increment series from a file stays within what the record could describe.
  v = f.Values(1, 0, &ok);
  EXPECT_FALSE(ok);
}
