// The channels of a loaded COMTRADE record share one array of times. On the real records: the
// exports read the same as from curves that each own their times, a time shift or an edit of one
// curve's X leaves its siblings as they were, and discarding a sibling leaves the others whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "../readers/ReaderTestUtil.h"
#include "common/TestPaths.h"
#include "vesk32/export/ComtradeExport.h"
#include "vesk32/export/TextExport.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> RealComtradeRecords() {
  std::vector<fs::path> out;
  const fs::path dir = test::SharedTestData() / "comtrade";
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".cfg" || ext == ".cff") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<float> Values(const CurveArray& a) {
  return std::as_const(a).samples.Vector();
}

struct Exports {
  std::string text, cfg, dat;
  friend bool operator==(const Exports&, const Exports&) = default;
};

Exports ExportsOf(const std::vector<PlotableStackObject*>& curves) {
  std::vector<const PlotableStackObject*> list(curves.begin(), curves.end());
  ExportOptions options;
  options.now = 1700000000;  // the header's export time: the same for every export here
  Exports e;
  e.text = CurveTextBytes(list, ',', options);
  const ComtradeTexts c = ComtradeBytes(list, options);
  e.cfg = c.cfg + c.error;
  e.dat = c.dat;
  return e;
}

TEST(SharedTimes, RealComtradeRecords) {
  const std::vector<fs::path> records = RealComtradeRecords();
  if (records.empty()) GTEST_SKIP() << "no COMTRADE records in " << test::SharedTestData();
  int withSiblings = 0;
  for (const fs::path& path : records) {
    SCOPED_TRACE(path.filename().string());
    test::DiskWorld w;
    int status = -1;
    ASSERT_TRUE(w.ws.OpenPath(path.string(), &status));
    ASSERT_GT(w.ws.LoadCurrent(), 0);
    std::vector<PlotableStackObject*> curves = test::Curves(w.ws);
    if (curves.size() < 2) continue;

    // The siblings of the first curve: those reading its very array of times.
    std::vector<PlotableStackObject*> siblings;
    for (PlotableStackObject* c : curves)
      if (std::as_const(c->x->samples).SharesWith(std::as_const(curves[0]->x->samples)))
        siblings.push_back(c);
    if (siblings.size() < 3) continue;  // two channels, or skewed ones
    ++withSiblings;

    // Exports with the shared times equal those of curves owning a copy each.
    const Exports shared = ExportsOf(curves);
    ASSERT_FALSE(shared.text.empty());
    {
      std::vector<std::vector<float>> saved;
      for (PlotableStackObject* c : curves) saved.push_back(Values(*c->x));
      for (std::size_t i = 0; i < curves.size(); ++i) curves[i]->x->samples = saved[i];  // one copy each
      EXPECT_FALSE(std::as_const(curves[1]->x->samples).SharesWith(std::as_const(curves[0]->x->samples)));
      EXPECT_EQ(ExportsOf(curves), shared);
    }

    // Reload to share again, then change one curve's X in every way a user can.
    test::DiskWorld w2;
    ASSERT_TRUE(w2.ws.OpenPath(path.string(), &status));
    ASSERT_GT(w2.ws.LoadCurrent(), 0);
    curves = test::Curves(w2.ws);
    siblings.clear();
    for (PlotableStackObject* c : curves)
      if (std::as_const(c->x->samples).SharesWith(std::as_const(curves[0]->x->samples)))
        siblings.push_back(c);
    ASSERT_GE(siblings.size(), 3u);
    const std::vector<float> times = Values(*siblings[0]->x);
    const std::vector<float> y2 = Values(*siblings[2]->y);

    // A time shift makes a new curve with its own times; the source and its siblings keep theirs.
    const auto shifted = siblings[0]->TimeShift(0.25);
    ASSERT_TRUE(shifted);
    const auto* s = dynamic_cast<const PlotableStackObject*>(shifted.get());
    ASSERT_TRUE(s);
    ASSERT_EQ(s->x->size(), times.size());
    EXPECT_EQ(std::as_const(s->x->samples)[times.size() - 1], float(times.back() + 0.25));
    EXPECT_EQ(Values(*siblings[0]->x), times);

    // An edit in place: the edited curve copies first.
    siblings[0]->x->samples[0] = times[0] - 1.0f;
    EXPECT_EQ(std::as_const(siblings[0]->x->samples)[0], times[0] - 1.0f);
    EXPECT_EQ(Values(*siblings[1]->x), times);
    EXPECT_EQ(Values(*siblings[2]->x), times);
    EXPECT_TRUE(std::as_const(siblings[2]->x->samples).SharesWith(std::as_const(siblings[1]->x->samples)));

    // Discarding a sibling leaves the others whole, and their export as before.
    const Exports before = ExportsOf({siblings[2]});
    ASSERT_TRUE(w2.ws.stack().RemoveCurve(siblings[1]));
    EXPECT_EQ(Values(*siblings[2]->x), times);
    EXPECT_EQ(Values(*siblings[2]->y), y2);
    EXPECT_EQ(ExportsOf({siblings[2]}), before);
  }
  // Every real record has unskewed channels: their times must have been shared.
  EXPECT_GT(withSiblings, 0) << "no record's channels share their times";
}

}  // namespace
}  // namespace vesk
