// The PQDIF reader on small files written by our own writer: the header read's messages and
// warnings, the catalogue, the load dialog model and the curves it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PqdifFixture.h"
#include "ReaderTestUtil.h"
#include "vesk32/readers/PQDIFDataFile.h"
#include "vesk32/readers/PQDIFDialogModel.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {
namespace {

using namespace pqdif;
using test::ChannelSpec;
using test::InstanceSpec;
using test::ObservationSpec;
using test::SeriesSpec;
using Records = std::vector<std::pair<Guid, CPQDIF_E_Collection>>;

// The time axis and instantaneous volts series shared by the wave channels of these tests.
const SeriesSpec kTime{ID_SERIES_VALUE_TYPE_TIME, ID_QU_SECONDS};
const SeriesSpec kVolts{ID_SERIES_VALUE_TYPE_VAL, ID_QU_VOLTS, ID_QC_INSTANTANEOUS};

// Time series first, then volts; the default nominal of -1 leaves the nominal unwritten.
ChannelSpec Wave(const std::string& name, std::uint32_t phase = ID_PHASE_AN, double nominal = -1.0) {
  SeriesSpec v = kVolts;
  v.nominal = nominal;
  return {name, phase, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kTime, v}};
}

// One sine period of n samples at 1 ms spacing: with n = 8, y[2] is amplitude times sin(pi/2), the
// full amplitude, and x[7] is 0.007.
InstanceSpec WaveInstance(std::uint32_t defn, double amplitude, std::size_t n = 8) {
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) y[i] = amplitude * std::sin(2 * M_PI * double(i) / double(n));
  return {defn, {test::Ramp(n, 0.0, 1e-3), y}, std::nullopt, {}};
}

// Stores the bytes at a fixed path in an in-memory file set and opens it through the workspace;
// reader is null when the open yields nothing or something other than a PQDIF reader, and status
// receives the open's code.
struct Opened {
  test::MemoryWorld world;
  PQDIFDataFile* reader = nullptr;
  int status = 0;

  explicit Opened(const std::vector<std::uint8_t>& bytes) {
    world.files.Put("/m/rec.pqd", bytes);
    reader = dynamic_cast<PQDIFDataFile*>(world.ws.OpenPath("/m/rec.pqd", &status));
  }
  std::vector<std::string> Texts() const { return world.messenger.Texts(); }
};

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// Counts the messages that contain part, not how many times it occurs within them.
int CountOf(const std::vector<std::string>& texts, const std::string& part) {
  int n = 0;
  for (const std::string& t : texts) n += t.find(part) != std::string::npos;
  return n;
}

// Each case's file must be refused, ending with a "PQDIF Error" message whose text equals the
// expected one exactly.
TEST(PqdifImport, HeaderReadFailuresSayWhy) {
  ObservationSpec obs;
  obs.instances = {WaveInstance(0, 1.0)};
  const auto ds = [] { return test::DataSourceBody({Wave("Va")}); };
  // Records follow the container: "no usable series" has a channel with only a time series, and
  // "unknown record kind" uses a quantity type GUID as its record tag.
  struct Case {
    const char* what;
    Records records;
    const char* message;
  } cases[] = {
      {"container only", {}, "Not enough records in this file"},
      {"observation before the data source",
       {{tagRecObservation, test::ObservationBody(obs)}, {tagRecDataSource, ds()}},
       "The first record (after container) must be a data source"},
      {"no observation",
       {{tagRecDataSource, ds()}, {tagRecMonitorSettings, test::SettingsBody()}},
       "No observation records"},
      {"no usable series",
       {{tagRecDataSource,
         test::DataSourceBody({{"T", ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kTime}}})},
        {tagRecObservation, test::ObservationBody(obs)}},
       "No usable series definitions"},
      {"unknown record kind",
       {{tagRecDataSource, ds()}, {ID_QT_WAVEFORM, test::ObservationBody(obs)}},
       "Unrecognized record type"},
  };
  for (const Case& c : cases) {
    Opened f(test::PqdifFile(c.records));
    EXPECT_EQ(f.reader, nullptr) << c.what;
    ASSERT_FALSE(f.world.messenger.messages.empty()) << c.what;
    EXPECT_EQ(f.world.messenger.messages.back().caption, "PQDIF Error") << c.what;
    EXPECT_EQ(f.world.messenger.messages.back().text, c.message) << c.what;
  }
}

// With one observation, the dialog selects it and all its series at once, so it can accept without
// a user choice.
TEST(PqdifImport, OneObservationLoadsAndDialogConfirmsItself) {
  ObservationSpec obs;
  obs.name = "fault";
  obs.instances = {WaveInstance(0, 100.0), WaveInstance(1, 50.0)};
  Opened f(test::PqdifFile({{tagRecDataSource, test::DataSourceBody({Wave("Va"), Wave("Vb", ID_PHASE_BN)})},
                            {tagRecObservation, test::ObservationBody(obs)}}));
  ASSERT_NE(f.reader, nullptr) << f.Texts().size();
  PqdifDialogModel m = f.reader->BuildPqdifDialog();
  EXPECT_TRUE(m.confirmsItself);
  ASSERT_EQ(m.observationRows.size(), 1u);
  EXPECT_TRUE(m.observationRows[0].selected);
  EXPECT_EQ(m.ChosenSeries().size(), 2u);
  EXPECT_TRUE(m.OkEnabled());
  ASSERT_TRUE(m.Accept());

  // LoadChosen returns the number of curves added, here one per channel instance.
  EXPECT_EQ(f.reader->LoadChosen(f.world.ws, m.Selection()), 2);
  auto curves = test::Curves(f.world.ws);
  ASSERT_EQ(curves.size(), 2u);
  const PlotableStackObject& va = *curves[0];
  EXPECT_EQ(va.typeLabel.str(), "WAVE");
  EXPECT_EQ(va.name1.str(), "VOLTAGE");
  EXPECT_EQ(va.name2.str(), "fault");
  EXPECT_EQ(va.name3.str(), "Va AN");
  EXPECT_EQ(va.name4.str(), "2024-03-01 14:00:00");
  // The source name equals the base name of the file opened at /m/rec.pqd.
  EXPECT_EQ(va.source.str(), "rec");
  EXPECT_EQ(va.units[1].quantityId, 2122);
  EXPECT_EQ(va.units[0].quantityId, 2130);
  ASSERT_EQ(va.pointCount, 8u);
  EXPECT_FLOAT_EQ(va.y->samples[2], 100.0f);  // sin(pi/2)
  // x[7] is 7 steps of 1e-3 s.
  EXPECT_FLOAT_EQ(va.x->samples[7], 0.007f);
  EXPECT_EQ(va.hasSourceInfo, 1u);
  EXPECT_EQ(va.sourceInfo.phaseId, ID_PHASE_AN);
  EXPECT_EQ(va.sourceInfo.valueTypeId[1], ID_SERIES_VALUE_TYPE_VAL.b);
  // The start time's day count equals that of the observation start as written by the fixture.
  EXPECT_EQ(va.sourceInfo.startTime.days, test::Stamp(1709301600).days);
  EXPECT_EQ(curves[1]->name3.str(), "Vb BN");
  // Vb's amplitude is 50, and the largest of its eight samples, at index 2, equals it.
  EXPECT_FLOAT_EQ(curves[1]->y->max, 50.0f);
}

// The data source has two time-only channels, Va, a channel lacking a time series and one lacking
// a VAL series; a second container record sits between it and the observation, which refers only
// to Va.
TEST(PqdifImport, WarningsShowOnceAndLeaveTheRestLoadable) {
  ObservationSpec obs;
  obs.instances = {WaveInstance(2, 1.0)};
  ChannelSpec timeOnly{"T", ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kTime}};
  ChannelSpec noX{"NX", ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kVolts, kVolts}};
  ChannelSpec noY{
      "NY", ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kTime, {ID_SERIES_VALUE_TYPE_MAX, ID_QU_VOLTS}}};
  Records recs{{tagRecDataSource, test::DataSourceBody({timeOnly, timeOnly, Wave("Va"), noX, noY})},
               {tagContainer, test::SettingsBody()},
               {tagRecObservation, test::ObservationBody(obs)}};
  Opened f(test::PqdifFile(recs));
  ASSERT_NE(f.reader, nullptr);
  const auto texts = f.Texts();
  // Two channels have too few series, yet the warning appears once.
  EXPECT_EQ(CountOf(texts, "less than two series definitions"), 1);
  EXPECT_EQ(CountOf(texts, "Another container record was found"), 1);
  EXPECT_EQ(
      CountOf(
          texts,
          "requires a value type TIME for the independent series definition. This was not found for 'NX'"),
      1);
  EXPECT_EQ(CountOf(texts, "Channel 'NY' of quantity type WAVEFORM is missing a value type VAL"), 1);
  // The command line prints each message as one line.
  for (const std::string& t : texts) EXPECT_EQ(t.find('\n'), std::string::npos) << t;
  // Only Va yields a descriptor, and it keeps its definition index of 2.
  ASSERT_EQ(f.reader->descriptors().size(), 1u);
  EXPECT_EQ(f.reader->descriptors()[0].channel, 2);
}

// Four response channels place their frequency series differently: by characteristic at index 1,
// by value type first, a two-series transfer channel, and one with no frequency characteristic at
// all.
TEST(PqdifImport, ResponseChannelsChooseTheirFrequencySeries) {
  const SeriesSpec freqVal{ID_SERIES_VALUE_TYPE_VAL, ID_QU_HERTZ, ID_QC_FREQUENCY};
  const SeriesSpec mag{ID_SERIES_VALUE_TYPE_VAL, ID_QU_VOLTS, ID_QC_SPECTRA};
  const SeriesSpec angle{ID_SERIES_VALUE_TYPE_PHASEANGLE, ID_QU_DEGREES, ID_QC_SPECTRA};
  const SeriesSpec transfer{ID_SERIES_VALUE_TYPE_VAL, ID_QU_OHMS, ID_QC_TRANSFERFUNC};
  const SeriesSpec freqType{ID_SERIES_VALUE_TYPE_FREQUENCY, ID_QU_HERTZ};
  std::vector<ChannelSpec> chans = {
      {"with characteristic", ID_PHASE_AN, ID_QT_RESPONSE, ID_QM_VOLTAGE, {mag, freqVal, angle}},
      {"frequency type", ID_PHASE_AN, ID_QT_RESPONSE, ID_QM_VOLTAGE, {freqType, mag, angle}},
      {"transfer", ID_PHASE_AN, ID_QT_RESPONSE, ID_QM_VOLTAGE, {freqVal, transfer}},
      {"plain",
       ID_PHASE_AN,
       ID_QT_RESPONSE,
       ID_QM_VOLTAGE,
       {{ID_SERIES_VALUE_TYPE_VAL, ID_QU_HERTZ}, mag, angle}},
  };
  const std::vector<double> f = {60, 120, 180}, m = {10, 2, 1}, a = {90, -45, 180};
  ObservationSpec obs;
  obs.instances = {
      {0, {m, f, a}, {}, {}}, {1, {f, m, a}, {}, {}}, {2, {f, m}, {}, {}}, {3, {f, m, a}, {}, {}}};
  Opened fl(test::PqdifFile(
      {{tagRecDataSource, test::DataSourceBody(chans)}, {tagRecObservation, test::ObservationBody(obs)}}));
  ASSERT_NE(fl.reader, nullptr);
  // Exactly one channel lacks a frequency series and draws this warning: 'plain', named in the
  // message checked next.
  EXPECT_EQ(CountOf(fl.Texts(), "ID_QT_RESPONSE requires ID_QC_FREQUENCY"), 1);
  EXPECT_TRUE(Contains(fl.Texts(), "This was not found for 'plain'"));
  const auto& d = fl.reader->descriptors();
  ASSERT_EQ(d.size(), 4u);
  // For the first channel the frequency at index 1 becomes x, the magnitude at 0 becomes y and the
  // angle at 2 becomes z.
  EXPECT_EQ(d[0].series[0], 1);
  EXPECT_EQ(d[0].series[1], 0);
  EXPECT_EQ(d[0].series[2], 2);
  EXPECT_EQ(d[1].series[0], 0);
  // Only two series, and the second is not an angle, so this descriptor becomes a scan with two
  // axes.
  EXPECT_EQ(d[2].typeCode, kTypeScan);
  EXPECT_EQ(d[2].axisCount, 2);
  EXPECT_EQ(d[3].series[0], 0);  // the first VAL series taken as the frequency

  // Series 0 to 2 of observation 0, mode 0, source name "s".
  PqdifSelection sel{{0, 1, 2}, {0}, 0, "s"};
  EXPECT_EQ(fl.reader->LoadChosen(fl.world.ws, sel), 3);
  auto c = test::Curves(fl.world.ws);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0]->typeLabel.str(), "SPEC");
  // x comes from the frequency series, whose third value is 180.
  EXPECT_FLOAT_EQ(c[0]->x->samples[2], 180.0f);
  EXPECT_FLOAT_EQ(c[0]->y->samples[0], 10.0f);
  // The written angle of -45 degrees comes back in radians as -pi/4.
  EXPECT_NEAR(c[0]->z->samples[1], -M_PI / 4, 1e-6);
  EXPECT_EQ(c[2]->typeLabel.str(), "SCAN");
  ASSERT_TRUE(c[2]->z);
  EXPECT_EQ(c[2]->z->samples[1], 0.0f);  // no phase series: zeros
}

// A value log with MIN, MAX and AVG series gives three trend descriptors, each named by quantity
// and value type.
TEST(PqdifImport, ValueLogGivesOneDescriptorPerValueType) {
  ChannelSpec log{"Va RMS",
                  ID_PHASE_AN,
                  ID_QT_VALUELOG,
                  ID_QM_VOLTAGE,
                  {kTime,
                   {ID_SERIES_VALUE_TYPE_MIN, ID_QU_VOLTS, ID_QC_RMS},
                   {ID_SERIES_VALUE_TYPE_MAX, ID_QU_VOLTS, ID_QC_RMS},
                   {ID_SERIES_VALUE_TYPE_AVG, ID_QU_VOLTS, ID_QC_RMS}}};
  ObservationSpec obs;
  obs.name = "log";
  obs.method = ID_TRIGGER_METH_PERIODIC;
  // Times 0 to 240 s a minute apart; MIN starts at 1, MAX at 3 and AVG at 2, each rising by 1.
  obs.instances = {
      {0, {test::Ramp(5, 0, 60), test::Ramp(5, 1, 1), test::Ramp(5, 3, 1), test::Ramp(5, 2, 1)}, {}, {}}};
  Opened f(test::PqdifFile(
      {{tagRecDataSource, test::DataSourceBody({log})}, {tagRecObservation, test::ObservationBody(obs)}}));
  ASSERT_NE(f.reader, nullptr);
  ASSERT_EQ(f.reader->descriptors().size(), 3u);
  const char* names[] = {"VOLTAGE (MIN)", "VOLTAGE (MAX)", "VOLTAGE (AVG)"};
  for (std::size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(f.reader->descriptors()[d].typeCode, kTypeTrend);
    EXPECT_EQ(f.reader->NamesOf(d, 0, "s").name1, names[d]);
    EXPECT_EQ(f.reader->NamesOf(d, 0, "s").typeLabel, "TRND");
  }
  EXPECT_EQ(f.reader->observations()[0].kind, kPqdifKindTrend);
  // The three value-log series become trend curves of the log's values.
  ASSERT_EQ(f.reader->LoadChosen(f.world.ws, {{0, 1, 2}, {0}, 0, "s"}), 3);
  CurveStack& stack = f.world.ws.stack();
  ASSERT_EQ(stack.size(), 3u);
  for (std::size_t d = 0; d < 3; ++d) {
    auto* c = dynamic_cast<PlotableStackObject*>(stack.at(d));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->typeLabel.str(), "TRND");
    EXPECT_EQ(c->name1.str(), names[d]);
    ASSERT_EQ(c->pointCount, 5u);
    const float firsts[] = {1, 3, 2};
    EXPECT_FLOAT_EQ(c->y->samples[0], firsts[d]);
    EXPECT_FLOAT_EQ(c->y->samples[4], firsts[d] + 4);
    // Four minutes of log: absolute times, one minute apart.
    ASSERT_EQ(c->xPrecise.size(), 5u);
    // Five samples a minute apart span 4 x 60 = 240 s.
    EXPECT_DOUBLE_EQ(c->xPrecise[4] - c->xPrecise[0], 240.0);
  }
}

// Both observations hold an instance with a definition index past the two channels, one whose y is
// shorter than x, and one with no x values; the trigger list names channels past the end too.
TEST(PqdifImport, BadIndicesAndCountsGiveNoCurve) {
  ObservationSpec obs;
  InstanceSpec stray{99, {test::Ramp(4, 0, 1), test::Ramp(4, 0, 1)}, {}, {}};
  InstanceSpec shortY{0, {test::Ramp(4, 0, 1), test::Ramp(3, 0, 1)}, {}, {}};
  InstanceSpec noX{1, {{}, test::Ramp(4, 0, 1)}, {}, {}};
  obs.instances = {stray, shortY, noX};
  obs.method = ID_TRIGGER_METH_CHANNEL;
  obs.triggerChannels = {7, 4000000000u};
  ObservationSpec obs2 = obs;
  obs2.name = "again";
  Opened f(test::PqdifFile({{tagRecDataSource, test::DataSourceBody({Wave("Va"), Wave("Vb")})},
                            {tagRecObservation, test::ObservationBody(obs)},
                            {tagRecObservation, test::ObservationBody(obs2)}}));
  ASSERT_NE(f.reader, nullptr);
  // Series 5 and 99 and observation 7 do not exist; nothing in the file can make a curve, so the
  // load returns 0.
  EXPECT_EQ(f.reader->LoadChosen(f.world.ws, {{0, 1, 5, 99}, {0, 1, 7}, 0, "s"}), 0);
  const auto texts = f.Texts();
  // Each observation holds the same faulty instances, yet each message is counted once.
  EXPECT_EQ(CountOf(texts, "Mismatch in the number of points in the series"), 1);
  EXPECT_EQ(CountOf(texts, "Empty series"), 1);
  EXPECT_TRUE(f.world.ws.stack().Snapshot().empty());
}

// Three observations: a channel-triggered sag, a periodic log and a swell copied from the sag,
// started 300 s later with its instances swapped.
TEST(PqdifImport, SeveralObservationsFiltersAndTriggers) {
  ObservationSpec sag, log, swell;
  sag.name = "sag";
  sag.method = ID_TRIGGER_METH_CHANNEL;
  sag.triggerAfter = 0.05;
  sag.triggerChannels = {0};
  sag.instances = {WaveInstance(0, 1), WaveInstance(1, 2)};
  log.name = "periodic";
  log.method = ID_TRIGGER_METH_PERIODIC;
  log.instances = {WaveInstance(0, 3)};
  swell = sag;
  swell.name = "swell";
  swell.start += 300;
  // Instances out of definition order: the trigger index names the first instance (Vb).
  swell.instances = {WaveInstance(1, 4), WaveInstance(0, 5)};
  Opened f(test::PqdifFile({{tagRecDataSource, test::DataSourceBody({Wave("Va"), Wave("Vb", ID_PHASE_BN)})},
                            {tagRecMonitorSettings, test::SettingsBody()},
                            {tagRecObservation, test::ObservationBody(sag)},
                            {tagRecObservation, test::ObservationBody(log)},
                            {tagRecObservation, test::ObservationBody(swell)}}));
  ASSERT_NE(f.reader, nullptr);
  ASSERT_EQ(f.reader->observations().size(), 3u);
  // The first observation follows the monitor settings record, and settingsIndex 0 refers to it.
  EXPECT_EQ(f.reader->observations()[0].settingsIndex, 0);

  PqdifDialogModel m = f.reader->BuildPqdifDialog();
  // With three observations none is selected at start, so OK and the series-none control stay off.
  EXPECT_FALSE(m.confirmsItself);
  EXPECT_FALSE(m.OkEnabled());
  EXPECT_FALSE(m.SeriesNoneEnabled());
  ASSERT_EQ(m.observationRows.size(), 3u);
  // The first flag alone leaves the periodic log, whose entry is its index 1 among the
  // observations.
  m.SetFilters(true, false, false);
  ASSERT_EQ(m.observationRows.size(), 1u);
  EXPECT_EQ(m.observationRows[0].entry, 1u);
  EXPECT_EQ(m.observationRows[0].text, "periodic\t2024-03-01 14:00:00");
  m.SetFilters(false, true, false);
  ASSERT_EQ(m.observationRows.size(), 2u);
  // Row 1 of the two rows left is the swell, observation entry 2.
  m.SelectObservation(1, true);  // swell
  m.CheckAllSeries(true);
  EXPECT_TRUE(m.OkEnabled());
  EXPECT_EQ(m.ChosenObservations(), std::vector<std::size_t>{2});
  m.normalization = 0;
  ASSERT_TRUE(m.Accept());
  EXPECT_EQ(f.reader->LoadChosen(f.world.ws, m.Selection()), 2);
  auto c = test::Curves(f.world.ws);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]->name2.str(), "swell");
  EXPECT_EQ(c[0]->name4.str(), "2024-03-01 14:05:00");
  EXPECT_EQ(c[0]->name3.str(), "Va AN");
  EXPECT_FLOAT_EQ(c[0]->y->max, 5.0f);  // the instance of Va, though it comes second
  // Va is not the first instance of the swell, so it has no trigger; Vb is first, which trigger
  // index 0 names, and it carries the 0.05 s triggerAfter as its offset.
  EXPECT_EQ(c[0]->hasTrigger, 0u);
  EXPECT_EQ(c[1]->hasTrigger, 1u);
  EXPECT_NEAR(c[1]->triggerOffset, 0.05, 1e-9);
  EXPECT_EQ(f.reader->lastLoadObservationCount(), 1u);
}

// Both voltage channels share every tree level down to their nominal value, so they meet in one
// leaf; the same file then checks a blank source name and the three normalization modes.
TEST(PqdifImport, DialogTreeNameCheckAndNormalization) {
  ObservationSpec obs;
  InstanceSpec a = WaveInstance(0, 240), b = WaveInstance(1, 240), c = WaveInstance(2, 10);
  // Only Va's volts series has an instance base, of 200; the Va2 instance has none.
  a.bases = {0, 200};
  obs.instances = {a, b, c};
  // A current channel in amps with a nominal of 5, so it takes its own branch next to VOLTAGE.
  ChannelSpec cur = Wave("Ia", ID_PHASE_AN, 5);
  cur.measured = ID_QM_CURRENT;
  cur.series[1].units = ID_QU_AMPS;
  Opened f(test::PqdifFile({{tagRecDataSource, test::DataSourceBody({Wave("Va", ID_PHASE_AN, 120),
                                                                     Wave("Va2", ID_PHASE_AN, 120), cur})},
                            {tagRecObservation, test::ObservationBody(obs)}}));
  ASSERT_NE(f.reader, nullptr);
  PqdifDialogModel m = f.reader->BuildPqdifDialog();
  // Both voltage channels share every level: one leaf with two descriptors.
  const auto& t = m.tree();
  EXPECT_EQ(t[0].text, "Series");
  ASSERT_EQ(t[0].children.size(), 1u);  // "INSTANTANEOUS WAVEFORM"
  EXPECT_EQ(t[std::size_t(t[0].children[0])].text, "INSTANTANEOUS WAVEFORM");
  const PqdifTreeNode& kind = t[std::size_t(t[0].children[0])];
  ASSERT_EQ(kind.children.size(), 2u);  // VOLTAGE, CURRENT
  EXPECT_EQ(t[std::size_t(kind.children[0])].text, "VOLTAGE");
  int leaf = kind.children[0];
  // Following the first child four times from VOLTAGE reaches the leaf named by the nominal value,
  // 120.
  for (int depth = 0; depth < 4; ++depth) leaf = t[std::size_t(leaf)].children.at(0);
  EXPECT_EQ(t[std::size_t(leaf)].text, "120");
  EXPECT_EQ(t[std::size_t(leaf)].descriptors, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(t[std::size_t(t[std::size_t(leaf)].parent)].text, "Voltage,Volts,V");
  m.CheckAllSeries(false);
  // Checking the VOLTAGE node checks every descriptor beneath it, 0 and 1.
  m.CheckNode(kind.children[0], true);
  EXPECT_EQ(m.ChosenSeries(), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(f.reader->descriptors()[2].entryText,
            "2\t1\tIa\tAN\tWAVEFORM\tCURRENT\tVAL\tAMPS\tINSTANTANEOUS\t5");

  // A source name of spaces alone counts as blank and stops Accept.
  m.sourceName = "  ";
  EXPECT_FALSE(m.Accept());
  ASSERT_FALSE(f.world.messenger.messages.empty());
  EXPECT_EQ(f.world.messenger.messages.back().caption, "Missing Data");
  EXPECT_EQ(f.world.messenger.messages.back().text, "Please enter a non-blank data source name for VESK");

  struct Case {
    int normalization;
    std::size_t series;
    bool enabled;
    double base;
  } cases[] = {{0, 0, false, 120}, {1, 0, true, 120}, {2, 0, true, 200}, {2, 1, true, 120}, {1, 2, true, 5}};
  for (const Case& k : cases) {
    Workspace ws;
    ASSERT_EQ(f.reader->LoadChosen(ws, {{k.series}, {0}, k.normalization, "n"}), 1);
    const auto* curve = dynamic_cast<const PlotableStackObject*>(ws.stack().Snapshot().at(0));
    EXPECT_EQ(curve->bases[1].enabled != 0, k.enabled) << k.normalization << " " << k.series;
    EXPECT_DOUBLE_EQ(curve->bases[1].baseValue, k.base) << k.normalization << " " << k.series;
    EXPECT_EQ(curve->bases[1].labelId, 2301);
    EXPECT_EQ(curve->source.str(), "n");
  }
}

// One observation holds spectra instances grouped by harmonic number and one holds time-stamp x
// values; the first splits into one entry per harmonic group.
TEST(PqdifImport, HarmonicEntriesAndTimeStampAxes) {
  SeriesSpec spectra = kVolts;
  spectra.characteristic = ID_QC_SPECTRA;
  SeriesSpec igroup = kVolts;
  igroup.characteristic = ID_QC_SPECTRA_IGROUP;
  ChannelSpec h{"H", ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kTime, spectra}};
  ChannelSpec ig{"IG", ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kTime, igroup}};
  ChannelSpec stamped{"TS",
                      ID_PHASE_AN,
                      ID_QT_WAVEFORM,
                      ID_QM_VOLTAGE,
                      {{ID_SERIES_VALUE_TYPE_TIME, ID_QU_TIMESTAMP}, kVolts}};
  ObservationSpec obs;
  obs.name = "harm";
  // The group IDs become harmonic numbers: 3 and 5 on the SPECTRA channel, and 7 on the IGROUP
  // channel, shown as "(7,8)".
  InstanceSpec h3{0, {test::Ramp(3, 0, 1), {3, 3, 3}}, 3.0, {}};
  InstanceSpec h5{0, {test::Ramp(3, 0, 1), {5, 5, 5}}, 5.0, {}};
  InstanceSpec i7{1, {test::Ramp(3, 0, 1), {7, 7, 7}}, 7.0, {}};
  obs.instances = {h3, h5, i7};
  ObservationSpec ts;
  ts.name = "stamped";
  const double day0 = test::Stamp(ts.start).AsDays();
  // The x values are in days: 30/86400 of a day past day0 is 30 s after the start.
  ts.instances = {{2, {{day0, day0 + 30.0 / 86400, day0 + 90.0 / 86400}, {1, 2, 3}}, {}, {}}};
  Opened f(test::PqdifFile({{tagRecDataSource, test::DataSourceBody({h, ig, stamped})},
                            {tagRecObservation, test::ObservationBody(obs)},
                            {tagRecObservation, test::ObservationBody(ts)}}));
  ASSERT_NE(f.reader, nullptr);
  const auto& o = f.reader->observations();
  // The harmonic observation gives three entries, 3, 5 and 7, and the stamped observation a
  // fourth.
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(o[0].kind, kPqdifKindHarmonic);
  EXPECT_EQ(o[0].numberText, "(3)");
  EXPECT_EQ(o[1].numberText, "(5)");
  EXPECT_EQ(o[2].numberText, "(7,8)");
  EXPECT_EQ(o[3].kind, kPqdifKindEvent);
  // Only the event is chosen by default; harmonic entries are not.
  EXPECT_EQ(f.reader->DefaultObservations(), std::vector<std::size_t>{3});
  PqdifDialogModel m = f.reader->BuildPqdifDialog();
  EXPECT_TRUE(m.confirmsItself);  // only the event is listed at start
  m.SetFilters(false, false, true);
  EXPECT_EQ(m.observationRows.size(), 3u);

  // Channels H and TS from entries 1, harmonic 5, and 3, the stamped event, give two curves.
  EXPECT_EQ(f.reader->LoadChosen(f.world.ws, {{0, 2}, {1, 3}, 0, "s"}), 2);
  auto c = test::Curves(f.world.ws);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]->name1.str(), "VOLTAGE (5)");
  EXPECT_FLOAT_EQ(c[0]->y->samples[0], 5.0f);  // the instance of harmonic 5
  EXPECT_EQ(c[1]->name2.str(), "stamped");
  EXPECT_NEAR(c[1]->x->samples[1], 30.0, 1e-3);  // time stamps become seconds after the start
  EXPECT_NEAR(c[1]->x->samples[2], 90.0, 1e-3);
}

}  // namespace
}  // namespace vesk
