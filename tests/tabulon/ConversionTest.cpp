// Text files -> conversion -> PQDIF file, read back with the PQDIF library's logical reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"
#include "tabulon/Conversion.h"
#include "tabulon/ConverterMessages.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
// Used only to synthesise the 60 Hz test signals.
constexpr double kPi = 3.14159265358979323846;

// scale and nominal default to 1, which leaves values unscaled. TIME entries also get
// characteristic none and units 2, which the first conversion test reads back.
SeriesEntry Entry(const std::string& name, const pqdif::Guid& valueType = pqdif::ID_SERIES_VALUE_TYPE_VAL,
                  double scale = 1, double nominal = 1) {
  SeriesEntry e;
  e.name = name;
  e.valueType = valueType;
  e.scale = scale;
  e.nominal = nominal;
  if (valueType == pqdif::ID_SERIES_VALUE_TYPE_TIME) {
    e.characteristics = pqdif::ID_QC_NONE;
    e.units = 2;
  }
  return e;
}

// A converted file opened with the logical reader.
struct ReadBack {
  // The three collection pointers stay null when no record of that tag has a body. When a tag
  // occurs twice, the last record seen wins.
  pqdif::CPQDIF_PC_FlatFile file;
  bool opened = false;
  pqdif::CPQDIF_E_Collection* container = nullptr;
  pqdif::CPQDIF_E_Collection* dataSource = nullptr;
  pqdif::CPQDIF_E_Collection* settings = nullptr;
  std::vector<std::unique_ptr<pqdif::CPQDIF_R_Observation>> observations;

  explicit ReadBack(const fs::path& path) {
    file.SetFileName(path.string());
    opened = file.Open();
    // Records whose body cannot be read are skipped rather than failing the constructor; the tests
    // check `opened` and the pointers themselves.
    for (int i = 0; i < file.GetRecordCount(); ++i) {
      auto* rec = file.GetRecordWithBody(i);
      if (!rec) continue;
      if (rec->GetTypeTag() == pqdif::tagContainer) container = rec->GetBody();
      if (rec->GetTypeTag() == pqdif::tagRecDataSource) dataSource = rec->GetBody();
      if (rec->GetTypeTag() == pqdif::tagRecMonitorSettings) settings = rec->GetBody();
    }
    observations = pqdif::MakeObservationViews(file);
  }
  // These are the values as the reader resolves them, so shared series and increment series come
  // back as full vectors. A failed read is reported as a test failure, and an empty vector is
  // returned.
  std::vector<double> Values(int obs, int channel, int series) const {
    std::vector<double> v;
    EXPECT_TRUE(observations[size_t(obs)]->GetSeriesValues(channel, series, v)) << channel << "," << series;
    return v;
  }
  std::string ChannelName(int c) const {
    pqdif::ChannelDefn d;
    EXPECT_TRUE(pqdif::GetChannelDefn(*dataSource, c, d));
    return d.name;
  }
  // The series values as stored (before the reader resolves them).
  std::vector<double> Stored(int obs, int channel, int series) const {
    // This returns empty when the channel instance, the series instance or its values vector is
    // missing, as for a series that shares another's values.
    std::vector<double> out;
    auto* body = observations[size_t(obs)]->GetBody();
    auto* inst = pqdif::CollectionAt(body->FindCollection(pqdif::tagChannelInstances), channel,
                                     pqdif::tagOneChannelInst);
    if (!inst) return out;
    auto* s = pqdif::CollectionAt(inst->FindCollection(pqdif::tagSeriesInstances), series,
                                  pqdif::tagOneSeriesInstance);
    if (!s || !s->FindVector(pqdif::tagSeriesValues)) return out;
    s->FindVector(pqdif::tagSeriesValues)->GetValuesAsReal(out);
    return out;
  }
};

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test name and process id gives its own directory, so parallel runs and separate tests
    // do not collide.
    dir_ = fs::temp_directory_path() / ("tabulon_conv_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left from an earlier aborted run are cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode writes the line endings exactly as given.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// Both "Va" entries join one channel with TIME, VAL and MAX series, while Vb gets TIME and VAL.
// The columns map in entry order: column 3 feeds Va's MAX and column 4 feeds Vb. Vb's scale of 2
// turns 100, 200 and 300 into 200, 400 and 600. Its nominal of 7.5 is stored as the base quantity.
TEST_F(Conversion, EntriesWithOneNameFormOneChannel) {
  ConverterConfig c;
  // Without autoRms no RMS channels are added, hence two channels instead of the four in the RMS
  // test.
  c.autoRms = false;
  c.title = "Switching study";
  c.series = {Entry("Time", pqdif::ID_SERIES_VALUE_TYPE_TIME), Entry("Va"),
              Entry("Va", pqdif::ID_SERIES_VALUE_TYPE_MAX),
              Entry("Vb", pqdif::ID_SERIES_VALUE_TYPE_VAL, 2.0, 7.5)};
  std::string in = Write("a.csv", "0,1,10,100\n0.001,2,20,200\n0.002,3,30,300\n");
  ConverterMessageLog log;
  ConversionResult r = Convert(c, {in}, (dir_ / "out.pqd").string(), log);
  ASSERT_TRUE(r.written) << testing::PrintToString(log.Texts());
  EXPECT_EQ(r.observations, 1);
  EXPECT_EQ(log.Texts(),
            std::vector<std::string>{"Converted data written to \"" + (dir_ / "out.pqd").string() + "\""});

  ReadBack f(dir_ / "out.pqd");
  ASSERT_TRUE(f.opened);
  ASSERT_TRUE(f.container && f.dataSource && f.settings);
  std::string text;
  EXPECT_TRUE(pqdif::GetTextOf(*f.container, pqdif::tagTitle, text));
  EXPECT_EQ(text, "Switching study");
  EXPECT_TRUE(pqdif::GetTextOf(*f.container, pqdif::tagAuthor, text));
  // These author and data source texts come from the configuration defaults; the test sets only
  // the title.
  EXPECT_EQ(text, "VESK User");
  pqdif::DataSourceInfo info;
  pqdif::GetDataSourceInfo(*f.dataSource, info);
  EXPECT_EQ(info.vendor, pqdif::ID_VENDOR_VESK);
  EXPECT_EQ(info.equipment, pqdif::ID_EQUIP_TABULON);
  EXPECT_EQ(info.name, "CSV Files");

  ASSERT_EQ(pqdif::GetChannelDefnCount(*f.dataSource), 2);
  EXPECT_EQ(f.ChannelName(0), "Va");
  EXPECT_EQ(f.ChannelName(1), "Vb");
  EXPECT_EQ(pqdif::GetSeriesDefnCount(*f.dataSource, 0), 3);
  EXPECT_EQ(pqdif::GetSeriesDefnCount(*f.dataSource, 1), 2);
  pqdif::SeriesDefn sd;
  ASSERT_TRUE(pqdif::GetSeriesDefn(*f.dataSource, 0, 0, sd));
  EXPECT_EQ(sd.valueType, pqdif::ID_SERIES_VALUE_TYPE_TIME);
  EXPECT_EQ(sd.units, 2u);
  ASSERT_TRUE(pqdif::GetSeriesDefn(*f.dataSource, 0, 2, sd));
  EXPECT_EQ(sd.valueType, pqdif::ID_SERIES_VALUE_TYPE_MAX);

  ASSERT_EQ(f.observations.size(), 1u);
  EXPECT_EQ(f.observations[0]->GetChannelInstanceCount(), 2);
  const std::vector<double> time{0, 0.001, 0.002};
  EXPECT_EQ(f.Values(0, 0, 0), time);
  EXPECT_EQ(f.Values(0, 0, 1), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(f.Values(0, 0, 2), (std::vector<double>{10, 20, 30}));
  // Vb stores no time of its own. Its series 0 points at channel 0, series 0, and the reader
  // follows that share.
  EXPECT_EQ(f.Values(0, 1, 0), time);  // shared with the first channel
  uint32_t shareChannel = 9, shareSeries = 9;
  EXPECT_TRUE(f.observations[0]->GetShare(1, 0, shareChannel, shareSeries));
  EXPECT_EQ(shareChannel, 0u);
  EXPECT_EQ(shareSeries, 0u);
  EXPECT_EQ(f.Values(0, 1, 1), (std::vector<double>{200, 400, 600}));  // scaled by 2
  double base = 0;
  EXPECT_TRUE(f.observations[0]->GetBaseQuantity(1, 1, base));
  EXPECT_EQ(base, 7.5);
  // No trigger index vector is written when no trigger line is configured.
  EXPECT_EQ(f.observations[0]->GetBody()->FindVector(pqdif::tagChannelTriggerIdx), nullptr);
}

// The input holds only Va = i and Vb = -i, with no time column. The time series is generated and
// stored with storage method 4 as three numbers, which include the count 1000 and the step 5e-05.
// The reader expands them to 1000 times starting at 0.
TEST_F(Conversion, IncrementIsStoredOnceAndShared) {
  ConverterConfig c;
  c.useIncrement = true;
  c.autoRms = false;
  c.series = {Entry("Va"), Entry("Vb")};
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + " " + std::to_string(-i) + "\n";
  std::string in = Write("inc.txt", text);
  ConverterMessageLog log;
  ASSERT_TRUE(Convert(c, {in}, (dir_ / "inc.pqd").string(), log).written);

  ReadBack f(dir_ / "inc.pqd");
  ASSERT_EQ(f.observations.size(), 1u);
  pqdif::SeriesDefn sd;
  ASSERT_TRUE(pqdif::GetSeriesDefn(*f.dataSource, 0, 0, sd));
  EXPECT_EQ(sd.storageMethod, 4u);
  EXPECT_EQ(sd.valueType, pqdif::ID_SERIES_VALUE_TYPE_TIME);
  EXPECT_EQ(f.Stored(0, 0, 0), (std::vector<double>{1, 1000, 5e-05}));
  EXPECT_TRUE(f.Stored(0, 1, 0).empty());  // shares instead
  for (int ch = 0; ch < 2; ++ch) {
    std::vector<double> t = f.Values(0, ch, 0);
    ASSERT_EQ(t.size(), 1000u);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_NEAR(t[999], 999 * 5e-05, 1e-12);
  }
  // The last row, -999, confirms that Vb still reads its column correctly after the generated
  // time.
  EXPECT_EQ(f.Values(0, 1, 1)[999], -999.0);
}

TEST_F(Conversion, RmsChannelsAndTriggerIndices) {
  // 0.1 s of 60 Hz sampled every 50 us, with a name, a date and a trigger line flagging column 2.
  ConverterConfig c;
  // Three header lines come first: the observation name, the start time, and a trigger line. The
  // trigger line "0.016 2" puts the trigger 0.016 s after the start on column 2, Vb.
  c.nameOnFirstLine = c.timeOnSecondLine = c.triggerOnThirdLine = true;
  c.series = {Entry("Time", pqdif::ID_SERIES_VALUE_TYPE_TIME),
              Entry("Va", pqdif::ID_SERIES_VALUE_TYPE_VAL, 1, 100),
              Entry("Vb", pqdif::ID_SERIES_VALUE_TYPE_VAL, 3, 30)};
  std::string text = "Breaker 52-1 closes\n2003-04-14 13:45:30.25\n0.016 2\n";
  char line[128];
  for (int j = 0; j <= 2000; ++j) {
    double t = j * 5e-05;
    // %.17g keeps enough digits that the doubles read back unchanged.
    std::snprintf(line, sizeof line, "%.17g, %.17g, %.17g\n", t, 100 * std::sin(2 * kPi * 60 * t),
                  10 * std::cos(2 * kPi * 60 * t));
    text += line;
  }
  std::string in = Write("wave.csv", text);
  ConverterMessageLog log;
  ASSERT_TRUE(Convert(c, {in}, (dir_ / "wave.pqd").string(), log).written);

  ReadBack f(dir_ / "wave.pqd");
  ASSERT_EQ(f.observations.size(), 1u);
  // autoRms is on by default here, adding one RMS channel per measured channel: Va, Vb, Va (rms),
  // Vb (rms).
  ASSERT_EQ(pqdif::GetChannelDefnCount(*f.dataSource), 4);
  EXPECT_EQ(f.ChannelName(2), "Va (rms)");
  EXPECT_EQ(f.ChannelName(3), "Vb (rms)");
  pqdif::ChannelDefn d;
  ASSERT_TRUE(pqdif::GetChannelDefn(*f.dataSource, 3, d));
  EXPECT_EQ(d.quantityType, pqdif::ID_QT_PHASOR);
  EXPECT_EQ(pqdif::GetChannelSettingCount(*f.settings), 4);

  auto& obs = *f.observations[0];
  pqdif::ObservationTimes times;
  ASSERT_TRUE(obs.GetNameAndTimes(times));
  EXPECT_EQ(times.name, "Breaker 52-1 closes");
  pqdif::TriggerInfo trig;
  ASSERT_TRUE(obs.GetTrigger(trig));
  EXPECT_EQ(trig.method, 1u);
  // Flagging column 2 marks both Vb (index 1) and its RMS channel (index 3).
  EXPECT_EQ(trig.channelIndices, (std::vector<uint32_t>{1, 3}));  // Vb and its RMS channel
  EXPECT_NEAR(trig.triggered.ToUnixSeconds() - times.start.ToUnixSeconds(), 0.016, 1e-6);

  ASSERT_EQ(obs.GetChannelInstanceCount(), 4);
  struct {
    int channel;
    double amplitude;
  } rms[] = {{2, 100}, {3, 30}};
  for (const auto& tc : rms) {
    SCOPED_TRACE(tc.channel);
    std::vector<double> t = f.Values(0, tc.channel, 0);
    // Twelve points are 2*60*0.1 + 0.5 = 12.5 truncated. Each sits at the centre of a half cycle,
    // 1/240 + k/120 s.
    ASSERT_EQ(t.size(), 12u);
    for (size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], 1.0 / 240 + double(k) / 120, 1e-12);
    for (int s = 1; s <= 3; ++s) {
      std::vector<double> v = f.Values(0, tc.channel, s);
      ASSERT_EQ(v.size(), 12u);
      // Va has amplitude 100. Vb has amplitude 10 scaled by 3, giving 30. A sine's rms is the
      // amplitude over sqrt(2), checked within 1%.
      for (double x : v) EXPECT_NEAR(x, tc.amplitude / std::sqrt(2.0), tc.amplitude * 0.01);
      double base = 0;
      EXPECT_TRUE(obs.GetBaseQuantity(tc.channel, s, base));
      // The RMS base is the entry's nominal (100 and 30) divided by sqrt(2).
      EXPECT_NEAR(base, tc.amplitude / std::sqrt(2.0), 1e-12);
    }
  }
}

// Reads the header chain by hand: the next-record offsets and the record count.
std::vector<uint32_t> NextOffsets(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint32_t> next;
  size_t at = 0;
  // The loop requires a full 64-byte header at each offset. It stops at a next offset of 0, or
  // after 100 headers if the chain loops.
  while (at + 64 <= bytes.size() && next.size() < 100) {
    uint32_t n;
    // The offset is copied in host byte order from byte 40 of each header.
    std::memcpy(&n, bytes.data() + at + 40, 4);
    next.push_back(n);
    if (n == 0) break;
    at = n;
  }
  return next;
}

// A missing file and a short line are each reported in input order, while the good inputs are
// still converted. Every case writes the same output path over the previous one. Even with no good
// input the file is written with zero observations.
TEST_F(Conversion, FailingInputsAreReportedAndTheFileStaysValid) {
  ConverterConfig c;
  c.series = {Entry("Time", pqdif::ID_SERIES_VALUE_TYPE_TIME), Entry("Va")};
  std::string good = Write("good.csv", "0 1\n1 2\n");
  std::string bad = Write("bad.csv", "0 1\n1\n");
  std::string missing = (dir_ / "missing.csv").string();
  struct Case {
    std::vector<std::string> inputs;
    int observations;
    std::vector<std::string> messages;
  } cases[] = {
      {{good, missing, bad},
       1,
       {"Could not open the file \"" + missing + "\"\nThe file could not be located.",
        "Missing values around line 2 (ignoring comments) of '" + bad + "'\n"}},
      {{bad}, 0, {"Missing values around line 2 (ignoring comments) of '" + bad + "'\n"}},
      {{good, good}, 2, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.observations);
    fs::path out = dir_ / "out.pqd";
    ConverterMessageLog log;
    ConversionResult r = Convert(c, tc.inputs, out.string(), log);
    ASSERT_TRUE(r.written);
    EXPECT_EQ(r.observations, tc.observations);
    // With inputs good, missing and bad, 3 - 1 = 2 inputs failed.
    EXPECT_EQ(r.failedInputs, int(tc.inputs.size()) - tc.observations);
    auto expected = tc.messages;
    expected.push_back("Converted data written to \"" + out.string() + "\"");
    EXPECT_EQ(log.Texts(), expected);

    std::vector<uint32_t> next = NextOffsets(out);
    // The file holds three records plus one per observation, and the chain has one next offset per
    // record.
    ASSERT_EQ(next.size(), size_t(3 + tc.observations));
    EXPECT_EQ(next.back(), 0u);  // the last record written ends the chain
    ReadBack f(out);
    EXPECT_TRUE(f.opened);
    EXPECT_EQ(f.file.GetRecordCount(), 3 + tc.observations);
    EXPECT_EQ(f.observations.size(), size_t(tc.observations));
    // Nothing is left behind but the output and the inputs.
    int entries = 0;
    // Only files ending in .pqd are counted, so a second one would be a leftover partial output.
    for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().extension() == ".pqd" ? 1 : 0;
    EXPECT_EQ(entries, 1);
  }
}

// Validation refuses the default configuration before anything is opened for writing. The existing
// file keeps its content, and only one message, captioned "Missing Data", is logged.
TEST_F(Conversion, RefusedConfigurationsLeaveAnExistingOutputAlone) {
  std::string in = Write("a.csv", "0 1\n");
  std::string out = Write("keep.pqd", "precious");
  ConverterConfig c;  // one VAL entry, no TIME entry
  ConverterMessageLog log;
  EXPECT_FALSE(Convert(c, {in}, out, log).written);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].caption, "Missing Data");
  std::ifstream kept(out);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "precious");
}

// RunConversion first checks for an input list and an output name, and logs one message for each
// refusal. The name "Result" is written as result.pqd, as OutputFileName gives.
TEST_F(Conversion, ConvertCommandChecksAndNamesTheOutput) {
  ConverterConfig c;
  c.series = {Entry("Time", pqdif::ID_SERIES_VALUE_TYPE_TIME), Entry("Va")};
  std::string in = Write("a.csv", "0 1\n1 2\n");
  struct Case {
    std::vector<std::string> inputs;
    std::string output;
    std::string message;
    bool written;
  } cases[] = {
      {{}, (dir_ / "x").string(), "Please use the Add button to specify some input files.", false},
      {{in}, "", "Please enter an output file name.", false},
      {{in},
       (dir_ / "Result").string(),
       "Converted data written to \"" + (dir_ / "result.pqd").string() + "\"",
       true},
  };
  for (const auto& tc : cases) {
    ConverterMessageLog log;
    EXPECT_EQ(RunConversion(c, tc.inputs, tc.output, log).written, tc.written);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{tc.message});
  }
  EXPECT_TRUE(fs::exists(dir_ / "result.pqd"));
}

// ValidateConversion returns every failing rule's text, each ending in a newline, in a fixed
// order. It returns an empty string when the configuration is valid.
TEST(ConversionRules, ValidationTexts) {
  auto base = [] {
    ConverterConfig c;
    c.series = {Entry("Time", pqdif::ID_SERIES_VALUE_TYPE_TIME), Entry("Va")};
    return c;
  };
  struct Case {
    const char* what;
    ConverterConfig config;
    std::string expected;
  };
  std::vector<Case> cases;
  cases.push_back({"valid", base(), ""});
  {
    ConverterConfig c = base();
    c.series.clear();
    cases.push_back({"no series", c, "Please define at least one series (use the Series tab).\n"});
  }
  {
    ConverterConfig c = base();
    c.author = c.title = c.comments = c.dsName = "";
    cases.push_back(
        {"empty notes", c,
         "Please enter an Author on the Notes tab.\nPlease enter a Title on the Notes tab.\n"
         "Please enter Comments on the Notes tab.\nPlease enter a Name on the DataSource tab.\n"});
  }
  {
    ConverterConfig c = base();
    c.quantityType = pqdif::ID_QT_HISTOGRAM;
    cases.push_back({"unsupported type", c, "This quantity type (General tab) is not supported yet.\n"});
  }
  {
    ConverterConfig c = base();
    // This swaps the only TIME entry for VAL, leaving no TIME series.
    c.series[0].valueType = pqdif::ID_SERIES_VALUE_TYPE_VAL;
    cases.push_back(
        {"no TIME", c, "This quantity type (General tab) requires one series with Value Type TIME.\n"});
  }
  {
    // This makes three TIME entries in all, counting the original.
    ConverterConfig c = base();
    c.series.push_back(Entry("T2", pqdif::ID_SERIES_VALUE_TYPE_TIME));
    c.series.push_back(Entry("T3", pqdif::ID_SERIES_VALUE_TYPE_TIME));
    cases.push_back({"two TIME", c,
                     "This quantity type (General tab) must have only one series with Value Type TIME.\n"});
  }
  {
    // The XY type needs no TIME entry and accepts several VAL entries.
    ConverterConfig c;
    c.quantityType = pqdif::ID_QT_XY;
    c.series = {Entry("X"), Entry("Y"), Entry("Z")};
    cases.push_back({"XY takes several VAL", c, ""});
  }
  {
    ConverterConfig c;
    c.quantityType = pqdif::ID_QT_RESPONSE;
    c.series = {Entry("F"), Entry("Z")};
    cases.push_back(
        {"response needs frequency", c,
         "This quantity type (General tab) requires one series with Value Type VAL(FREQUENCY).\n"});
    // Marking the second entry as FREQUENCY satisfies the response rule.
    c.series[1].characteristics = pqdif::ID_QC_FREQUENCY;
    cases.push_back({"response", c, ""});
  }
  {
    ConverterConfig c;
    c.quantityType = pqdif::ID_QT_CPF;
    c.useIncrement = true;
    c.series = {Entry("P")};
    cases.push_back(
        {"increment with CPF", c, "Auto increment does not apply to this quantity type (General tab).\n"});
  }
  for (auto& tc : cases) {
    // A fresh layout per case, because validation fills it in.
    ConversionLayout layout;
    EXPECT_EQ(ValidateConversion(tc.config, layout), tc.expected) << tc.what;
  }

  // Layout of a valid configuration with the independent entry in the middle.
  ConverterConfig c;
  c.series = {Entry("Va"), Entry("Time", pqdif::ID_SERIES_VALUE_TYPE_TIME), Entry("Vb"), Entry("Va")};
  ConversionLayout l;
  ASSERT_EQ(ValidateConversion(c, l), "");
  EXPECT_EQ(l.independentEntry, 1);
  EXPECT_EQ(l.channels, 2);
  EXPECT_EQ(l.rmsChannels, 2);
  EXPECT_EQ(l.seriesPerChannel, (std::vector<int>{3, 2}));
  std::vector<std::pair<int, int>> indices;
  for (const auto& e : c.series) indices.push_back({e.channelIndex, e.seriesIndex});
  EXPECT_EQ(indices, (std::vector<std::pair<int, int>>{{0, 1}, {-1, -1}, {1, 1}, {0, 2}}));
}

TEST(ConversionRules, OutputNamesAndRmsPoints) {
  struct {
    const char* in;
    const char* out;
  } names[] = {{"Result", "result.pqd"},
               {"data.PQD", "data.pqd"},
               {"x.pq", "x.pq.pqd"},
               {".pqd", ".pqd"},
               {"/Data/Run 1/Out", "/Data/Run 1/out.pqd"}};
  // Only the file part is lowercased, and .pqd is added unless the name already ends in it in any
  // case.
  for (const auto& n : names) EXPECT_EQ(OutputFileName(n.in), n.out) << n.in;

  // Windows of half a cycle on a square wave of +-2 give 2; a partial last window still closes.
  std::vector<double> x, v;
  // 40 samples 1 ms apart alternating between -2 and +2, so each 10 ms half-cycle window at 50 Hz
  // has rms 2.
  for (int j = 0; j < 40; ++j) {
    x.push_back(j * 0.001);
    v.push_back(j % 2 ? 2.0 : -2.0);
  }
  EXPECT_EQ(RmsPointCount(50, x.back(), x.size()), 4u);  // 2 * 50 * 0.039 + 0.5
  std::vector<double> points = HalfCycleRms(v, x, 0, 50, 6);
  EXPECT_EQ(points, (std::vector<double>{2, 2, 2, 2, 2, 2}));  // the last two copy the last made
  // Empty input still yields the requested number of points, all 0.
  EXPECT_EQ(HalfCycleRms({}, {}, 0.001, 50, 3), (std::vector<double>{0, 0, 0}));
  // A huge time span is capped at the 10 samples, and a NaN end time gives no points.
  EXPECT_EQ(RmsPointCount(60, 1e300, 10), 10u);  // bounded by the samples
  EXPECT_EQ(RmsPointCount(60, std::nan(""), 10), 0u);
}

}  // namespace
}  // namespace vesk
