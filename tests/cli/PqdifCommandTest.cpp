/*
 * Checks `vesk pqdif` and the --max-record-mb limit against PQDIF files made in the test, either
 * by PqdifWriter or as raw bytes. Some of these files are made whole and some are cut short or
 * built to inflate past the limit. WriteSample makes the file that the JSON walk and the cut-body
 * test share. The byte helpers let a test cut a written file and write it back. Each test removes
 * the files it made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/Json.h"
#include "common/RunCli.h"
#include "pqdif/Writer.h"
#include "readers/PqdifFixture.h"

using vesk::test::Json;
using vesk::test::RunCli;
using namespace pqdif;

namespace {
// Makes two records: an uncompressed container, then an observation written with true, which the
// JSON later reports compressed.
std::string WriteSample() {
  std::string path = ::testing::TempDir() + "vesk_pqdif_cli.pqd";
  PqdifWriter w;
  EXPECT_TRUE(w.OpenFile(path));
  w.WriteRecord(tagContainer,
                MakeContainerBody("vesk_pqdif_cli.pqd", TimestampPQDIF::FromUnixSeconds(1709294400)));
  CPQDIF_E_Collection obs(tagRecObservation);
  // The embedded quote checks that the JSON output escapes text and that it parses back whole.
  obs.AddText(tagObservationName, "Q\"uote");
  obs.AddUInt4(tagTriggerMethodID, ID_TRIGGER_METH_CHANNEL);
  std::vector<double> ramp(100);
  // ramp[i] = 0.5 * i, so ramp[1] is 0.5 and ramp[99] is 49.5, the values checked at 301 and 302.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = double(i) * 0.5;
  obs.AddReal8Vector(tagSeriesValues, ramp);
  w.WriteRecord(tagRecObservation, obs, true);
  EXPECT_TRUE(w.Close());
  return path;
}

// Searches the element list by "tag" and returns nullptr when no element matches, so each caller
// asserts before it dereferences.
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
  // The observation starts right after the container: 64 header bytes plus the container's body.
  EXPECT_EQ(o["offset"].num(), 64 + c["body_size"].num());
  EXPECT_TRUE(o["compressed"].boolean());
  // A next_offset of 0 marks the observation as the last record.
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
  // The text is longer than a header, so the refusal comes from what the file holds and not from
  // its being too short.
  std::ofstream(notPqdif) << "hello, this is not a PQDIF file at all, just some text long enough for a header"
                             "................................................................\n";
  const std::vector<std::string> cases = {"pqdif", "pqdif /no/such/file.pqd", "pqdif \"" + notPqdif + "\"",
                                          "pqdif a.pqd b.pqd", "pqdif --bogus"};
  for (const std::string& args : cases) {
    auto r = RunCli(args, true);
    EXPECT_EQ(r.exitCode, 2) << args;
    ASSERT_FALSE(r.out.empty()) << args;
    // The only newline must be the final character, so the reason fits on exactly one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << args << ": " << r.out;
    EXPECT_EQ(r.out.rfind("vesk: pqdif: ", 0), 0u) << r.out;
  }
  std::remove(notPqdif.c_str());
}

namespace {
std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// memcpy reads four bytes at any offset without needing an aligned pointer.
uint32_t At32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
}  // namespace

TEST(CliPqdif, BodyCutShortIsNotComplete) {
  std::string path = WriteSample();
  auto bytes = ReadBytes(path);
  // The word at byte 40 is used as the observation's offset. The assert checks that this offset,
  // plus 64 header bytes, plus the body size read at byte 36 of that header, is exactly the file's
  // length.
  const size_t obs = At32(bytes, 40);
  ASSERT_EQ(obs + 64 + At32(bytes, obs + 36), bytes.size());
  // The header is kept with half of the body: for a body of 200 bytes, the file ends 100 bytes
  // into it.
  bytes.resize(obs + 64 + At32(bytes, obs + 36) / 2);
  const std::string cut = WriteBytes("vesk_pqdif_cli_cut.pqd", bytes);
  auto r = RunCli("pqdif \"" + cut + "\" --json");
  // Exit 1, not 2: the walk still prints its JSON, with complete false and a warning.
  EXPECT_EQ(r.exitCode, 1) << r.out;
  std::string err;
  Json j = Json::Parse(r.out, &err);
  ASSERT_TRUE(err.empty()) << err << "\n" << r.out;
  EXPECT_FALSE(j["complete"].boolean());
  ASSERT_GE(j["warnings"].size(), 1u);
  EXPECT_NE(j["warnings"][0].str().find("body cut short"), std::string::npos) << j["warnings"][0].str();
  std::remove(path.c_str());
  std::remove(cut.c_str());
}

TEST(CliPqdif, InflateLimitIsNamedAndCanBeRaised) {
  using namespace vesk::test;
  // 4 MiB of values in a few kilobytes.
  const std::vector<double> zeros(size_t(1) << 18, 0.0);
  // One instance holds two series of 2^18 doubles, 2 MiB each, so 4 MiB inflate from a small
  // compressed body.
  ObservationSpec o;
  o.instances = {{0, {zeros, zeros}, std::nullopt, {}}};
  SeriesSpec t{ID_SERIES_VALUE_TYPE_TIME, ID_QU_SECONDS}, v{ID_SERIES_VALUE_TYPE_VAL, ID_QU_VOLTS};
  ChannelSpec va{"Va", ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {t, v}};
  const std::string path = WriteBytes(
      "vesk_pqdif_cli_bomb.pqd",
      PqdifFile({{tagRecDataSource, DataSourceBody({va})}, {tagRecObservation, ObservationBody(o)}}));
  const std::string file = " \"" + path + "\"";

  // At a 1 MiB limit the walk goes on, names the record and leaves its body null.
  auto shown = RunCli("pqdif" + file + " --json --max-record-mb 1");
  EXPECT_EQ(shown.exitCode, 1) << shown.out;
  Json j = Json::Parse(shown.out);
  EXPECT_FALSE(j["complete"].boolean());
  ASSERT_EQ(j["warnings"].size(), 1u);
  EXPECT_NE(j["warnings"][0].str().find("record 2: refused: the compressed body inflates to more than 1 MiB"),
            std::string::npos)
      << j["warnings"][0].str();
  EXPECT_TRUE(j["records"][2]["body"].isNull());

  // `info` cannot skip the record, so it fails with one line that names the limit and the option
  // that raises it.
  auto refused = RunCli("info" + file + " --max-record-mb 1", true);
  EXPECT_NE(refused.exitCode, 0) << refused.out;
  EXPECT_EQ(refused.out.find('\n'), refused.out.size() - 1) << refused.out;
  EXPECT_NE(refused.out.find("more than 1 MiB"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("--max-record-mb"), std::string::npos) << refused.out;

  auto raised = RunCli("info" + file + " --max-record-mb 16 --json");
  EXPECT_EQ(raised.exitCode, 0) << raised.out;
  auto whole = RunCli("pqdif" + file);
  EXPECT_EQ(whole.exitCode, 0) << whole.out;  // under the default limit

  // Zero, a word, a negative number and a value above 1048576 are each refused with the same exact
  // line.
  for (const char* bad : {"0", "x", "-3", "2000000"}) {
    auto r = RunCli("info" + file + " --max-record-mb " + bad, true);
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_EQ(r.out, "vesk: --max-record-mb needs a whole number of MiB from 1 to 1048576\n") << bad;
  }
  std::remove(path.c_str());
}
