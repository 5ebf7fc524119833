// Columns of numbers: spreadsheet selections and CSV/TSV/TXT files, read from memory, from
// files and through the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "ReaderTestUtil.h"
#include "common/Json.h"
#include "common/RunCli.h"
#include "vesk32/readers/ColumnsDataFile.h"
#include "vesk32/readers/DateTimeStamp.h"
#include "vesk32/readers/FormatProbes.h"
#include "vesk32/readers/PastedText.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using test::MemoryWorld;

// Sets TZ for the life of the object (stamps without a zone are local times).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// Pastes `text` into a fresh workspace; the curves it listed.
std::vector<PlotableStackObject*> Paste(Workspace& ws, const std::string& text) {
  std::vector<PlotableStackObject*> out;
  auto reader = ReaderForPastedText(text);
  if (!reader) return out;
  EXPECT_EQ(reader->ReaderName(), "ColumnsDataFile");
  EXPECT_FALSE(reader->GraphsByNameLetter());
  std::vector<StackObject*> listed;
  if (!reader->LoadFromText(ws, text, listed)) return out;
  for (StackObject* c : listed) out.push_back(dynamic_cast<PlotableStackObject*>(c));
  return out;
}

std::vector<float> Ys(const PlotableStackObject& c) {
  return c.y->samples;
}

// --- spreadsheet selections ----------------------------------------------------------------

TEST(Columns, SpreadsheetSelectionsWithHeaderAndDecimalCommas) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"semicolons, CR LF", "Zeit [s];U1 [V];I1 [A]\r\n0;1,5;-2,25\r\n0,5;2,5;3\r\n1;-0,125;4,75\r\n"},
      {"semicolons, LF", "Zeit [s];U1 [V];I1 [A]\n0;1,5;-2,25\n0,5;2,5;3\n1;-0,125;4,75\n"},
      {"tabs, CR LF", "Zeit [s]\tU1 [V]\tI1 [A]\r\n0\t1,5\t-2,25\r\n0,5\t2,5\t3\r\n1\t-0,125\t4,75\r\n"},
      {"tabs, LF, no last line end", "Zeit [s]\tU1 [V]\tI1 [A]\n0\t1,5\t-2,25\n0,5\t2,5\t3\n1\t-0,125\t4,75"},
      // Split at the commas these lines have more fields, but fewer of them are numbers.
      {"tabs, a decimal comma in every cell",
       "Zeit [s]\tU1 [V]\tI1 [A]\r\n0,0\t1,5\t-2,25\r\n0,5\t2,5\t3,0\r\n1,0\t-0,125\t4,75\r\n"},
      {"tabs, points", "Zeit [s]\tU1 [V]\tI1 [A]\n0\t1.5\t-2.25\n0.5\t2.5\t3\n1\t-0.125\t4.75\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWorld w;
    auto curves = Paste(w.ws, c.text);
    ASSERT_EQ(curves.size(), 2u);
    const PlotableStackObject& u = *curves[0];
    const PlotableStackObject& i = *curves[1];
    EXPECT_EQ(u.typeCode, kTypeWave);
    EXPECT_EQ(u.name1.str(), "U1");
    EXPECT_EQ(u.name2.str(), "V");
    EXPECT_EQ(u.source.str(), "CLIP");
    EXPECT_EQ(u.path.str(), "");
    EXPECT_EQ(i.name1.str(), "I1");
    EXPECT_EQ(u.units[1].quantityId, kQtyVoltage);
    EXPECT_EQ(i.units[1].quantityId, kQtyCurrent);
    EXPECT_EQ(u.x->samples, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(Ys(u), (std::vector<float>{1.5f, 2.5f, -0.125f}));
    EXPECT_EQ(Ys(i), (std::vector<float>{-2.25f, 3.0f, 4.75f}));
  }
}

// Pasting the same selection again lists the curves of the first paste.
TEST(Columns, PastingTwiceListsTheCurvesAlreadyThere) {
  MemoryWorld w;
  const std::string text = "a;b\n1;2\n3;4\n";
  auto first = Paste(w.ws, text);
  auto second = Paste(w.ws, text);
  ASSERT_EQ(first.size(), 2u);  // "a" is no name of time: X is the row number
  EXPECT_EQ(second, first);
  EXPECT_EQ(w.ws.stack().size(), 2u);
  EXPECT_EQ(ReaderForPastedText("just words, nothing else\nand more words\n"), nullptr);
  EXPECT_EQ(ReaderForPastedText(""), nullptr);
}

// --- analytic truth -------------------------------------------------------------------------

TEST(Columns, SineFromFileKeepsItsValuesAndRms) {
  // 50 Hz, 325 V peak, 10 kHz for 0.1 s: whole cycles, RMS 325 / sqrt 2.
  const double peak = 325.0, f = 50.0, rate = 10000.0;
  const int n = 1000;
  std::string text = "time [ms],u [kV],note\n";
  for (int k = 0; k < n; ++k) {
    char line[96];
    std::snprintf(line, sizeof line, "%.4f,%.9f,x\n", 1000.0 * k / rate,
                  peak / 1000.0 * std::sin(2 * std::numbers::pi * f * k / rate));
    text += line;
  }
  MemoryWorld w;
  w.files.Put("/rec/sine.csv", text);
  DataFile* r = w.ws.OpenPath("/rec/sine.csv", nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ReaderName(), "ColumnsDataFile");
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  auto curves = test::Curves(w.ws);
  const PlotableStackObject& u = *curves[0];
  ASSERT_EQ(u.pointCount, std::uint32_t(n));
  EXPECT_EQ(u.source.str(), "sine");
  EXPECT_EQ(u.path.str(), "/rec/sine.csv");
  // Stored in volts, shown in kV; X in seconds from a column in ms.
  EXPECT_EQ(u.units[1].quantityId, kQtyVoltage);
  EXPECT_EQ(u.units[1].prefixCode, kPrefixKilo);
  EXPECT_NEAR(u.x->samples[n - 1], (n - 1) / rate, 1e-7);
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    const double expected = peak * std::sin(2 * std::numbers::pi * f * k / rate);
    ASSERT_NEAR(u.y->samples[std::size_t(k)], expected, 1e-4) << k;
    sum += double(u.y->samples[std::size_t(k)]) * u.y->samples[std::size_t(k)];
  }
  EXPECT_NEAR(std::sqrt(sum / n), peak / std::sqrt(2.0), 1e-3);
  // A column of words has nothing but gaps.
  const PlotableStackObject& note = *curves[1];
  EXPECT_EQ(note.name1.str(), "note");
  for (float v : note.y->samples) ASSERT_TRUE(std::isnan(v));
}

// --- date-times -----------------------------------------------------------------------------

TEST(Columns, DateTimeFirstColumnMakesTimeStampedTrends) {
  ScopedTimeZone tz("EST5");  // five hours west of UTC, no daylight-saving time
  const double local = DateTimeStamp("03/05/2024", "12:34:56");
  ASSERT_DOUBLE_EQ(local, 1709660096.0);
  struct Case {
    const char* name;
    std::string text;
    double first;  // the first stamp
  } cases[] = {
      {"ISO, local", "when,P [kW]\n2024-03-05T12:34:56.789,1\n2024-03-05T12:34:57.289,2\n", local + 0.789},
      {"ISO with a blank, local", "when;P [kW]\n2024-03-05 12:34:56.789;1\n2024-03-05 12:34:57.289;2\n",
       local + 0.789},
      {"ISO, UTC", "when,P [kW]\n2024-03-05T12:34:56.789Z,1\n2024-03-05T12:34:57.289Z,2\n", 1709642096.789},
      {"ISO, offset", "when,P [kW]\n2024-03-05T12:34:56.789+01:00,1\n2024-03-05T12:34:57.289+01:00,2\n",
       1709638496.789},
      {"month/day/year", "when,P [kW]\n03/05/2024 12:34:56.789,1\n03/05/2024 12:34:57.289,2\n",
       local + 0.789},
      {"day.month.year, blanks between fields",
       "when P[kW]\n05.03.2024 12:34:56,789 1\n05.03.2024 12:34:57,289 2\n", local + 0.789},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWorld w;
    auto curves = Paste(w.ws, c.text);
    ASSERT_EQ(curves.size(), 1u);
    auto* t = dynamic_cast<TrendStackObject*>(curves[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->typeLabel.str(), "TRND");
    ASSERT_TRUE(t->HasTimeStamps());
    EXPECT_NEAR(t->xPrecise[0], c.first, 1e-6);
    EXPECT_NEAR(t->xPrecise[1], c.first + 0.5, 1e-6);
    // X counts seconds from the first row.
    EXPECT_EQ(t->x->samples, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(t->units[1].quantityId, 2125);  // real power
    EXPECT_EQ(Ys(*t), (std::vector<float>{1000.0f, 2000.0f}));
  }
  double s = 0;
  for (const char* bad :
       {"2024-13-05T12:00:00", "2024-03-05T25:00:00", "2024-03-05", "12:00:00", "2024-03-05T12"})
    EXPECT_FALSE(ParseColumnsDateTime(bad, s)) << bad;
}

// --- headers and units ----------------------------------------------------------------------

TEST(Columns, HeadersNameTheCurvesAndTheirUnits) {
  struct Case {
    const char* header;
    const char* name1;
    const char* name2;
    std::uint16_t quantity;
    std::uint16_t prefix;
    float stored;  // of a cell holding 2
  } cases[] = {
      {"U [V]", "U", "V", kQtyVoltage, kPrefixNone, 2.0f},
      {"U (kV)", "U", "kV", kQtyVoltage, kPrefixKilo, 2000.0f},
      {"Ia [kA]", "Ia", "kA", kQtyCurrent, kPrefixKilo, 2000.0f},
      {"Ib (mA)", "Ib", "mA", kQtyCurrent, kPrefixMilli, 0.002f},
      {"P [MW]", "P", "MW", 2125, kPrefixMega, 2e6f},
      {"f [Hz]", "f", "Hz", kQtyFrequency, kPrefixNone, 2.0f},
      // Units outside the table stay in the name, values as written.
      {"T [degC]", "T", "degC", kQtyMagnitude, kPrefixNone, 2.0f},
      {"speed", "speed", "", kQtyMagnitude, kPrefixNone, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    MemoryWorld w;
    auto curves = Paste(w.ws, std::string("t\t") + c.header + "\n0\t2\n1\t2\n");
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->name1.str(), c.name1);
    EXPECT_EQ(curves[0]->name2.str(), c.name2);
    EXPECT_EQ(curves[0]->units[1].quantityId, c.quantity);
    EXPECT_EQ(AxisUnit::NormalCode(curves[0]->units[1].prefixCode), c.prefix);
    EXPECT_FLOAT_EQ(curves[0]->y->samples[0], c.stored);
  }
}

TEST(Columns, PreambleQuotesRepeatedNamesAndLatin1) {
  // A logger's preamble, then a quoted header with commas inside, names used twice, and a
  // degree sign in Latin-1.
  const std::string text =
      "Logger 7 export\n"
      "Interval: 1 s\n"
      "\"t\",\"U, phase A [V]\",\"x\",\"x\",\"Temp \xB0"
      "C\"\n"
      "0,230.5,1,2,20\n"
      "1,231.5,3,4,21\n";
  MemoryWorld w;
  w.files.Put("/l/log.csv", text);
  ASSERT_NE(w.ws.OpenPath("/l/log.csv", nullptr), nullptr);
  LoadDialogModel d = w.ws.current()->BuildLoadDialog();
  ASSERT_EQ(d.lists.size(), 1u);
  std::vector<std::string> rows;
  for (const LoadRow& r : d.lists[0].rows) rows.push_back(r.text);
  EXPECT_EQ(rows, (std::vector<std::string>{"U, phase A [V]", "x", "x_4",
                                            "Temp \xC2\xB0"
                                            "C"}));
  ASSERT_EQ(w.ws.LoadCurrent(), 4);
  EXPECT_EQ(test::Curves(w.ws)[0]->y->samples, (std::vector<float>{230.5f, 231.5f}));
}

TEST(Columns, WithoutHeaderOrTimeTheRowNumberIsX) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t curves;
    const char* firstName;
    std::vector<float> x, y;
  } cases[] = {
      {"rising first column: seconds", "0.0 5\n0.1 6\n0.2 7\n", 1, "C2", {0.0f, 0.1f, 0.2f}, {5, 6, 7}},
      {"first column goes back: a curve", "3,5\n1,6\n2,7\n", 2, "C1", {0, 1, 2}, {3, 1, 2}},
      {"one column", "7\n8\n9\n", 1, "C1", {0, 1, 2}, {7, 8, 9}},
      {"first column named as a quantity", "U [V],I [A]\n1,5\n2,6\n", 2, "U", {0, 1}, {1, 2}},
      {"minutes", "t [min];v\n0;5\n0,5;6\n", 1, "v", {0.0f, 30.0f}, {5, 6}},
      {"blanks, units written apart", "t [ms]   u [V]\n 0   5\n 10  6\n", 1, "u", {0.0f, 0.01f}, {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWorld w;
    auto curves = Paste(w.ws, c.text);
    ASSERT_EQ(curves.size(), c.curves);
    EXPECT_EQ(curves[0]->name1.str(), c.firstName);
    EXPECT_EQ(curves[0]->x->samples, c.x);
    EXPECT_EQ(curves[0]->y->samples, c.y);
  }
}

// Seconds since 1970 a millisecond apart: the float samples cannot hold them, the curve keeps
// them whole.
TEST(Columns, LargeSecondsKeepTheirFullValues) {
  MemoryWorld w;
  auto curves = Paste(w.ws, "t [s],v\n1700000000.000,1\n1700000000.001,2\n1700000000.002,3\n");
  ASSERT_EQ(curves.size(), 1u);
  ASSERT_EQ(curves[0]->xPrecise.size(), 3u);
  EXPECT_DOUBLE_EQ(curves[0]->XAt(0), 1700000000.000);
  EXPECT_NEAR(curves[0]->XAt(2) - curves[0]->XAt(1), 0.001, 1e-6);
  // Small times need no second copy.
  MemoryWorld w2;
  auto small = Paste(w2.ws, "t [s],v\n0,1\n0.001,2\n");
  ASSERT_EQ(small.size(), 1u);
  EXPECT_TRUE(small[0]->xPrecise.empty());
}

// --- damaged and odd text -------------------------------------------------------------------

TEST(Columns, TruncatedLinesJunkAndGaps) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<float> x;
    std::vector<float> b;  // NaN for a gap
    bool noted;            // the curve says lines were left out
  } cases[] = {
      // The file stops inside its last line: that line may hold a cut number and is left out.
      {"cut last line", "t,a,b\n0,1,2\n1,3,4\n2,5", {0, 1}, {2, 4}, true},
      {"last line whole without its end", "t,a,b\n0,1,2\n1,3,4\n2,5,6", {0, 1, 2}, {2, 4, 6}, false},
      // A short line inside the file keeps its X; what it lacks is a gap.
      {"short line inside", "t,a,b\n0,1,2\n1,3\n2,5,6\n", {0, 1, 2}, {2, NAN, 6}, false},
      {"empty and junk cells", "t,a,b\n0,1,\n1,3,n/a\n2,5,6\n", {0, 1, 2}, {NAN, NAN, 6}, false},
      // An empty cell between tabs is a gap: the next cell stays where it is.
      {"empty cells between tabs", "t\ta\tb\n0\t\t2\n1\t3\t4\n2\t\t\n", {0, 1, 2}, {2, 4, NAN}, false},
      // A line without X is left out and said so; empty lines mean nothing.
      {"junk lines", "t,a,b\n0,1,2\n\n-- pause --,x,y\n1,3,4\n\n", {0, 1}, {2, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWorld w;
    auto curves = Paste(w.ws, c.text);
    ASSERT_EQ(curves.size(), 2u);
    const PlotableStackObject& b = *curves[1];
    EXPECT_EQ(b.x->samples, c.x);
    ASSERT_EQ(b.y->samples.size(), c.b.size());
    for (std::size_t k = 0; k < c.b.size(); ++k) {
      if (std::isnan(c.b[k]))
        EXPECT_TRUE(std::isnan(b.y->samples[k])) << k;
      else
        EXPECT_EQ(b.y->samples[k], c.b[k]) << k;
    }
    EXPECT_EQ(!b.comments.empty(), c.noted);
  }
}

TEST(Columns, LongLinesAndUtf16AreReadWhole) {
  // 3000 columns: no line length limit.
  std::string text = "t";
  for (int k = 1; k < 3000; ++k) text += ",c" + std::to_string(k);
  text += "\n";
  for (int row = 0; row < 3; ++row) {
    text += std::to_string(row);
    for (int k = 1; k < 3000; ++k) text += "," + std::to_string(k * 10 + row);
    text += "\n";
  }
  MemoryWorld w;
  auto curves = Paste(w.ws, text);
  ASSERT_EQ(curves.size(), 2999u);
  EXPECT_EQ(curves.back()->name1.str(), "c2999");
  EXPECT_EQ(curves.back()->y->samples, (std::vector<float>{29990, 29991, 29992}));

  // The same numbers saved as UTF-16 with its mark.
  std::string utf16 = "\xFF\xFE";
  for (char ch : std::string("t;u\r\n0;1,5\r\n1;2,5\r\n")) utf16 += std::string{ch, '\0'};
  MemoryWorld w2;
  auto c2 = Paste(w2.ws, utf16);
  ASSERT_EQ(c2.size(), 1u);
  EXPECT_EQ(c2[0]->y->samples, (std::vector<float>{1.5f, 2.5f}));
}

// --- which reader ---------------------------------------------------------------------------

TEST(Columns, ProbeTellsColumnsFromPelsaAndProse) {
  struct Case {
    const char* name;
    const char* path;
    std::string bytes;
    const char* format;  // key, nullptr for none
  } cases[] = {
      {"PELSA export", "/a/v.csv", "VANTRO,1.0,WAVEFORM,3\nSITE,A\nCHANNEL,1,VA\n0,1,2\n1,2,3\n",
       "pelsa-csv"},
      {"plain CSV", "/a/c.csv", "t,v\n0,1\n1,2\n", "columns"},
      {"semicolons and decimal commas", "/a/c.csv", "t;v\n0;1,5\n1;2,5\n", "columns"},
      {"TSV", "/a/c.tsv", "t\tv\n0\t1\n1\t2\n", "columns"},
      {"numbers in .txt", "/a/n.txt", "  0.0  1.0  2.0\n  0.1  1.5  2.5\n", "columns"},
      {"prose in .txt", "/a/p.txt", "Dear engineer,\nthe readings of 2024 follow; 3 of them.\n", "text"},
      {"numbers without an extension", "/a/readings", "0,1,2\n1,2,3\n2,3,4\n", "columns"},
      // Other formats keep columns of numbers as well: the name must say plain text.
      {"numbers named .log", "/a/n.log", "0,1,2\n1,2,3\n2,3,4\n", nullptr},
      {"prose without a known extension", "/a/p.log", "one two\nthree four\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto src = ByteSource::FromMemory(c.bytes);
    FormatDecision d = DecideFormat(c.path, FormatOfExtension(PathExtension(c.path)), src.get());
    EXPECT_EQ(d.format ? std::string(d.format->key) : std::string("none"), c.format ? c.format : "none");
  }
  // Columns never claims PELSA text, even when it is cut to its first line.
  const std::string pelsa = "VANTRO,1.0,WAVEFORM,3\n";
  ProbeInput in{
      "/a/v.csv", {reinterpret_cast<const std::uint8_t*>(pelsa.data()), pelsa.size()}, pelsa.size()};
  EXPECT_EQ(ProbeColumns(in).confidence, kProbeNot);
}

TEST(Columns, ProseNamedAsColumnsOpensInTheFileViewer) {
  MemoryWorld w;
  w.files.Put("/a/notes.txt", "Meeting notes\nNothing measured today.\n");
  std::string shown;
  w.ws.viewAsText = [&](const std::string& p) { shown = p; };
  int status = -1;
  EXPECT_EQ(w.ws.OpenPath("/a/notes.txt", &status), nullptr);
  EXPECT_EQ(status, kReaderOk);
  EXPECT_EQ(shown, "/a/notes.txt");
  EXPECT_NE(w.ws.lastOpen().note.find("does not look like columns of numbers; it is shown as text"),
            std::string::npos)
      << w.ws.lastOpen().note;
  EXPECT_TRUE(w.messenger.messages.empty());
  // The same from the open dialog's first row.
  shown.clear();
  EXPECT_EQ(w.ws.OpenFromDialog("/a/notes.txt", 0), nullptr);
  EXPECT_EQ(shown, "/a/notes.txt");
  EXPECT_TRUE(w.messenger.messages.empty());
}

// --- the command line -----------------------------------------------------------------------

TEST(Columns, CommandLineInfoAndLoad) {
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_columns_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "scope.csv";
  std::ofstream(file, std::ios::binary) << "Time [s];CH1 [V];CH2 [A]\r\n0;1,5;-1\r\n0,001;2,5;-2\r\n";
  const std::string quoted = "\"" + file.string() + "\"";

  auto info = test::RunCli("info " + quoted + " --json");
  ASSERT_EQ(info.exitCode, 0) << info.out;
  auto j = test::Json::Parse(info.out);
  EXPECT_EQ(j["reader"].str(), "ColumnsDataFile");
  EXPECT_EQ(j["format"]["key"].str(), "columns");
  EXPECT_EQ(j["facts"]["delimiter"].str(), "semicolon");
  EXPECT_EQ(j["facts"]["decimal mark"].str(), ",");

  auto load = test::RunCli("load " + quoted + " --json");
  ASSERT_EQ(load.exitCode, 0) << load.out;
  auto l = test::Json::Parse(load.out);
  ASSERT_EQ(l["curves"].size(), 2u);
  EXPECT_EQ(l["curves"][0]["name1"].str(), "CH1");
  EXPECT_EQ(l["curves"][0]["points"].num(), 2);
  EXPECT_EQ(l["curves"][1]["y_min"].num(), -2);
  EXPECT_NEAR(l["curves"][0]["x_last"].num(), 0.001, 1e-9);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk
