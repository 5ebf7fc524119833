// Korvel/EPRI lightning files and EMTDC outputs on files written here.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ReaderTestUtil.h"
#include "vesk32/readers/EMTDCDataFile.h"
#include "vesk32/readers/KorvelDataFile.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using test::Bytes;
using test::Curves;
using test::MemoryWorld;

// A Korvel file: voltage "N1", current "BUS1 .BUS2"; `n` records at step dt (header N = headerN).
Bytes Korvel(std::uint16_t headerLength, std::uint32_t headerN, int n, double dt,
             const std::function<double(int)>& time = nullptr) {
  Bytes b;
  b.u16(headerLength)
      .text("KORVEL TEST", 16, '\0')
      .u16(0)
      .u16(0)
      .f64(0)
      .f64(0)
      .u32(0)
      .u32(0)
      .f64(0)
      .f64(0)
      .f64(dt);
  if (headerLength == 498)
    b.u32(headerN);
  else
    b.u16(std::uint16_t(headerN));
  b.u16(1).u16(1).u16(8).u16(12).u32(0).u32(0).u32(0).u32(0);
  for (int t = 0; t < 5; ++t) b.text("title " + std::to_string(t + 1), 80, '\0');
  b.text("N1", 8, '\0').text("BUS1 .BUS2", 12, '\0');
  for (int r = 0; r < n; ++r) b.f64(time ? time(r) : r * dt).f64(1.5 * r).f64(-2.0 * r);
  return b;
}

TEST(Korvel, HeaderWidthsNamesAndTimeAxis) {
  struct Case {
    std::uint16_t headerLength;
    std::uint32_t n;
    double dt;
    std::uint16_t prefix;
    float timeScale;
  } cases[] = {
      {498, 70000, 1e-6, kPrefixMilli, 1000.0f},  // 4-byte count; max time 0.069999 s
      {496, 5, 0.25, kPrefixNone, 1.0f},          // max time exactly 1 s: seconds
      {496, 3, 0.25, kPrefixMilli, 1000.0f},      // 0.5 s: milliseconds
      {498, 6, 0.0001, kPrefixMicro, 1e6f},       // 0.0005 s: microseconds
  };
  for (const Case& c : cases) {
    MemoryWorld w;
    w.files.Put("/k/case.sto", Korvel(c.headerLength, c.n, int(c.n), c.dt).b);
    DataFile* r = w.ws.OpenPath("/k/case.sto", nullptr);
    ASSERT_NE(r, nullptr) << c.headerLength;
    auto* k = dynamic_cast<KorvelDataFile*>(r);
    EXPECT_EQ(k->total(), c.n);
    EXPECT_EQ(k->dataStart(), std::uint64_t(c.headerLength) + 8 + 12);
    LoadDialogModel d = k->BuildLoadDialog();
    EXPECT_EQ(d.title, "Load Korvel Data");
    EXPECT_EQ(d.range->end, std::int64_t(c.n) - 1);
    ASSERT_EQ(w.ws.LoadCurrent(), 2);
    auto curves = Curves(w.ws);
    EXPECT_EQ(curves[1]->fullName.str(), "(BUS1    )(BUS2    )(Current )(        )(case    )(WAVE)");
    EXPECT_EQ(curves[0]->units[1].quantityId, kQtyVoltage);
    EXPECT_EQ(curves[1]->units[1].quantityId, kQtyCurrent);
    for (auto* cv : curves) {
      ASSERT_EQ(cv->pointCount, c.n);  // the defaults load every point
      EXPECT_EQ(cv->units[0].prefixCode == 0 ? kPrefixNone : AxisUnit::NormalCode(cv->units[0].prefixCode),
                c.prefix);
      EXPECT_FLOAT_EQ(cv->x->displayScale, c.timeScale);
      ASSERT_EQ(cv->comments.size(), 5u);
      EXPECT_EQ(cv->comments[4].str(), "title 5");
    }
    EXPECT_FLOAT_EQ(curves[1]->y->samples[c.n - 1], float(-2.0 * (c.n - 1)));
  }
}

TEST(Korvel, ShortFileAndRefresh) {
  MemoryWorld w;
  // The header promises 10 points, the file holds 4: the load reads the 4.
  w.files.Put("/k/run.elt", Korvel(496, 10, 4, 0.001).b);
  ASSERT_NE(w.ws.OpenPath("/k/run.elt", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  EXPECT_EQ(Curves(w.ws)[0]->pointCount, 4u);
  w.files.Put("/k/run.elt", Korvel(496, 10, 10, 0.001).b);
  EXPECT_EQ(w.ws.RefreshFromDisk(), 2);
  EXPECT_EQ(Curves(w.ws)[0]->pointCount, 10u);
  EXPECT_FLOAT_EQ(Curves(w.ws)[0]->y->max, 13.5f);
}

TEST(Korvel, TimeStepAfterLoadIsThatOfTheFirstTwoRecordsRead) {
  // The header says 1 ms; the records are at r^2 x 0.1 ms. Loading from point 2 reads records
  // 2 and 3 first: the step becomes 0.5 ms.
  MemoryWorld w;
  w.files.Put("/k/steps.sto", Korvel(496, 6, 6, 0.001, [](int r) { return r * r * 1e-4; }).b);
  auto* k = dynamic_cast<KorvelDataFile*>(w.ws.OpenPath("/k/steps.sto", nullptr));
  ASSERT_NE(k, nullptr);
  EXPECT_FLOAT_EQ(k->timeStep(), 0.001f);
  w.ws.loadDialog = [](LoadDialogModel& d) {
    d.SelectAll();
    d.range->start = 2;
    return d.Accept();
  };
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  EXPECT_EQ(Curves(w.ws)[0]->pointCount, 4u);
  EXPECT_FLOAT_EQ(k->timeStep(), float(9e-4 - 4e-4));
  EXPECT_EQ(k->BuildLoadDialog().range->TimeText(4), "0.002");
}

TEST(Korvel, LongFilesAndBrokenHeaders) {
  {
    // Several reading runs of f64 records, cut by a time that goes back at record 3000.
    MemoryWorld w;
    w.files.Put("/k/long.sto",
                Korvel(498, 5000, 5000, 1e-6, [](int r) { return r == 3000 ? 0.0 : r * 1e-6; }).b);
    ASSERT_NE(w.ws.OpenPath("/k/long.sto", nullptr), nullptr);
    ASSERT_EQ(w.ws.LoadCurrent(), 2);
    auto c = Curves(w.ws);
    ASSERT_EQ(c[1]->pointCount, 3000u);
    int wrong = 0;
    for (int r = 0; r < 3000; ++r)
      wrong += c[0]->y->samples[std::size_t(r)] != float(1.5 * r) ||
               c[1]->y->samples[std::size_t(r)] != float(-2.0 * r) ||
               c[1]->x->samples[std::size_t(r)] != float(r * 1e-6);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(c[1]->y->min, -5998.0f);
    EXPECT_EQ(c[1]->y->max, 0.0f);
    EXPECT_EQ(c[0]->x->max, float(2999 * 1e-6));
  }
  {
    // Name fields of no width cannot name the quantities they count: the header is broken
    // (and a few bytes could otherwise claim any number of quantities).
    for (std::size_t widthAt : {76u, 78u}) {
      MemoryWorld w;
      Bytes b = Korvel(496, 3, 3, 0.001);
      b.b[widthAt] = b.b[widthAt + 1] = 0;
      w.files.Put("/k/zero.sto", b.b);
      int status = 0;
      EXPECT_EQ(w.ws.OpenPath("/k/zero.sto", &status), nullptr) << widthAt;
      EXPECT_EQ(status, kReaderReadError) << widthAt;
    }
  }
}

TEST(Emtdc, InfLines) {
  struct Case {
    const char* line;
    bool accepted;
    std::uint32_t number;
    const char* desc;
    const char* g1;
    const char* g2;
  } cases[] = {
      {"PGB(1) Output Desc=\"Va\" Group=\"Main\"  Max=2.0 Min=-2.0", true, 1, "Va", "Main", ""},
      {"PGB(12)  Output  Desc=\"I load\"  Group=\"Main\" \"Sub\"  Max=1  Min=-1  Units=\"kA\"  "
       "Path=\"Main(0):x\"",
       true, 12, "I load", "Main", "Sub"},
      {"PGB(3) Output Desc=\":Vb\"", true, 3, "Vb", "", ""},
      {"PGB(0) Output Desc=\"zero\"", false, 0, "", "", ""},
      {"PGB(4 Output Desc=\"open\"", false, 0, "", "", ""},
      {"PGB(5) Output Desc=\"\" Group=\"x\"  Max=1", false, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    EMTDCChannel ch;
    EXPECT_EQ(ParseEMTDCInfLine(c.line, ch), c.accepted) << c.line;
    if (!c.accepted) continue;
    EXPECT_EQ(ch.number, c.number);
    EXPECT_EQ(ch.description, c.desc);
    EXPECT_EQ(ch.groups[0], c.g1);
    EXPECT_EQ(ch.groups[1], c.g2);
  }
}

std::string Inf(int channels) {
  std::string s;
  for (int n = 1; n <= channels; ++n)
    s += "PGB(" + std::to_string(n) + ")  Output  Desc=\"ch" + std::to_string(n) +
         "\"  Group=\"G\"  Max=1  Min=-1\n";
  return s;
}

// A .out file of channels first..first+9: value of channel n at step r is n * 100 + r.
std::string Out(int first, int count, int steps, bool repeatTime) {
  std::string s = "  Title line\n";
  for (int r = 0; r < steps; ++r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %.6E", r * 1e-3);
    s += buf;
    for (int k = 0; k < count; ++k) {
      std::snprintf(buf, sizeof buf, "  %.6E", double((first + k) * 100 + r));
      s += buf;
    }
    s += "\n";
    if (repeatTime && r == 1) s += " 1.000000E-03  9 9 9 9 9 9 9 9 9 9\n";
  }
  return s;
}

TEST(Emtdc, ChannelsComeFromTheirFilesAndColumns) {
  MemoryWorld w;
  w.files.Put("/e/B.inf", Inf(12));
  w.files.Put("/e/B_01.out", Out(1, 10, 4, true));
  w.files.Put("/e/B_02.out", Out(11, 2, 4, false));
  ASSERT_NE(w.ws.OpenPath("/e/B.inf", nullptr), nullptr);
  w.ws.loadDialog = [](LoadDialogModel& d) {
    EXPECT_EQ(d.SelectedCount(), 1u);  // the first row starts selected
    d.SelectNone();
    for (auto& r : d.lists[0].rows)
      if (r.text == "ch3\tG" || r.text == "ch10\tG" || r.text == "ch11\tG") r.selected = true;
    return true;
  };
  ASSERT_EQ(w.ws.LoadCurrent(), 3);
  auto c = Curves(w.ws);
  const int numbers[] = {3, 10, 11};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(c[k]->pointCount, 4u);  // the repeated time is skipped
    EXPECT_EQ(c[k]->name1.str(), "ch" + std::to_string(numbers[k]));
    for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(c[k]->y->samples[r], float(numbers[k] * 100 + r));
  }
  EXPECT_EQ(w.messenger.progressTitle, "VESK - Reading EMTDC Data");
  EXPECT_EQ(w.messenger.progressBegins, w.messenger.progressEnds);

  // Refresh after a new run.
  w.files.Put("/e/B_01.out", Out(1, 10, 6, false));
  w.files.Put("/e/B_02.out", Out(11, 2, 6, false));
  EXPECT_EQ(w.ws.RefreshFromDisk(), 3);
  EXPECT_EQ(Curves(w.ws)[2]->pointCount, 6u);
}

TEST(Emtdc, ChannelsSharingADescriptionGetNamesOfTheirOwn) {
  // Twelve outputs; 3, 7 and 11 are the same meter in three places (one description, one group),
  // 5 and 9 another pair, and line 11 is written twice (the same channel, not another one).
  std::string inf;
  for (int n = 1; n <= 12; ++n) {
    const std::string desc = n == 3 || n == 7 || n == 11 ? "Ia"
                             : n == 5 || n == 9          ? "Ток"
                                                         : "ch" + std::to_string(n);
    inf += "PGB(" + std::to_string(n) + ")  Output  Desc=\"" + desc + "\"  Group=\"Meters\"  Max=1  Min=-1\n";
    if (n == 11) inf += "PGB(11)  Output  Desc=\"Ia\"  Group=\"Meters\"  Max=1  Min=-1\n";
  }
  MemoryWorld w;
  w.files.Put("/e/P.inf", inf);
  w.files.Put("/e/P_01.out", Out(1, 10, 4, false));
  w.files.Put("/e/P_02.out", Out(11, 2, 4, false));
  auto* r = dynamic_cast<EMTDCDataFile*>(w.ws.OpenPath("/e/P.inf", nullptr));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->TaggedCount(), 5u);
  EXPECT_EQ(r->channels().size(), 12u);  // the repeated line is the same channel
  ASSERT_EQ(w.ws.LoadCurrent(), 12);
  // One message says that names were made distinct; nothing was refused.
  ASSERT_EQ(w.messenger.messages.size(), 1u) << w.messenger.Texts().back();
  EXPECT_EQ(w.messenger.messages[0].icon, MessageIcon::Information);
  EXPECT_NE(w.messenger.messages[0].text.find("5 of the chosen channels of P.inf"), std::string::npos);

  std::map<std::string, float> firstValue;
  for (auto* c : Curves(w.ws)) firstValue[c->name1.str()] = c->y->samples[0];
  for (int n : {3, 7, 11}) EXPECT_EQ(firstValue["Ia (PGB " + std::to_string(n) + ")"], float(n * 100)) << n;
  for (int n : {5, 9}) EXPECT_EQ(firstValue["Ток (PGB " + std::to_string(n) + ")"], float(n * 100)) << n;
  EXPECT_EQ(firstValue["ch4"], 400.0f);  // names that were distinct stay as they were
  EXPECT_EQ(firstValue.count("Ia"), 0u);

  // A second load of the file is refused as before: those names are on the stack already.
  w.messenger.messages.clear();
  ASSERT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_EQ(Curves(w.ws).size(), 12u);
  EXPECT_NE(w.messenger.Texts().back().find("conflict with an existing stack name"), std::string::npos);
  // Refresh finds every one of them again by its name.
  w.files.Put("/e/P_01.out", Out(1, 10, 6, false));
  w.files.Put("/e/P_02.out", Out(11, 2, 6, false));
  EXPECT_EQ(w.ws.RefreshFromDisk(), 12);
  for (auto* c : Curves(w.ws)) EXPECT_EQ(c->pointCount, 6u) << c->name1.str();

  // A description of 63 characters keeps its number: the text is cut to make room for it.
  const std::string longDesc(63, 'x');
  MemoryWorld v;
  v.files.Put("/e/L.inf", "PGB(1)  Output  Desc=\"" + longDesc + "\"  Group=\"G\"  Max=1  Min=-1\n" +
                              "PGB(2)  Output  Desc=\"" + longDesc + "\"  Group=\"G\"  Max=1  Min=-1\n");
  v.files.Put("/e/L_01.out", Out(1, 2, 3, false));
  ASSERT_NE(v.ws.OpenPath("/e/L.inf", nullptr), nullptr);
  ASSERT_EQ(v.ws.LoadCurrent(), 2);
  EXPECT_EQ(Curves(v.ws)[1]->name1.str(), std::string(55, 'x') + " (PGB 2)");
}

TEST(Emtdc, FewChannelsFallBackToThePlainOutFileAndIdentifyChecksTheFirstLine) {
  MemoryWorld w;
  w.files.Put("/e/C.inf", Inf(5));
  w.files.Put("/e/C.out", Out(1, 5, 3, false));
  ASSERT_NE(w.ws.OpenPath("/e/C.inf", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 5);
  EXPECT_FLOAT_EQ(Curves(w.ws)[0]->y->samples[2], 102.0f);
  EXPECT_FLOAT_EQ(Curves(w.ws)[4]->y->samples[1], 501.0f);

  w.files.Put("/e/D.inf", "something else\n" + Inf(2));
  int status = 0;
  EXPECT_EQ(w.ws.OpenPath("/e/D.inf", &status), nullptr);
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace vesk
