// Tab text and CSV of curves: header, rows against each grid's longest curve, an X column per
// grid, empty cells, dates of time-stamped trends, progress with Cancel, and the bytes on disk.
#include <gtest/gtest.h>

#include <cmath>

#include "ExportTestUtil.h"
#include "common/DecimalCommaLocale.h"
#include "vesk32/export/TextExport.h"

namespace vesk {
namespace {

using test::MakeCurve;
using test::MakeWave;
using test::Pointers;

TEST(TextExport, CurvesOfOneGridShareTheLongestCurvesXColumn) {
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  v.push_back(MakeWave("A", "", kQtyVoltage, {0, 0.5, 1}, {1.5, -2, 0.1}));
  v.push_back(MakeWave("B", "", kQtyVoltage, {0, 0.5}, {7, 8}));                // shorter: empty cells
  v.push_back(MakeWave("C", "", kQtyVoltage, {0, 0.5, 1, 1.5}, {1, 2, 3, 4}));  // longer: all rows
  struct Case {
    char sep;
    const char* expected;
  } cases[] = {
      {',',
       "X,\"case1>A\",\"case1>B\",\"case1>C\"\r\n0,1.5,7,1\r\n0.5,-2,8,2\r\n1,0.100000001,,3\r\n1.5,,,4\r\n"},
      {'\t',
       "X\tcase1>A\tcase1>B\tcase1>C\r\n0\t1.5\t7\t1\r\n0.5\t-2\t8\t2\r\n1\t0.100000001\t\t3\r\n1."
       "5\t\t\t4\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CurveTextBytes(Pointers(v), c.sep, ExportOptions{}), c.expected) << c.sep;
}

// With dates on, each precise time prints as a UTC date rounded to the second, quoted in CSV only.
// With dateExport off, the plain X offsets are written instead.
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

// Every cell of a CSV written by CurveTextBytes; a header cell keeps its quotes.
std::vector<std::vector<std::string>> CsvCells(const std::string& text) {
  // The header line is row 0, so data row k is at index k + 1.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : test::SplitLines(text, "\r\n")) rows.push_back(test::SplitFields(line));
  return rows;
}

// VA and VB share the waveform grid and form group X1 ahead of the trend's X2. With more than one
// grid, the X headers are numbered.
TEST(TextExport, CurvesOnDifferentGridsKeepTheirOwnXAndEveryValue) {
  // A 10-point RMS trend beside a 256-sample waveform: each is read back against its own X.
  std::vector<double> tw, vw, tt, vt;
  for (int k = 0; k < 256; ++k) {
    tw.push_back(k / 3840.0);
    vw.push_back(325 * std::sin(2 * M_PI * 60 * tw.back()));
  }
  for (int k = 0; k < 10; ++k) {
    tt.push_back(k / 60.0);
    vt.push_back(229.5 + 0.25 * k);
  }
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  v.push_back(MakeWave("VA", "", kQtyVoltage, tw, vw));
  v.push_back(MakeCurve(kTypeTrend, tt, vt));
  v.back()->SetNames("", "log", "VRMS", "", "", "", "TRND");
  v.push_back(MakeWave("VB", "", kQtyVoltage, tw, vw));  // the waveform's grid again: its group

  const auto rows = CsvCells(CurveTextBytes(Pointers(v), ',', ExportOptions{}));
  // One header row plus 256 rows for the longest grid.
  ASSERT_EQ(rows.size(), 257u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"X1", "\"case1>VA\"", "\"case1>VB\"", "X2", "\"log>VRMS\""}));
  for (std::size_t k = 0; k < 256; ++k) {
    SCOPED_TRACE(k);
    const auto& r = rows[k + 1];
    ASSERT_EQ(r.size(), 5u);
    // A cell that does not parse becomes NaN, which fails every equality below.
    auto value = [&](std::size_t column) { return float(ParseDouble(r[column]).value_or(NAN)); };
    EXPECT_EQ(value(0), float(tw[k]));
    EXPECT_EQ(value(1), float(vw[k]));
    EXPECT_EQ(value(2), float(vw[k]));
    if (k < 10) {
      EXPECT_EQ(value(3), float(tt[k]));
      EXPECT_EQ(value(4), float(vt[k]));
    } else {
      // After its 10 points, the trend's X and value cells are empty.
      EXPECT_EQ(r[3], "");
      EXPECT_EQ(r[4], "");
    }
  }
}

// Curves share a grid when one's X is a prefix of the other's. Equal length alone does not count,
// and time-stamped logs compare their absolute times, not their offsets.
TEST(TextExport, GridGroupsFollowXValuesNotLengths) {
  auto wave = [](std::vector<double> x) {
    return MakeWave("W", "", kQtyVoltage, x, std::vector<double>(x.size(), 1));
  };
  auto stamped = [](double start) {
    auto t = MakeCurve(kTypeTrend, {0, 60, 120}, {1, 2, 3});
    t->xPrecise = {start, start + 60, start + 120};
    return t;
  };
  struct Case {
    const char* what;
    std::unique_ptr<PlotableStackObject> a, b;
    bool shared;
  };
  Case cases[] = {
      {"the same grid", wave({0, 1, 2}), wave({0, 1, 2}), true},
      {"a prefix of the grid", wave({0, 1, 2}), wave({0, 1}), true},
      {"a longer curve on the grid", wave({0, 1}), wave({0, 1, 2, 3}), true},
      {"the same length, another step", wave({0, 1, 2}), wave({0, 2, 4}), false},
      {"a later start", wave({0, 1, 2}), wave({1, 2, 3}), false},
      {"logs of the same offsets from other starts", stamped(1.6e9), stamped(1.6e9 + 3600), false},
      {"logs of one start", stamped(1.6e9), stamped(1.6e9), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<const PlotableStackObject*> two{c.a.get(), c.b.get()};
    // GroupByGrid and GridPrefixOf must agree on every case.
    EXPECT_EQ(GroupByGrid(two).size(), c.shared ? 1u : 2u);
    EXPECT_EQ(GridPrefixOf(*c.a, *c.b), c.shared);
  }
}

// A quote inside a name is doubled within the quoted header cell.
TEST(TextExport, QuotesInNamesAreDoubled) {
  auto c = MakeWave("say \"hi\"", "", kQtyVoltage, {0.25}, {-1.5});
  std::vector<const PlotableStackObject*> one{c.get()};
  EXPECT_EQ(CurveTextBytes(one, ',', ExportOptions{}), "X,\"case1>say \"\"hi\"\"\"\r\n0.25,-1.5\r\n");
}

// Bytes made before the locale change are the reference. Note the -0 kept as "-0" and 1e-7 as a
// float written with nine significant digits.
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
  // A folder that does not exist is not created. The result is marked cannotOpen, its error names
  // the path, and the scratch folder still holds only a.txt.
  ExportResult r = WriteCurveText(dir / "missing/a.txt", one, '\t', ExportOptions{});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.cannotOpen);
  EXPECT_NE(r.error.find("missing"), std::string::npos) << r.error;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.txt"});
}

// With no curves, only the single X header is written.
TEST(TextExport, NoCurvesGivesTheHeaderAlone) {
  EXPECT_EQ(CurveTextBytes({}, ',', ExportOptions{}), "X\r\n");
}

}  // namespace
}  // namespace vesk
