// Tab text and CSV of curves: header, rows against the first curve, empty cells, cut curves,
// dates of time-stamped trends, and the bytes on disk.
#include <gtest/gtest.h>

#include "ExportTestUtil.h"
#include "common/DecimalCommaLocale.h"
#include "vesk32/export/TextExport.h"

namespace vesk {
namespace {

using test::MakeCurve;
using test::MakeWave;
using test::Pointers;

TEST(TextExport, CsvAndTabRowsFollowTheFirstCurve) {
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  v.push_back(MakeWave("A", "", kQtyVoltage, {0, 0.5, 1}, {1.5, -2, 0.1}));
  v.push_back(MakeWave("B", "", kQtyVoltage, {0, 0.5}, {7, 8}));                // shorter: empty cells
  v.push_back(MakeWave("C", "", kQtyVoltage, {0, 0.5, 1, 1.5}, {1, 2, 3, 4}));  // longer: cut
  struct Case {
    char sep;
    const char* expected;
  } cases[] = {
      {',', "X,\"case1>A\",\"case1>B\",\"case1>C\"\r\n0,1.5,7,1\r\n0.5,-2,8,2\r\n1,0.100000001,,3\r\n"},
      {'\t', "X\tcase1>A\tcase1>B\tcase1>C\r\n0\t1.5\t7\t1\r\n0.5\t-2\t8\t2\r\n1\t0.100000001\t\t3\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CurveTextBytes(Pointers(v), c.sep, ExportOptions{}), c.expected) << c.sep;
}

TEST(TextExport, TimeStampedTrendWritesUtcDatesOrPlainX) {
  auto t = MakeCurve(kTypeTrend, {0, 60.25}, {230, 231});
  // 2021-03-04 05:06:07.6 UTC rounds up to :08.
  t->xPrecise = {1614834367.6, 1614834427.85};
  t->SetNames("", "log", "V", "", "", "", "TRND");
  std::vector<const PlotableStackObject*> one{t.get()};
  ExportOptions on, off;
  off.dateExport = false;
  EXPECT_EQ(CurveTextBytes(one, ',', on),
            "X,\"log>V\"\r\n\"03/04/21 05:06:08\",230\r\n\"03/04/21 05:07:08\",231\r\n");
  EXPECT_EQ(CurveTextBytes(one, '\t', on),
            "X\tlog>V\r\n03/04/21 05:06:08\t230\r\n03/04/21 05:07:08\t231\r\n");
  EXPECT_EQ(CurveTextBytes(one, '\t', off), "X\tlog>V\r\n0\t230\r\n60.25\t231\r\n");
}

TEST(TextExport, QuotesInNamesAreDoubled) {
  auto c = MakeWave("say \"hi\"", "", kQtyVoltage, {0.25}, {-1.5});
  std::vector<const PlotableStackObject*> one{c.get()};
  EXPECT_EQ(CurveTextBytes(one, ',', ExportOptions{}), "X,\"case1>say \"\"hi\"\"\"\r\n0.25,-1.5\r\n");
}

TEST(TextExport, NumbersIgnoreADecimalCommaLocale) {
  auto a = MakeWave("A", "", kQtyVoltage, {0.25, 0.5, 1e-7}, {-1.5, 60.5, 1234567.25});
  auto b = MakeWave("B", "", kQtyVoltage, {0.25, 0.5}, {0.125, -0.0});
  std::vector<const PlotableStackObject*> two{a.get(), b.get()};
  const std::string csv = CurveTextBytes(two, ',', ExportOptions{});
  const std::string tab = CurveTextBytes(two, '\t', ExportOptions{});
  VESK_USE_DECIMAL_COMMA_LOCALE();
  EXPECT_EQ(CurveTextBytes(two, ',', ExportOptions{}), csv);
  EXPECT_EQ(CurveTextBytes(two, '\t', ExportOptions{}), tab);
  EXPECT_EQ(tab,
            "X\tcase1>A\tcase1>B\r\n0.25\t-1.5\t0.125\r\n0.5\t60.5\t-0\r\n1.00000001e-07\t1234567.25\t\r\n");
}

TEST(TextExport, WritesTheFileAndReportsAFolderThatCannotTakeIt) {
  test::ScratchDir dir;
  auto c = MakeWave("A", "", kQtyVoltage, {0, 1}, {2, 3});
  std::vector<const PlotableStackObject*> one{c.get()};
  ASSERT_TRUE(WriteCurveText(dir / "a.txt", one, '\t', ExportOptions{}));
  EXPECT_EQ(test::ReadFile(dir / "a.txt"), CurveTextBytes(one, '\t', ExportOptions{}));
  ExportResult r = WriteCurveText(dir / "missing/a.txt", one, '\t', ExportOptions{});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.cannotOpen);
  EXPECT_NE(r.error.find("missing"), std::string::npos) << r.error;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.txt"});
}

TEST(TextExport, NoCurvesGivesTheHeaderAlone) {
  EXPECT_EQ(CurveTextBytes({}, ',', ExportOptions{}), "X\r\n");
}

}  // namespace
}  // namespace vesk
