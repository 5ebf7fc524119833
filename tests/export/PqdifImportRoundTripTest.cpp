// Curves exported as PQDIF and loaded by the viewer's PQDIF import: names, units, values
// exactly, triggers; and curves that came from PQDIF export under their own channel names.
#include <gtest/gtest.h>

#include <cmath>

#include "ExportTestUtil.h"
#include "vesk32/export/PqdifExport.h"

namespace vesk {
namespace {

using test::MakeCurve;
using test::MakeWave;
using test::Pointers;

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
    EXPECT_EQ(out.name2.str(), "fault");
    EXPECT_EQ(out.name3.str(), want[i].name3);
    EXPECT_EQ(out.units[1].quantityId, want[i].quantity);
    ASSERT_EQ(out.pointCount, in.pointCount);
    EXPECT_EQ(out.x->samples, in.x->samples);
    EXPECT_EQ(out.y->samples, in.y->samples);
    EXPECT_EQ(bool(out.hasTrigger), bool(in.hasTrigger));
  }
  EXPECT_NEAR(back.curves[1]->triggerOffset, 0.0125, 1e-9);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(back.curves[2]->z->samples[k], v[2]->z->samples[k], 1e-6);

  // Exported again, the imported curves keep their channel names, phases and start.
  ASSERT_TRUE(WritePqdif(dir / "again.pqd", back.curves, o));
  test::ReadBack again;
  ASSERT_TRUE(again.Load(dir / "again.pqd"));
  ASSERT_EQ(again.curves.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(again.curves[i]->name3.str(), want[i].name3);
    EXPECT_EQ(again.curves[i]->name4.str(), back.curves[i]->name4.str());
    EXPECT_EQ(again.curves[i]->y->samples, v[i]->y->samples);
  }
  EXPECT_NEAR(again.curves[1]->triggerOffset, 0.0125, 1e-9);
}

}  // namespace
}  // namespace vesk
