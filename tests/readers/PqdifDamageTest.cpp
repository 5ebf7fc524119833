// The PQDIF reader on files it cannot read whole: a file cut short says what was lost, a record
// that would inflate past the limit is refused with the limit named (and read once the limit is
// raised), and a series stored by increment that expands past its values is refused at load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PqdifFixture.h"
#include "ReaderTestUtil.h"
#include "pqdif/PersistController.h"
#include "vesk32/readers/PQDIFDataFile.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {
namespace {

using namespace pqdif;
using test::ChannelSpec;
using test::InstanceSpec;
using test::ObservationSpec;
using test::SeriesSpec;
using Records = std::vector<std::pair<Guid, CPQDIF_E_Collection>>;

const SeriesSpec kTime{ID_SERIES_VALUE_TYPE_TIME, ID_QU_SECONDS};
const SeriesSpec kVolts{ID_SERIES_VALUE_TYPE_VAL, ID_QU_VOLTS, ID_QC_INSTANTANEOUS};

ChannelSpec Wave(const std::string& name) {
  return {name, ID_PHASE_AN, ID_QT_WAVEFORM, ID_QM_VOLTAGE, {kTime, kVolts}};
}

struct ScopedMaxRecordBytes {
  explicit ScopedMaxRecordBytes(std::uint64_t bytes) { SetDefaultMaxRecordBytes(bytes); }
  ~ScopedMaxRecordBytes() { SetDefaultMaxRecordBytes(0); }
};

struct Opened {
  test::MemoryWorld world;
  PQDIFDataFile* reader = nullptr;
  int status = 0;

  explicit Opened(const std::vector<std::uint8_t>& bytes) {
    world.files.Put("/m/rec.pqd", bytes);
    reader = dynamic_cast<PQDIFDataFile*>(world.ws.OpenPath("/m/rec.pqd", &status));
  }
  int LoadAll() {
    if (!reader) return 0;
    PqdifSelection sel;
    for (std::size_t d = 0; d < reader->descriptors().size(); ++d) sel.series.push_back(d);
    sel.observations = reader->DefaultObservations();
    sel.sourceName = "s";
    return reader->LoadChosen(world.ws, sel);
  }
  int CountHaving(const std::string& part) const {
    int n = 0;
    for (const auto& m : world.messenger.messages) n += m.text.find(part) != std::string::npos;
    return n;
  }
};

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST(PqdifDamage, FileCutShortSaysHowManySeriesWereRead) {
  // Six channels of noisy waves (they do not compress away), cut inside the observation's body.
  std::vector<ChannelSpec> channels;
  ObservationSpec obs;
  for (int c = 0; c < 6; ++c) {
    channels.push_back(Wave("V" + std::to_string(c + 1)));
    std::vector<double> y(3000);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::sin(double(i) * 0.37 + c) * 1000.0 + double(i % 7);
    obs.instances.push_back({std::uint32_t(c), {test::Ramp(y.size(), 0.0, 1e-4), y}, std::nullopt, {}});
  }
  const auto whole = test::PqdifFile(
      {{tagRecDataSource, test::DataSourceBody(channels)}, {tagRecObservation, test::ObservationBody(obs)}});
  {
    Opened f(whole);
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(f.LoadAll(), 6);
    EXPECT_TRUE(f.world.messenger.messages.empty());
  }
  const std::size_t ds = Get32(whole, 40), ob = Get32(whole, ds + 40);
  const std::size_t stored = Get32(whole, ob + 36);
  ASSERT_EQ(ob + 64 + stored, whole.size());

  bool someButNotAll = false;
  for (int percent : {25, 40, 55, 70, 85}) {
    SCOPED_TRACE(percent);
    auto cut = whole;
    cut.resize(ob + 64 + stored * std::size_t(percent) / 100);
    Opened f(cut);
    if (!f.reader) continue;  // too little left for a catalogue: refused, not read in part
    // The header read already says that a body was cut.
    EXPECT_GE(f.CountHaving("record 2: body cut short: the file ends"), 1);
    const int added = f.LoadAll();
    EXPECT_LT(added, 6);
    someButNotAll |= added > 0;
    // The load says how much of the observation came through and why.
    EXPECT_EQ(
        f.CountHaving(std::to_string(added) + " of 6 series read from observation 'obs': record 2: body "
                                              "cut short"),
        1);
    for (const auto& m : f.world.messenger.messages) {
      EXPECT_EQ(m.icon, MessageIcon::Exclamation) << m.text;
      EXPECT_EQ(m.text.find('\n'), std::string::npos) << m.text;
    }
  }
  EXPECT_TRUE(someButNotAll);
}

TEST(PqdifDamage, RecordPastTheInflateLimitIsRefusedAndReadOnceRaised) {
  // 2 x 256 Ki zeros: 4 MiB of values in a few kilobytes.
  const std::vector<double> zeros(std::size_t(1) << 18, 0.0);
  ObservationSpec obs;
  obs.instances = {{0, {zeros, zeros}, std::nullopt, {}}};
  const auto bytes = test::PqdifFile({{tagRecDataSource, test::DataSourceBody({Wave("Va")})},
                                      {tagRecObservation, test::ObservationBody(obs)}});
  ASSERT_LT(bytes.size(), 64u * 1024);
  {
    ScopedMaxRecordBytes limit(std::uint64_t(1) << 20);
    Opened f(bytes);
    EXPECT_EQ(f.reader, nullptr);
    EXPECT_EQ(f.status, 3);
    ASSERT_FALSE(f.world.messenger.messages.empty());
    const std::string& why = f.world.messenger.messages.back().text;
    EXPECT_NE(why.find("record 2: refused: the compressed body inflates to more than 1 MiB"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("--max-record-mb"), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
  {
    ScopedMaxRecordBytes limit(std::uint64_t(8) << 20);
    Opened f(bytes);
    ASSERT_NE(f.reader, nullptr);
    ASSERT_EQ(f.LoadAll(), 1);
    EXPECT_EQ(test::Curves(f.world.ws)[0]->pointCount, zeros.size());
    EXPECT_TRUE(f.world.messenger.messages.empty());
  }
}

TEST(PqdifDamage, IncrementTimeAxisPastItsValuesIsRefusedAtLoad) {
  auto file = [](double runLength) {
    CPQDIF_E_Collection ds = test::DataSourceBody({Wave("Va")});
    // The time series of the channel is stored by increment.
    auto* sd = ds.FindCollection(tagChannelDefns)
                   ->FindCollection(tagOneChannelDefn)
                   ->FindCollection(tagSeriesDefns)
                   ->FindCollection(tagOneSeriesDefn);
    const std::uint32_t increment = ID_SERIES_METHOD_INCREMENT;
    sd->FindScalar(tagStorageMethodID)->Set(ID_PHYS_TYPE_UNS_INTEGER4, &increment);
    ObservationSpec obs;
    obs.instances = {{0, {{1, runLength, 1e-3}, test::Ramp(8, 1.0, 1.0)}, std::nullopt, {}}};
    return test::PqdifFile({{tagRecDataSource, ds}, {tagRecObservation, test::ObservationBody(obs)}});
  };
  {
    Opened f(file(8));
    ASSERT_NE(f.reader, nullptr);
    ASSERT_EQ(f.LoadAll(), 1);
    auto* c = test::Curves(f.world.ws)[0];
    ASSERT_EQ(c->pointCount, 8u);
    EXPECT_NEAR(c->x->samples[7], 0.007f, 1e-6);
  }
  {
    Opened f(file(1e8));
    ASSERT_NE(f.reader, nullptr);
    EXPECT_EQ(f.LoadAll(), 0);
    EXPECT_EQ(f.CountHaving("1 series not loaded: series 0 of channel instance 0 is stored by increment and "
                            "expands to 100000000 values, more than the 8 stored beside it; refused"),
              1);
  }
}

}  // namespace
}  // namespace vesk
