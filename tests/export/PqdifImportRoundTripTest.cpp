// Curves exported as PQDIF and loaded by the viewer's PQDIF import: names, units, values
// exactly, triggers; curves that came from PQDIF export under their own channel names; curves
// of different lengths and grids each on their own X; one observation per source record.
#include <gtest/gtest.h>

#include <cmath>

#include "ExportTestUtil.h"
#include "vesk32/export/PqdifExport.h"

namespace vesk {
namespace {

using test::MakeCurve;
using test::MakeWave;
using test::Pointers;

// 64 samples at 1/3840 s apart span 64/3840 = 1/60 s, one 60 Hz cycle, for two waveforms and a
// three-line spectrum.
TEST(PqdifImportRoundTrip, ExportedCurvesLoadBackExactly) {
  test::ScratchDir dir;
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  std::vector<double> t, va, ib;
  for (int k = 0; k < 64; ++k) {
    t.push_back(k / 3840.0);
    va.push_back(170e3 * std::sin(2 * M_PI * 60 * t.back()));
    ib.push_back(1.25 * std::cos(2 * M_PI * 60 * t.back()));
  }
  v.push_back(MakeWave("Va", "", kQtyVoltage, t, va, "fault"));
  v.push_back(MakeWave("Ib", "", kQtyCurrent, t, ib, "fault"));
  v[1]->hasTrigger = 1;
  // A trigger on the second curve only; it must come back at 0.0125 s on that curve.
  v[1]->triggerOffset = 0.0125;
  auto spec = MakeCurve(kTypeSpectrum, {60, 180, 300}, {100, 12.5, 3}, {0.5, -1.0, 2.0});
  spec->units[0].quantityId = kQtyFrequency;
  spec->units[1].quantityId = kQtyVoltage;
  spec->units[2].quantityId = kQtyPhase;
  spec->SetNames("", "fault", "Vc", "", "", "", "SPEC");
  v.push_back(std::move(spec));
  ExportOptions o;
  o.now = 1700000000;
  ASSERT_TRUE(WritePqdif(dir / "out.pqd", Pointers(v), o));

  test::ReadBack back;
  // On failure, the first message from the import is shown.
  ASSERT_TRUE(back.Load(dir / "out.pqd"))
      << (back.messenger.messages.empty() ? "" : back.messenger.messages[0].text);
  ASSERT_EQ(back.curves.size(), 3u);
  struct Want {
    std::uint32_t type;
    const char* name1;
    const char* name3;
    std::uint16_t quantity;
  } want[] = {{kTypeWave, "VOLTAGE", "Va AN", kQtyVoltage},
              {kTypeWave, "CURRENT", "Ib BN", kQtyCurrent},
              {kTypeSpectrum, "VOLTAGE", "Vc CN", kQtyVoltage}};
  for (std::size_t i = 0; i < 3; ++i) {
    const PlotableStackObject& in = *v[i];
    const PlotableStackObject& out = *back.curves[i];
    SCOPED_TRACE(want[i].name3);
    EXPECT_EQ(out.typeCode, want[i].type);
    EXPECT_EQ(out.name1.str(), want[i].name1);
    // Every curve shares the observation name "fault", including the spectrum, which got it from
    // SetNames.
    EXPECT_EQ(out.name2.str(), "fault");
    EXPECT_EQ(out.name3.str(), want[i].name3);
    EXPECT_EQ(out.units[1].quantityId, want[i].quantity);
    ASSERT_EQ(out.pointCount, in.pointCount);
    // X and Y must match the source samples exactly, not within a tolerance.
    EXPECT_EQ(out.x->samples, in.x->samples);
    EXPECT_EQ(out.y->samples, in.y->samples);
    EXPECT_EQ(bool(out.hasTrigger), bool(in.hasTrigger));
  }
  EXPECT_NEAR(back.curves[1]->triggerOffset, 0.0125, 1e-9);
  // The spectrum's phases pass through degrees and back, so they are compared within 1e-6.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(back.curves[2]->z->samples[k], v[2]->z->samples[k], 1e-6);

  // Exported again, the imported curves keep their channel names, phases and start.
  ASSERT_TRUE(WritePqdif(dir / "again.pqd", back.curves, o));
  test::ReadBack again;
  ASSERT_TRUE(again.Load(dir / "again.pqd"));
  ASSERT_EQ(again.curves.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.curves[i]->name3.str(), want[i].name3);
    // name4 is carried unchanged through a second export and import.
    EXPECT_EQ(again.curves[i]->name4.str(), back.curves[i]->name4.str());
    // The Y values still match the original curves exactly after two exports.
    EXPECT_EQ(again.curves[i]->y->samples, v[i]->y->samples);
  }
  EXPECT_NEAR(again.curves[1]->triggerOffset, 0.0125, 1e-9);
}

// 256 waveform samples 1/3840 s apart beside 10 trend points 1/60 s apart, so the two curves have
// different grids.
TEST(PqdifImportRoundTrip, ATrendBesideAWaveformKeepsEveryValueOnItsOwnX) {
  test::ScratchDir dir;
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  std::vector<double> tw, vw, tt, vt;
  for (int k = 0; k < 256; ++k) {
    tw.push_back(k / 3840.0);
    vw.push_back(325 * std::sin(2 * M_PI * 60 * tw.back()));
  }
  for (int k = 0; k < 10; ++k) {
    tt.push_back(k / 60.0);
    vt.push_back(229.5 + 0.25 * k);
  }
  v.push_back(MakeWave("Va", "", kQtyVoltage, tw, vw));
  v.push_back(MakeCurve(kTypeTrend, tt, vt));
  v.back()->units[1].quantityId = kQtyVoltage;
  // The trend is given its own file and observation names.
  v.back()->SetNames("/data/case1.pl4", "case1", "Vrms", "", "", "", "TRND");
  ExportOptions o;
  o.now = 1700000000;
  ASSERT_TRUE(WritePqdif(dir / "out.pqd", Pointers(v), o));

  test::ReadBack back;
  ASSERT_TRUE(back.Load(dir / "out.pqd"));
  ASSERT_EQ(back.curves.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The point counts match, so the short trend is not padded to the waveform's length.
    ASSERT_EQ(back.curves[i]->pointCount, v[i]->pointCount);
    EXPECT_EQ(back.curves[i]->x->samples, v[i]->x->samples);
    EXPECT_EQ(back.curves[i]->y->samples, v[i]->y->samples);
  }
}

// Rows of 32 samples at 1/1920 s and at 1/3840 s make the two groups of waves two grids, under
// repeated channel names.
TEST(PqdifImportRoundTrip, EachSourceRecordIsAnObservationWithItsOwnNameAndStart) {
  test::ScratchDir dir;
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  std::vector<double> ta, tb;
  for (int k = 0; k < 32; ++k) {
    ta.push_back(k / 1920.0);
    tb.push_back(k / 3840.0);
  }
  // The same channel names in two records, then a time-stamped log from another start.
  for (const char* name : {"Va", "Vb", "Vc"})
    v.push_back(MakeWave(name, "", kQtyVoltage, ta, std::vector<double>(ta.size(), 1.0), "caseA"));
  for (const char* name : {"Va", "Vb", "Vc"})
    v.push_back(MakeWave(name, "", kQtyVoltage, tb, std::vector<double>(tb.size(), 2.0), "caseB"));
  // Only caseB's Vb is triggered.
  v[4]->hasTrigger = 1;
  v[4]->triggerOffset = 0.0025;
  auto log = MakeCurve(kTypeTrend, {0, 600, 1200}, {230, 231, 229});
  // The log's precise times start at 1.6e9, so its observation starts there rather than at o.now.
  log->xPrecise = {1.6e9, 1.6e9 + 600, 1.6e9 + 1200};
  log->units[1].quantityId = kQtyVoltage;
  log->SetNames("/data/log.csv", "log", "Vrms", "", "", "", "TRND");
  v.push_back(std::move(log));
  ExportOptions o;
  o.now = 1700000000;
  // The expected starts are converted to PQDIF days and seconds the same way the export does.
  const PqdifTimestamp now{PqdifTimeOf(1700000000).days, PqdifTimeOf(1700000000).seconds};
  const PqdifTimestamp logStart{PqdifTimeOf(1.6e9).days, PqdifTimeOf(1.6e9).seconds};
  struct Want {
    const char* observation;
    const char* channel;
    PqdifTimestamp start;
    bool trigger;
  } want[] = {{"caseA", "Va AN", now, false},       {"caseA", "Vb BN", now, false},
              {"caseA", "Vc CN", now, false},       {"caseB", "Va AN", now, false},
              {"caseB", "Vb BN", now, true},        {"caseB", "Vc CN", now, false},
              {"log", "Vrms NONE", logStart, false}};

  // Exported, and the loaded curves exported again: the records stay apart both times.
  std::vector<const PlotableStackObject*> exported = Pointers(v);
  // The array outlives the loop, so round 0's ReadBack, whose curves exported points at, still
  // exists in round 1.
  test::ReadBack rounds[2];
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::string path = dir / ("out" + std::to_string(round) + ".pqd");
    ASSERT_TRUE(WritePqdif(path, exported, o));
    test::ReadBack& back = rounds[round];
    ASSERT_TRUE(back.Load(path));
    ASSERT_EQ(back.curves.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
      const PlotableStackObject& c = *back.curves[i];
      SCOPED_TRACE(c.name2.str() + " " + c.name3.str());
      EXPECT_EQ(c.name2.str(), want[i].observation);
      EXPECT_EQ(c.name3.str(), want[i].channel);
      // Days must match exactly; seconds within 1e-6.
      EXPECT_EQ(c.sourceInfo.startTime.days, want[i].start.days);
      EXPECT_NEAR(c.sourceInfo.startTime.seconds, want[i].start.seconds, 1e-6);
      EXPECT_EQ(bool(c.hasTrigger), want[i].trigger);
      ASSERT_EQ(c.pointCount, v[i]->pointCount);
      EXPECT_EQ(c.y->samples, v[i]->y->samples);
      // X is compared only for the six waveforms.
      if (i < 6) {
        EXPECT_EQ(c.x->samples, v[i]->x->samples);
      }
    }
    EXPECT_NEAR(back.curves[4]->triggerOffset, 0.0025, 1e-9);
    // Round 1 exports what round 0 loaded, so the records must stay apart on the second pass too.
    exported = back.curves;
  }
}

}  // namespace
}  // namespace vesk
