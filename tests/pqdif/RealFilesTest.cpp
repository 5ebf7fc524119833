// Files written by another producer must read as its independent reader saw them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Json.h"
#include "common/TestPaths.h"
#include "pqdif/Dictionary.h"
#include "pqdif/PqdifTestUtil.h"

using namespace pqdif;
using vesk::test::Json;

namespace {

// "2024-03-01T14:00:00.050000+00:00" as a PQDIF day number with fraction (UTC).
double IsoToDays(const std::string& s) {
  // Converts the text to a day number with a fraction. For "2024-03-01T14:00:00.050000+00:00" it
  // gives day 19783 from 1970, plus 25569, which is 45352, plus 50400.05 / 86400, about 0.583334.
  int y, mo, d, h, mi;
  double sec;
  // All six fields must parse, or the result is NaN, and EXPECT_NEAR then fails for it. Nothing
  // after the seconds is read, so a zone suffix is ignored and the text must already be UTC.
  if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec) != 6) return NAN;
  // Days from civil date (proleptic Gregorian), 1970-01-01 = 0.
  y -= mo <= 2;
  // Floors the year to its 400-year era even for negative years, which plain division would round
  // toward zero.
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // Counts the day within a year that starts in March, so a leap day falls last. March maps to
  // month 0 and January to 10; March 1 gives (0 + 2) / 5 + 1 - 1 = 0.
  long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Adds one day every fourth year, drops one every hundredth and restores one every
  // four-hundredth.
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the count from the era origin to the "1970-01-01 = 0" origin named above.
  long days = era * 146097 + doe - 719468;
  // 25569 moves the 1970-based count onto the PQDIF day number. The time of day is added as a
  // fraction of 86400 seconds.
  return double(days) + 25569.0 + (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
}

// Expected values are either ISO timestamp strings or plain numbers, so both compare as day
// numbers or reals.
double Number(const Json& j) {
  return j.isString() ? IsoToDays(j.str()) : j.num();
}

void ExpectNear(double got, const Json& want, const std::string& where) {
  double w = Number(want);
  // Timestamps are printed to the microsecond; other values as the oracle computed them.
  double tol = want.isString() ? 1e-6 / 86400.0 * 2 : 1e-9 * std::max(1.0, std::fabs(w));
  EXPECT_NEAR(got, w, tol) << where;
}

// The result of GetTextOf is ignored, so only the text it leaves in s is compared.
std::string Text(const CPQDIF_E_Collection& c, const Guid& tag) {
  std::string s;
  GetTextOf(c, tag, s);
  return s;
}

// Compares one file against its facts in file order: record types, then the container record, data
// sources, monitor settings, and observations with their series values. ASSERTs stop the file at
// the first structural mismatch, because later indexes rely on the earlier counts.
void CheckFile(const std::string& rel, const Json& facts) {
  SCOPED_TRACE(rel);
  auto path = vesk::test::SharedTestData() / rel;
  CPQDIF_PC_FlatFile file;
  file.SetFileName(path.string());
  // The first warning, if any, explains why the file would not open.
  ASSERT_TRUE(file.Open()) << (file.GetWarnings().empty() ? "" : file.GetWarnings()[0]);

  // Records.
  const Json& types = facts["record_types"];
  // The record count must match first, so that every index in the loop below is a real record.
  ASSERT_EQ(size_t(file.GetRecordCount()), types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    // Each record's body is read before its type is checked. The warning loop after it therefore
    // also sees anything reported while the bodies were read.
    ASSERT_NE(file.GetRecordWithBody(int(i)), nullptr) << i;
    EXPECT_EQ(TagName(file.GetRecord(int(i))->GetTypeTag()), types[i].str()) << i;
  }
  for (auto& w : file.GetWarnings()) ADD_FAILURE() << "warning: " << w;

  // Container.
  const Json& cj = facts["container"];
  // Record 0 is taken as the container record.
  const CPQDIF_E_Collection& c = *file.GetRecord(0)->GetBody();
  EXPECT_EQ(Text(c, tagFileName), cj["file_name"].str());
  TimestampPQDIF created;
  // The short-circuit keeps a missing creation scalar from being dereferenced in the second call.
  ASSERT_TRUE(c.FindScalar(tagCreation) && c.FindScalar(tagCreation)->GetTimestamp(created));
  // Creation is compared as raw days and seconds, exactly, not through the timestamp tolerance.
  EXPECT_EQ(created.days, uint32_t(cj["creation_raw"][0].num()));
  EXPECT_EQ(created.seconds, cj["creation_raw"][1].num());
  auto* ver = c.FindVector(tagVersionInfo);
  ASSERT_NE(ver, nullptr);
  std::vector<double> version;
  ver->GetValuesAsReal(version);
  ASSERT_EQ(version.size(), cj["version"].size());
  for (size_t k = 0; k < version.size(); ++k) EXPECT_EQ(version[k], cj["version"][k].num());
  uint32_t style, alg;
  bool present;
  ContainerCompression(c, style, alg, present);
  EXPECT_EQ(style, uint32_t(cj["compression_style"].num()));
  EXPECT_EQ(alg, uint32_t(cj["compression_algorithm"].num()));
  // The file-level algorithm is expected only when the container style equals 2; any other style
  // expects 0.
  EXPECT_EQ(file.GetCompressionAlgorithm(), style == 2 ? alg : 0u);

  // Data sources and monitor settings, in file order.
  std::vector<CPQDIFRecord*> dss, mss;
  // Records are collected in file order, so the d-th data source lines up with the d-th entry of
  // the facts.
  for (int i = 0; i < file.GetRecordCount(); ++i) {
    auto* r = file.GetRecord(i);
    if (r->GetTypeTag() == tagRecDataSource) dss.push_back(r);
    if (r->GetTypeTag() == tagRecMonitorSettings) mss.push_back(r);
  }
  const Json& dsj = facts["data_sources"];
  ASSERT_EQ(dss.size(), dsj.size());
  for (size_t d = 0; d < dss.size(); ++d) {
    const CPQDIF_E_Collection& ds = *dss[d]->GetBody();
    const Json& j = dsj[d];
    DataSourceInfo info;
    GetDataSourceInfo(ds, info);
    EXPECT_EQ(info.name, j["name"].str());
    EXPECT_EQ(GuidIdName(info.dataSourceType), j["type"].str());
    TimestampPQDIF eff;
    ASSERT_TRUE(ds.FindScalar(tagEffective) && ds.FindScalar(tagEffective)->GetTimestamp(eff));
    ExpectNear(eff.AsDays(), j["effective_utc"], "effective");
    // Each described channel carries its own index, so the facts may describe channels in any
    // order without listing them all.
    ASSERT_EQ(GetChannelDefnCount(ds), int(j["n_channel_defns"].num()));
    for (auto& ch : j["channels"].items()) {
      int idx = int(ch["index"].num());
      SCOPED_TRACE("channel definition " + std::to_string(idx));
      ChannelDefn cd;
      ASSERT_TRUE(GetChannelDefn(ds, idx, cd));
      EXPECT_EQ(cd.name, ch["name"].str());
      EXPECT_EQ(cd.phase, uint32_t(ch["phase_id"].num()));
      EXPECT_EQ(IntIdName(tagPhaseID, cd.phase), ch["phase"].str());
      EXPECT_EQ(GuidIdName(cd.quantityType), ch["quantity_type"].str());
      EXPECT_EQ(IntIdName(tagQuantityMeasuredID, cd.quantityMeasured), ch["quantity_measured"].str());
      // series_value_types and series_units are parallel arrays indexed by series number.
      ASSERT_EQ(size_t(GetSeriesDefnCount(ds, idx)), ch["series_value_types"].size());
      for (size_t s = 0; s < ch["series_value_types"].size(); ++s) {
        SeriesDefn sd;
        ASSERT_TRUE(GetSeriesDefn(ds, idx, int(s), sd));
        EXPECT_EQ(GuidIdName(sd.valueType), ch["series_value_types"][s].str());
        EXPECT_EQ(IntIdName(tagQuantityUnitsID, sd.units), ch["series_units"][s].str());
      }
    }
  }
  const Json& msj = facts["monitor_settings"];
  ASSERT_EQ(mss.size(), msj.size());
  for (size_t m = 0; m < mss.size(); ++m) {
    const CPQDIF_E_Collection& ms = *mss[m]->GetBody();
    SettingsHeader h;
    ASSERT_TRUE(GetSettingsHeader(ms, h));
    ExpectNear(h.effective.AsDays(), msj[m]["effective_utc"], "settings effective");
    EXPECT_EQ(h.useCalibration, msj[m]["use_calibration"].boolean());
    EXPECT_EQ(h.useTransducer, msj[m]["use_transducer"].boolean());
    EXPECT_EQ(GetChannelSettingCount(ms), int(msj[m]["n_channel_settings"].num()));
    double f = 0;
    // Nominal frequency is compared exactly, as a stored real.
    ASSERT_TRUE(ms.FindScalar(tagNominalFrequency) && ms.FindScalar(tagNominalFrequency)->GetReal8(f));
    EXPECT_EQ(f, msj[m]["nominal_frequency"].num());
  }

  // Observations and their series values.
  auto views = MakeObservationViews(file);
  const Json& oj = facts["observations"];
  ASSERT_EQ(views.size(), oj.size());
  // The observation count is checked against both the array and the separate n_observations fact.
  ASSERT_EQ(views.size(), size_t(facts["n_observations"].num()));
  for (size_t o = 0; o < views.size(); ++o) {
    const CPQDIF_R_Observation& v = *views[o];
    const Json& j = oj[o];
    SCOPED_TRACE("observation " + std::to_string(o));
    ObservationTimes t;
    ASSERT_TRUE(v.GetNameAndTimes(t));
    EXPECT_EQ(t.name, j["name"].str());
    EXPECT_EQ(t.start.days, uint32_t(j["time_start_raw"][0].num()));
    EXPECT_EQ(t.start.seconds, j["time_start_raw"][1].num());
    ExpectNear(t.create.AsDays(), j["time_create_utc"], "created");
    DataSourceInfo info;
    GetDataSourceInfo(*v.GetDataSource()->GetBody(), info);
    EXPECT_EQ(info.name, j["data_source"].str());
    TriggerInfo tr;
    bool hasTrigger = v.GetTrigger(tr);
    // The trigger method is compared whether or not GetTrigger found a trigger. The trigger time
    // is checked only where the facts give one.
    EXPECT_EQ(IntIdName(tagTriggerMethodID, tr.method), j["trigger_method"].str());
    if (j.has("time_triggered_utc")) {
      EXPECT_TRUE(hasTrigger);
      ExpectNear(tr.triggered.AsDays(), j["time_triggered_utc"], "triggered");
    }
    if (j.has("channel_trigger_index")) {
      ASSERT_EQ(tr.channelIndices.size(), j["channel_trigger_index"].size());
      for (size_t k = 0; k < tr.channelIndices.size(); ++k)
        EXPECT_EQ(tr.channelIndices[k], uint32_t(j["channel_trigger_index"][k].num()));
    }
    ASSERT_EQ(v.GetChannelInstanceCount(), int(j["n_channel_instances"].num()));
    for (int i = 0; i < v.GetChannelInstanceCount(); ++i) {
      // Facts for channel instances are indexed by instance position, not by definition index.
      const Json& cj2 = j["channels"][size_t(i)];
      SCOPED_TRACE("channel instance " + std::to_string(i));
      uint32_t defn;
      // The instance names which channel definition of its data source it uses; that definition
      // supplies name, phase and quantity.
      ASSERT_TRUE(v.GetChannelDefnIdx(i, defn));
      EXPECT_EQ(defn, uint32_t(cj2["definition_index"].num()));
      ChannelDefn cd;
      ASSERT_TRUE(GetChannelDefn(*v.GetDataSource()->GetBody(), int(defn), cd));
      EXPECT_EQ(cd.name, cj2["name"].str());
      EXPECT_EQ(IntIdName(tagPhaseID, cd.phase), cj2["phase"].str());
      EXPECT_EQ(GuidIdName(cd.quantityType), cj2["quantity_type"].str());
      ASSERT_EQ(size_t(v.GetSeriesInstanceCount(i)), cj2["series"].size());
      for (int s = 0; s < v.GetSeriesInstanceCount(i); ++s) {
        const Json& sj = cj2["series"][size_t(s)];
        SCOPED_TRACE("series " + std::to_string(s));
        SeriesDefn sd;
        ASSERT_TRUE(v.GetSeriesDefn(i, s, sd));
        EXPECT_EQ(GuidIdName(sd.valueType), sj["value_type"].str());
        EXPECT_EQ(IntIdName(tagQuantityUnitsID, sd.units), sj["units"].str());
        EXPECT_EQ(GuidIdName(sd.characteristic), sj["characteristic"].str());
        EXPECT_EQ(sd.storageMethod, uint32_t(sj["storage_method"].num()));

        // Where the stored vector lives: this series or the one it shares.
        int si = i, ss = s;
        uint32_t shc, shs;
        // A shared series takes its stored vector from another channel and series. The facts must
        // list shared_from exactly when GetShare reports a share, and with the same pair.
        if (v.GetShare(i, s, shc, shs)) {
          ASSERT_TRUE(sj.has("shared_from"));
          EXPECT_EQ(shc, uint32_t(sj["shared_from"][0].num()));
          EXPECT_EQ(shs, uint32_t(sj["shared_from"][1].num()));
          si = int(shc), ss = int(shs);
        } else {
          EXPECT_FALSE(sj.has("shared_from"));
        }
        // The raw stored vector is located by walking the observation body directly, at the
        // position chosen above. GetSeriesValues below then decodes the values for the instance's
        // own position.
        auto* inst = CollectionAt(v.GetBody()->FindCollection(tagChannelInstances), si, tagOneChannelInst);
        ASSERT_NE(inst, nullptr);
        auto* ser = CollectionAt(inst->FindCollection(tagSeriesInstances), ss, tagOneSeriesInstance);
        ASSERT_NE(ser, nullptr);
        auto* stored = ser->FindVector(tagSeriesValues);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetPhysicalType(), int(sj["stored_type"].num()));
        EXPECT_EQ(stored->GetCount(), size_t(sj["stored_count"].num()));
        // Scale and offset are read only when the facts list a scale.
        if (sj.has("scale")) {
          double scale = 0, offset = 0;
          ser->FindScalar(tagSeriesScale)->GetValueAsReal(scale);
          ser->FindScalar(tagSeriesOffset)->GetValueAsReal(offset);
          EXPECT_EQ(scale, sj["scale"].num());
          EXPECT_EQ(offset, sj["offset"].num());
        }

        std::vector<double> values;
        ASSERT_TRUE(v.GetSeriesValues(i, s, values));
        ASSERT_EQ(values.size(), size_t(sj["n"].num()));
        // Only the leading values listed in the facts are compared one by one; min and max cover
        // every decoded value.
        for (size_t k = 0; k < sj["first"].size(); ++k) ExpectNear(values[k], sj["first"][k], "first values");
        ExpectNear(*std::min_element(values.begin(), values.end()), sj["min"], "min");
        ExpectNear(*std::max_element(values.begin(), values.end()), sj["max"], "max");
      }
    }
  }
}

}  // namespace

// Every .pqd in the pqdif folder must have an entry in EXPECTED.json. The count check fails the
// test when the folder holds none.
TEST(PqdifRealFiles, EveryFileMatchesItsExpectedContents) {
  VESK_REQUIRE_SHARED_TESTDATA();
  std::string error;
  Json expected = Json::ParseFile((vesk::test::SharedTestData() / "EXPECTED.json").string(), &error);
  ASSERT_TRUE(error.empty()) << error;
  // Every .pqd file in the folder must be described, and every description checked.
  size_t checked = 0;
  for (auto& entry : std::filesystem::directory_iterator(vesk::test::SharedTestData() / "pqdif")) {
    // The extension is compared exactly, so other names and other letter cases are skipped.
    if (entry.path().extension() != ".pqd") continue;
    // Keys use a forward slash on every platform, matching the keys in the JSON.
    std::string rel = "pqdif/" + entry.path().filename().string();
    ASSERT_TRUE(expected["files"].has(rel)) << rel << " has no expected contents";
    CheckFile(rel, expected["files"][rel]["facts"]);
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}
