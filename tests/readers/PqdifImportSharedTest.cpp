// Every PQDIF file of the shared real-file set loads through `vesk load --json` with the channel
// names, point counts and values its EXPECTED.json entry lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "common/Json.h"
#include "common/RunCli.h"
#include "common/TestPaths.h"

namespace vesk {
namespace {

// rfind from position 0 matches only at the start: Strip("ID_QT_WAVEFORM", "ID_QT_") gives
// "WAVEFORM", and a string without the prefix comes back unchanged.
std::string Strip(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0 ? s.substr(prefix.size()) : s;
}

// "2024-03-01T14:00:00.050000+00:00" as seconds since 1970 (UTC).
double IsoSeconds(const std::string& s) {
  // The offset suffix goes unread; fractional seconds survive through %lf, so ".050000" adds 0.05.
  // Fewer than six fields give NAN.
  std::tm t{};
  double sec = 0;
  if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%lf", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &sec) != 6)
    return NAN;
  // std::tm counts years from 1900 and months from 0; timegm then reads the fields as UTC.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return double(timegm(&t)) + sec;
}

// A string value is taken as an ISO time stamp and a number as is.
double Number(const test::Json& v) {
  return v.isString() ? IsoSeconds(v.str()) : v.num();
}

// The tolerance is 1e-5 of |want| when that exceeds 1 and 1e-5 otherwise: a wanted 120 allows
// 0.0012, a wanted 0.3 allows 1e-5.
void ExpectClose(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 1e-5 * std::max(1.0, std::fabs(want))) << what;
}

// For each pqdif/ entry of the expected set, runs the CLI load and matches every non-angle series
// of every observation to one curve by its three names, then checks type, point count, first
// values, range and x ends, and finally that no extra curves came out.
TEST(PqdifImportShared, EveryFileLoadsWithTheExpectedCurves) {
  VESK_REQUIRE_SHARED_TESTDATA();
  std::string error;
  const test::Json expected =
      test::Json::ParseFile((test::SharedTestData() / "EXPECTED.json").string(), &error);
  ASSERT_TRUE(error.empty()) << error;
  int files = 0;
  for (const auto& [key, entry] : expected["files"].members()) {
    // Entries for other file formats are skipped and do not count toward files.
    if (key.rfind("pqdif/", 0) != 0) continue;
    ++files;
    const std::string path = (test::SharedTestData() / key).string();
    auto run = test::RunCli("load \"" + path + "\" --json");
    ASSERT_EQ(run.exitCode, 0) << key << ": " << run.out;
    const test::Json out = test::Json::Parse(run.out, &error);
    ASSERT_TRUE(error.empty()) << key << ": " << error;
    const test::Json& curves = out["curves"];
    const test::Json& facts = entry["facts"];
    // Channel definitions come from the first data source only; definition_index below indexes
    // into this list.
    const test::Json& defs = facts["data_sources"][0]["channels"];

    std::size_t wanted = 0;
    for (const test::Json& obs : facts["observations"].items()) {
      // The raw start has a day part and a seconds part: the day count is shifted by 25569 and
      // multiplied by 86400, then the seconds part is added.
      const double start =
          (obs["time_start_raw"][0].num() - 25569) * 86400.0 + obs["time_start_raw"][1].num();
      for (const test::Json& ch : obs["channels"].items()) {
        const test::Json& def = defs[std::size_t(ch["definition_index"].num())];
        const std::string qt = Strip(ch["quantity_type"].str(), "ID_QT_");
        // Waveforms give WAVE, value logs give TRND, and every other quantity type gives SPEC.
        const std::string type = qt == "WAVEFORM" ? "WAVE" : qt == "VALUELOG" ? "TRND" : "SPEC";
        // Series 0 of each channel is its x axis, so the loop below starts at 1.
        const test::Json& x = ch["series"][0];
        for (std::size_t s = 1; s < ch["series"].size(); ++s) {
          const test::Json& ser = ch["series"][s];
          const std::string vt = Strip(ser["value_type"].str(), "ID_SERIES_VALUE_TYPE_");
          if (vt == "PHASEANGLE") continue;  // the third axis of a spectrum
          ++wanted;
          std::string name1 = Strip(def["quantity_measured"].str(), "ID_QM_");
          if (vt == "MIN" || vt == "MAX" || vt == "AVG") name1 += " (" + vt + ")";
          const std::string name3 = ch["name"].str() + " " + Strip(ch["phase"].str(), "ID_PHASE_");
          const std::string what = key + " / " + obs["name"].str() + " / " + name3 + " / " + name1;
          const test::Json* curve = nullptr;
          // Every curve is scanned and the last one whose three names match is the one checked.
          for (const test::Json& c : curves.items())
            if (c["name1"].str() == name1 && c["name2"].str() == obs["name"].str() &&
                c["name3"].str() == name3)
              curve = &c;
          ASSERT_NE(curve, nullptr) << what;
          EXPECT_EQ((*curve)["type"].str(), type) << what;
          // A point-count mismatch stops the test before the per-value checks run.
          ASSERT_EQ((*curve)["points"].num(), ser["n"].num()) << what;
          // At most the first three y values are compared, fewer when the expected list is
          // shorter.
          for (std::size_t k = 0; k < 3 && k < ser["first"].size(); ++k)
            ExpectClose((*curve)["y_first"][k].num(), ser["first"][k].num(), what + " y" + std::to_string(k));
          ExpectClose((*curve)["y_min"].num(), ser["min"].num(), what + " min");
          ExpectClose((*curve)["y_max"].num(), ser["max"].num(), what + " max");
          // Trends beyond a minute carry absolute times; time stamps become seconds after the start.
          double x0 = Number(x["first"][0]), x1 = Number(x["max"]);
          // A string first value means absolute times, so both ends are moved to seconds after the
          // observation start.
          if (x["first"][0].isString()) {
            x0 -= start;
            x1 -= start;
          }
          // Applied to numeric x values too: a trend whose x maximum is 240 is compared against
          // start plus 240.
          if (type == "TRND" && x1 > 60.0) {
            x0 += start;
            x1 += start;
          }
          ExpectClose((*curve)["x_first"].num(), x0, what + " x first");
          ExpectClose((*curve)["x_last"].num(), x1, what + " x last");
        }
      }
    }
    // Equal counts mean the load made no curve beyond the ones matched above.
    EXPECT_EQ(curves.size(), wanted) << key;
  }
  // The shared set must hold exactly eight PQDIF files.
  EXPECT_EQ(files, 8);
}

// info lists the file's three observations and its quantity rows; load then narrows by
// observation, given as index or name and possibly repeated, and by --select, given as channel
// name or as name and phase.
TEST(PqdifImportShared, InfoListsObservationsAndLoadPicksThem) {
  VESK_REQUIRE_SHARED_TESTDATA();
  const std::string multi = "\"" + (test::SharedTestData() / "pqdif/pypqdif_multi_zlib.pqd").string() + "\"";
  auto info = test::RunCli("info " + multi + " --json");
  ASSERT_EQ(info.exitCode, 0) << info.out;
  const test::Json j = test::Json::Parse(info.out);
  EXPECT_EQ(j["reader"].str(), "PQDIFDataFile");
  EXPECT_EQ(j["dialog"]["template"].num(), 179);
  ASSERT_EQ(j["observations"].size(), 3u);
  EXPECT_EQ(j["observations"][1]["name"].str(), "RMS trend 10 min");
  EXPECT_EQ(j["observations"][1]["kind"].str(), "trend");
  EXPECT_EQ(j["observations"][2]["kind"].str(), "event");
  EXPECT_EQ(j["observations"][2]["start"].str(), "2024-03-01 14:05:00");
  // Each quantity row is tab-separated text, beginning with the two numbers shown before the
  // channel name.
  ASSERT_EQ(j["lists"][0]["quantities"].size(), 12u);
  EXPECT_EQ(j["lists"][0]["quantities"][0]["row"].str(),
            "0\t1\tVa\tAN\tWAVEFORM\tVOLTAGE\tVAL\tVOLTS\tINSTANTANEOUS");

  struct Case {
    std::string args;
    std::size_t curves;
    std::string name2;
  } cases[] = {
      {"--observation 2 --select Vc", 1, "Swell on phase C"},
      {"--observation \"Sag on phase A\" --select \"Va AN\" --select Vb", 2, "Sag on phase A"},
      {"--observation 0 --observation 2 --select Va", 2, "Sag on phase A"},
  };
  for (const Case& c : cases) {
    auto r = test::RunCli("load " + multi + " " + c.args + " --json");
    ASSERT_EQ(r.exitCode, 0) << c.args << ": " << r.out;
    const test::Json l = test::Json::Parse(r.out);
    ASSERT_EQ(l["curves"].size(), c.curves) << c.args;
    EXPECT_EQ(l["curves"][0]["name2"].str(), c.name2) << c.args;
  }
  // The swell (Vc) has the 33 ms trigger of the first instance; Vc's peak is 120 V.
  auto vc = test::Json::Parse(test::RunCli("load " + multi + " --observation 2 --select Vc --json").out);
  EXPECT_NEAR(vc["curves"][0]["y_max"].num(), 119.743073, 1e-4);

  // Each bad argument must give a nonzero exit and output that begins with "vesk: ".
  for (const std::string& bad : {std::string("--observation 9"), std::string("--observation nothing"),
                                 std::string("--select nothing"), std::string("--points 1:2")}) {
    auto r = test::RunCli("load " + multi + " " + bad, true);
    EXPECT_NE(r.exitCode, 0) << bad;
    EXPECT_EQ(r.out.rfind("vesk: ", 0), 0u) << bad << ": " << r.out;
  }
}

}  // namespace
}  // namespace vesk
