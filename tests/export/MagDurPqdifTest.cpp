// Magnitude-duration events through PQDIF: written by our exporter (magnitudes as series 0,
// durations as series 1) and read back by the viewer's import as the same events; and `vesk
// plot` of such a file, the events over the tolerance curves --magdur chooses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ExportTestUtil.h"
#include "common/RunCli.h"
#include "vesk32/export/PqdifExport.h"
#include "vesk32/stack/stats/MagDurStackObject.h"

namespace vesk {
namespace {

std::unique_ptr<MagDurStackObject> Events(const char* name1, const std::vector<float>& durations,
                                          const std::vector<float>& magnitudes) {
  auto e = std::make_unique<MagDurStackObject>(std::uint32_t(durations.size()));
  e->x->samples = durations;
  e->y->samples = magnitudes;
  e->RecomputeMinMax();
  e->ApplyUnitScales();
  e->SetNames("", "survey", name1, "", "", "", "MGDR");
  return e;
}

// Sags and swells of a survey: durations over seven decades, not in order.
std::vector<std::unique_ptr<PlotableStackObject>> Survey() {
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  v.push_back(Events("Va", {0.0125f, 0.004f, 0.35f, 2.5f, 30.0f, 0.0005f},
                     {62.5f, 12.0f, 78.25f, 86.0f, 91.5f, 45.0f}));
  v.push_back(Events("Vb", {0.02f, 8.0f, 0.0001f}, {118.0f, 111.5f, 240.0f}));
  return v;
}

std::string Quote(const std::string& p) {
  return "\"" + p + "\"";
}

// The texts an SVG draws: the contents of its text elements.
std::vector<std::string> SvgTexts(const std::string& svg) {
  std::vector<std::string> out;
  for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const std::size_t open = svg.find('>', at), close = svg.find("</text>", at);
    if (open == std::string::npos || close == std::string::npos || close < open) break;
    out.push_back(svg.substr(open + 1, close - open - 1));
  }
  return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST(MagDurPqdif, EventsLoadBackAsTheSameDurationsAndMagnitudes) {
  test::ScratchDir dir;
  const auto v = Survey();
  ExportOptions o;
  o.now = 1700000000;
  ASSERT_TRUE(WritePqdif(dir / "events.pqd", test::Pointers(v), o));

  test::ReadBack back;
  ASSERT_TRUE(back.Load(dir / "events.pqd"))
      << (back.messenger.messages.empty() ? "" : back.messenger.messages[0].text);
  ASSERT_EQ(back.curves.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const PlotableStackObject& in = *v[i];
    const PlotableStackObject& out = *back.curves[i];
    SCOPED_TRACE(in.name1.str());
    EXPECT_EQ(out.typeCode, kTypeMagDur);
    EXPECT_NE(dynamic_cast<const MagDurStackObject*>(&out), nullptr);
    EXPECT_EQ(out.typeLabel.str(), "MGDR");
    EXPECT_EQ(out.axisCount, 2u);
    ASSERT_EQ(out.pointCount, in.pointCount);
    EXPECT_EQ(out.x->samples, in.x->samples);  // durations on X, though written second
    EXPECT_EQ(out.y->samples, in.y->samples);
    EXPECT_EQ(out.units[1].quantityId, 2144);
    EXPECT_EQ(out.summary, nullptr);
  }

  // Loaded events export and load again unchanged.
  ASSERT_TRUE(WritePqdif(dir / "again.pqd", back.curves, o));
  test::ReadBack again;
  ASSERT_TRUE(again.Load(dir / "again.pqd"));
  ASSERT_EQ(again.curves.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(again.curves[i]->x->samples, v[i]->x->samples);
    EXPECT_EQ(again.curves[i]->y->samples, v[i]->y->samples);
  }
}

TEST(MagDurPqdif, PlotDrawsTheEventsOverTheChosenToleranceCurves) {
  test::ScratchDir dir;
  const auto v = Survey();
  ExportOptions o;
  o.now = 1700000000;
  ASSERT_TRUE(WritePqdif(dir / "events.pqd", test::Pointers(v), o));

  struct Case {
    std::string option;
    std::vector<std::string> shown, absent;
  } cases[] = {
      {"", {"CBEMA Lower", "CBEMA Upper"}, {"ITIC Lower"}},  // the default preference
      {"--magdur 1", {"ITIC Lower", "ITIC Upper"}, {"CBEMA Lower"}},
      {"--magdur 5", {"PLC Controller"}, {"ITIC Lower", "CBEMA Upper"}},
      {"--magdur none", {}, {"CBEMA Lower", "ITIC Lower", "PLC Controller", "SEMI"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string out = dir / ("plot" + std::to_string(k++) + ".svg");
    const auto r = test::RunCli(
        "plot " + Quote(dir / "events.pqd") + " --log-x " + c.option + " -o " + Quote(out), true);
    if (r.out.find("no chart component") != std::string::npos) GTEST_SKIP() << "built without the chart";
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> texts = SvgTexts(test::ReadFile(out));
    std::string all;
    for (const std::string& t : texts) all += "[" + t + "]";
    // The legend names each tolerance curve after the events' own entries.
    EXPECT_TRUE(Has(texts, "Va AN")) << all;
    EXPECT_TRUE(Has(texts, "Vb BN")) << all;
    for (const std::string& name : c.shown) EXPECT_TRUE(Has(texts, name)) << name << " " << all;
    for (const std::string& name : c.absent) EXPECT_FALSE(Has(texts, name)) << name << " " << all;
  }

  // A PNG too; a choice outside the list is refused before anything is drawn.
  const auto png = test::RunCli(
      "plot " + Quote(dir / "events.pqd") + " --magdur 2 --log-x -o " + Quote(dir / "semi.png"), true);
  EXPECT_EQ(png.exitCode, 0) << png.out;
  EXPECT_GT(test::ReadFile(dir / "semi.png").size(), 1000u);
  const auto bad =
      test::RunCli("plot " + Quote(dir / "events.pqd") + " --magdur 6 -o " + Quote(dir / "x.png"), true);
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.out.find("--magdur needs 0, 1, 2, 3, 4, 5 or none"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace vesk
