#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/Json.h"
#include "common/RunCli.h"
#include "pqdif/Writer.h"

using vesk::test::Json;
using vesk::test::RunCli;
using namespace pqdif;

namespace {
std::string WriteSample() {
  std::string path = ::testing::TempDir() + "vesk_pqdif_cli.pqd";
  PqdifWriter w;
  EXPECT_TRUE(w.OpenFile(path));
  w.WriteRecord(tagContainer,
                MakeContainerBody("vesk_pqdif_cli.pqd", TimestampPQDIF::FromUnixSeconds(1709294400)));
  CPQDIF_E_Collection obs(tagRecObservation);
  obs.AddText(tagObservationName, "Q\"uote");
  obs.AddUInt4(tagTriggerMethodID, ID_TRIGGER_METH_CHANNEL);
  std::vector<double> ramp(100);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = double(i) * 0.5;
  obs.AddReal8Vector(tagSeriesValues, ramp);
  w.WriteRecord(tagRecObservation, obs, true);
  EXPECT_TRUE(w.Close());
  return path;
}

const Json* FindTag(const Json& list, const std::string& tag) {
  for (auto& e : list.items())
    if (e["tag"].str() == tag) return &e;
  return nullptr;
}
}  // namespace

TEST(CliPqdif, JsonShowsRecordsAndElements) {
  std::string path = WriteSample();
  auto r = RunCli("pqdif \"" + path + "\" --json");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string err;
  Json j = Json::Parse(r.out, &err);
  ASSERT_TRUE(err.empty()) << err << "\n" << r.out;
  EXPECT_EQ(j["compression"].str(), "zlib");
  EXPECT_EQ(j["warnings"].size(), 0u);
  ASSERT_EQ(j["records"].size(), 2u);
  const Json& c = j["records"][0];
  EXPECT_EQ(c["type"].str(), "tagContainer");
  EXPECT_EQ(c["offset"].num(), 0);
  EXPECT_FALSE(c["compressed"].boolean());
  const Json& o = j["records"][1];
  EXPECT_EQ(o["type"].str(), "tagRecObservation");
  EXPECT_EQ(o["offset"].num(), 64 + c["body_size"].num());
  EXPECT_TRUE(o["compressed"].boolean());
  EXPECT_EQ(o["next_offset"].num(), 0);

  const Json* created = FindTag(c["body"], "tagCreation");
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)["value"]["utc"].str(), "2024-03-01T12:00:00Z");
  const Json* style = FindTag(c["body"], "tagCompressionStyleID");
  ASSERT_TRUE(style);
  EXPECT_EQ((*style)["id"].str(), "ID_COMP_STYLE_RECORDLEVEL");
  const Json* name = FindTag(o["body"], "tagObservationName");
  ASSERT_TRUE(name);
  EXPECT_EQ((*name)["text"].str(), "Q\"uote");
  const Json* values = FindTag(o["body"], "tagSeriesValues");
  ASSERT_TRUE(values);
  EXPECT_EQ((*values)["type"].str(), "REAL8");
  EXPECT_EQ((*values)["count"].num(), 100);
  EXPECT_EQ((*values)["first"][1].num(), 0.5);
  EXPECT_EQ((*values)["last"][2].num(), 49.5);
  std::remove(path.c_str());
}

TEST(CliPqdif, BadInputGivesOneLineAndNonZeroExit) {
  std::string notPqdif = ::testing::TempDir() + "vesk_pqdif_cli.txt";
  std::ofstream(notPqdif) << "hello, this is not a PQDIF file at all, just some text long enough for a header"
                             "................................................................\n";
  const std::vector<std::string> cases = {"pqdif", "pqdif /no/such/file.pqd", "pqdif \"" + notPqdif + "\"",
                                          "pqdif a.pqd b.pqd", "pqdif --bogus"};
  for (const std::string& args : cases) {
    auto r = RunCli(args, true);
    EXPECT_EQ(r.exitCode, 2) << args;
    ASSERT_FALSE(r.out.empty()) << args;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << args << ": " << r.out;
    EXPECT_EQ(r.out.rfind("vesk: pqdif: ", 0), 0u) << r.out;
  }
  std::remove(notPqdif.c_str());
}
