// Dranetz 65X text exports and DADisp ASCII data files, on texts written here the way the
// recorders and DADisp lay them out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ReaderTestUtil.h"
#include "common/Json.h"
#include "common/RunCli.h"
#include "vesk32/readers/DADispDataFile.h"
#include "vesk32/readers/DateTimeStamp.h"
#include "vesk32/readers/Dranetz65XASCIIDataFile.h"
#include "vesk32/readers/FileFormat.h"
#include "vesk32/readers/FormatProbes.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/TrendStackObject.h"

namespace vesk {
namespace {

using test::Curves;
using test::MemoryWorld;

// --- a writer of Dranetz 65X text exports ------------------------------------------------------

struct DrzRecord {
  std::string type = "WAVE";
  std::string channel = "A";
  std::string date = "071503";
  std::string time = "10304512";
  std::string site = "SITE1";
  std::string units = "VOLTS";
  // Header lines after the standard ones ("\"VALUE\",\"118\"").
  std::vector<std::string> extra;
  // Data lines (a waveform or impulse); none for an RMS entry.
  std::vector<std::string> data;
  bool endOfData = true;   // write END_OF_DATA after the data lines
  bool endOfBlock = true;  // write END_OF_BLOCK at the end of the record
};

struct DrzEvent {
  unsigned number = 1;
  std::vector<DrzRecord> records;
};

// `count` data lines "t,v" with t = k * 100 us and v = first + k.
std::vector<std::string> Ramp(int count, double first = 0.0) {
  std::vector<std::string> lines;
  for (int k = 0; k < count; ++k) lines.push_back(std::to_string(k * 100) + "," + std::to_string(first + k));
  return lines;
}

std::string WriteDrz(const std::vector<DrzEvent>& events, const std::string& eol = "\n") {
  std::string s = "\"DRANETZ 65X ASCII EXPORT\"" + eol;
  for (const DrzEvent& e : events) {
    s += "EVENT#," + std::to_string(e.number) + eol;
    for (const DrzRecord& r : e.records) {
      s += "\"DATE\",\"" + r.date + "\"" + eol;
      s += "\"TIME\",\"" + r.time + "\"" + eol;
      s += "\"TYPE\",\"" + r.type + "\"" + eol;
      s += "\"UNITS\",\"" + r.units + "\"" + eol;
      s += "\"CHANNEL\",\"" + r.channel + "\"" + eol;
      s += "\"SITE ID\",\"" + r.site + "\"" + eol;
      for (const std::string& x : r.extra) s += x + eol;
      if (!r.data.empty()) {
        for (const std::string& d : r.data) s += d + eol;
        if (r.endOfData) s += "END_OF_DATA" + eol;
        if (r.endOfBlock) s += "END_OF_BLOCK" + eol;
      } else if (r.endOfBlock) {
        s += "\"END_OF_BLOCK\",\"\"" + eol;  // a header-only record ends with the key
      }
    }
  }
  return s;
}

DrzRecord Wave(const std::string& channel, int points, double rmsMin, double rmsMax) {
  DrzRecord r;
  r.channel = channel;
  r.extra = {"\"RMS_MAX\",\"" + std::to_string(rmsMax) + "\"",
             "\"RMS_MIN\",\"" + std::to_string(rmsMin) + "\""};
  r.data = Ramp(points);
  return r;
}

DrzRecord Rms(const std::string& type, const std::string& channel, double value, const std::string& time) {
  DrzRecord r;
  r.type = type;
  r.channel = channel;
  r.time = time;
  r.extra = {"\"VALUE\",\"" + std::to_string(value) + "\""};
  return r;
}

// Event 1: waveforms of A and B (RMS 119..121, 99..101) and an unknown record type on A;
// event 2: a PSEUDO entry first, then INITIAL_RMS on B and a PSEUDOPRIME on channel E;
// event 3: an IMPULSE on channel A.
std::vector<DrzEvent> ThreeEvents() {
  DrzRecord other = Wave("A", 3, 1, 1);
  other.type = "SNAPSHOT";
  DrzRecord impulse = Wave("A", 5, 200, 220);
  impulse.type = "IMPULSE";
  impulse.time = "10310000";
  return {{1, {Wave("A", 4, 119, 121), Wave("B", 6, 99, 101), other}},
          {2,
           {Rms("PSEUDO", "A", 118, "10305000"), Rms("INITIAL_RMS", "B", 98, "10305000"),
            Rms("PSEUDOPRIME", "E", 7, "10305000")}},
          {3, {impulse}}};
}

Dranetz65XASCIIDataFile* Open(MemoryWorld& w, const std::string& path, const std::string& text) {
  w.files.Put(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  return dynamic_cast<Dranetz65XASCIIDataFile*>(w.ws.OpenPath(path, nullptr));
}

// Loads the rows of the given keys with the dialog hook.
int LoadKeys(MemoryWorld& w, std::vector<std::uint32_t> keys) {
  w.ws.loadDialog = [keys](LoadDialogModel& d) {
    d.SelectNone();
    for (LoadRow& r : d.lists[0].rows)
      if (std::find(keys.begin(), keys.end(), r.key) != keys.end()) r.selected = true;
    return d.Accept();
  };
  return w.ws.LoadCurrent();
}

PlotableStackObject* Find(MemoryWorld& w, const std::string& name1) {
  for (PlotableStackObject* c : Curves(w.ws))
    if (c->name1.str() == name1) return c;
  return nullptr;
}

TEST(Dranetz, CatalogueRowsAndRefusedRmsEvents) {
  MemoryWorld w;
  auto* r = Open(w, "/d/site.drz", WriteDrz(ThreeEvents()));
  ASSERT_NE(r, nullptr) << (w.messenger.messages.empty() ? "" : w.messenger.messages[0].text);
  ASSERT_EQ(r->events().size(), 3u);
  EXPECT_EQ(r->events()[0].records.size(), 3u);
  EXPECT_EQ(r->events()[1].records.size(), 3u);
  EXPECT_EQ(r->events()[0].records[0].dataLines, 4u);
  EXPECT_EQ(r->events()[0].records[2].type, std::uint32_t(kDranetzOther));
  EXPECT_FLOAT_EQ(r->events()[0].records[1].average, 100.0f);  // mean of RMS_MAX and RMS_MIN
  EXPECT_FLOAT_EQ(r->events()[1].records[0].average, 118.0f);
  EXPECT_GE(w.messenger.progressBegins, 1);
  EXPECT_EQ(w.messenger.progressBegins, w.messenger.progressEnds);
  EXPECT_EQ(r->TrendLetters(), "AB");

  LoadDialogModel d = r->BuildLoadDialog();
  EXPECT_EQ(d.templateId, 159);
  EXPECT_EQ(d.title, "Dranetz 65X ASCII Data Loader");
  ASSERT_EQ(d.lists.size(), 1u);
  LoadList& l = d.lists[0];
  EXPECT_EQ(l.title, "Quantities:");
  ASSERT_EQ(l.rows.size(), 4u);
  EXPECT_EQ(l.rows[0].text, "RMS Trends");
  EXPECT_EQ(l.rows[1].text, "   1 07/15/03 10:30:45.12     WAVE SITE1");
  EXPECT_EQ(l.rows[2].text, "   2 07/15/03 10:30:50.00   PSEUDO SITE1");
  EXPECT_EQ(l.rows[3].text, "   3 07/15/03 10:31:00.00  IMPULSE SITE1");
  EXPECT_TRUE(l.rows[0].refusal.empty());
  EXPECT_TRUE(l.rows[1].refusal.empty());
  EXPECT_TRUE(l.rows[3].refusal.empty());
  const std::string refusal =
      "Only WAVE and IMPULSE events may be selected.  RMS and PSEUDO entries are used by the RMS Trends "
      "Item.";
  EXPECT_EQ(l.rows[2].refusal, refusal);
  // Rows are greyed by the names of the event's first record.
  EXPECT_EQ(l.rows[1].names.FullName(), "(1_A     )(WAVE    )(07/15/03)(10:30:45)(site    )(WAVE)");

  // Picking the PSEUDO event alone beeps, says why and leaves it clear.
  EXPECT_FALSE(l.Select(2, true));
  EXPECT_FALSE(w.messenger.beeps.empty());
  ASSERT_FALSE(w.messenger.messages.empty());
  EXPECT_EQ(w.messenger.messages.back().text, refusal);
  // "All" then OK loads the trends and the waveform events, saying it once.
  w.messenger.messages.clear();
  w.ws.loadDialog = [](LoadDialogModel& dd) {
    dd.SelectAll();
    return dd.Accept();
  };
  // RMS_A, RMS_B, event 1's A and B, event 3's impulse; the unknown record makes no curve.
  EXPECT_EQ(w.ws.LoadCurrent(), 5);
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_EQ(w.messenger.messages[0].text, refusal);
  EXPECT_NE(Find(w, "3_A"), nullptr);
  EXPECT_EQ(Find(w, "2_A"), nullptr);
}

TEST(Dranetz, WaveformCurvesOfAnEvent) {
  MemoryWorld w;
  ASSERT_NE(Open(w, "/d/site.drz", WriteDrz(ThreeEvents())), nullptr);
  ASSERT_EQ(LoadKeys(w, {1}), 2);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 2u);
  PlotableStackObject* a = curves[0];
  EXPECT_EQ(a->fullName.str(), "(1_A     )(WAVE    )(07/15/03)(10:30:45)(site    )(WAVE)");
  EXPECT_EQ(curves[1]->name1.str(), "1_B");
  EXPECT_EQ(a->typeCode, kTypeWave);
  EXPECT_EQ(a->units[0].quantityId, kQtyTime);
  EXPECT_EQ(AxisUnit::NormalCode(a->units[0].prefixCode), kPrefixMilli);
  EXPECT_EQ(a->units[1].quantityId, kQtyVoltage);
  EXPECT_EQ(a->bases[0].enabled, 0u);
  EXPECT_EQ(a->bases[1].enabled, 0u);
  ASSERT_EQ(a->pointCount, 4u);
  // t = k x 100 us, v = k.
  EXPECT_FLOAT_EQ(a->x->samples[3], 300e-6f);
  EXPECT_FLOAT_EQ(a->y->samples[3], 3.0f);
  EXPECT_FLOAT_EQ(a->x->max, 300e-6f);
  EXPECT_FLOAT_EQ(a->x->displayScale, 1000.0f);
  EXPECT_FLOAT_EQ(a->y->displayScale, 1.0f);
  ASSERT_EQ(a->comments.size(), 1u);
  EXPECT_EQ(a->comments[0].str(), "Dranetz 65X Disturbance");
  EXPECT_EQ(curves[1]->pointCount, 6u);
}

TEST(Dranetz, TrendsTakeEveryRmsValueOfChannelsAToD) {
  MemoryWorld w;
  ASSERT_NE(Open(w, "/d/site.drz", WriteDrz(ThreeEvents())), nullptr);
  ASSERT_EQ(LoadKeys(w, {0}), 2);
  auto* a = dynamic_cast<TrendStackObject*>(Find(w, "RMS_A"));
  auto* b = dynamic_cast<TrendStackObject*>(Find(w, "RMS_B"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Find(w, "RMS_E"), nullptr);  // channel E never enters a trend
  // A: event 1's waveform (120), the refused event's PSEUDO (118), event 3's impulse (210).
  // The unknown record type on A is no trend point.
  ASSERT_EQ(a->pointCount, 3u);
  const float ya[] = {120.0f, 118.0f, 210.0f};
  for (std::uint32_t k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(a->x->samples[k], float(k));
    EXPECT_FLOAT_EQ(a->y->samples[k], ya[k]);
  }
  ASSERT_EQ(b->pointCount, 2u);
  EXPECT_FLOAT_EQ(b->y->samples[1], 98.0f);
  // Time stamps of each record's date and time, with the hundredths.
  ASSERT_TRUE(a->HasTimeStamps());
  EXPECT_DOUBLE_EQ(a->xPrecise[0], DateTimeStamp("07/15/03", "10:30:45.12"));
  EXPECT_DOUBLE_EQ(a->xPrecise[1] - a->xPrecise[0], 5.0);
  EXPECT_DOUBLE_EQ(a->xPrecise[2] - a->xPrecise[0], 15.0);
  // The trend is named after the first record of the file, hundredths kept.
  EXPECT_EQ(a->name3.str(), "07/15/03");
  EXPECT_EQ(a->name4.str(), "10:30:45.12");
  EXPECT_EQ(a->typeCode, kTypeTrend);
  EXPECT_EQ(a->units[0].quantityId, 2135);
  EXPECT_EQ(a->units[1].quantityId, kQtyMagnitude);
  EXPECT_FLOAT_EQ(a->x->displayScale, 1.0f);
  ASSERT_EQ(a->comments.size(), 1u);
  EXPECT_EQ(a->comments[0].str(), "Dranetz RMS Trend");
}

TEST(Dranetz, DateAndTimeTexts) {
  struct Case {
    const char* value;
    const char* date;
    const char* time;
  } cases[] = {
      {"071503", "07/15/03", "07:15:03"},
      {"10304512", "10/30/4512", "10:30:45.12"},
      {"07152003", "07/15/2003", "07:15:20.03"},
      {"7/15/03", "7/15/03", "7/15/03"},  // already a text: kept
      {"12345", "12345", "12345"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DranetzDateText(c.value), c.date) << c.value;
    EXPECT_EQ(DranetzTimeText(c.value), c.time) << c.value;
  }
  EXPECT_EQ(DranetzTypeCode("IMPULSE"), 2u);
  EXPECT_EQ(DranetzTypeCode("PSEUDOPRIME"), 4u);
  EXPECT_EQ(DranetzTypeCode("wave"), 0u);
}

TEST(Dranetz, EveryDataLineIsLoadedAndCrLfFilesReadAlike) {
  for (const std::string eol : {"\n", "\r\n"}) {
    MemoryWorld w;
    DrzRecord big = Wave("C", 9000, 1, 1);
    ASSERT_NE(Open(w, "/d/big.drz", WriteDrz({{7, {big}}}, eol)), nullptr);
    ASSERT_EQ(LoadKeys(w, {1}), 1);
    PlotableStackObject* c = Curves(w.ws)[0];
    ASSERT_EQ(c->pointCount, 9000u);
    EXPECT_FLOAT_EQ(c->y->samples[8999], 8999.0f);
    EXPECT_FLOAT_EQ(c->x->samples[8999], float(899900 * 1e-6));
    EXPECT_EQ(c->name1.str(), "7_C");
  }
}

TEST(Dranetz, LongLinesAndOddFieldsAreReadWhole) {
  MemoryWorld w;
  DrzRecord r = Wave("A", 3, 1, 1);
  r.site = std::string(300, 'S');
  // A value with a long tail of blanks after it and a third field.
  r.data[1] = "100," + std::string(200, ' ') + "42.5,extra";
  r.data[2] = "200";  // no value: 0
  auto* f = Open(w, "/d/long.drz", WriteDrz({{1, {r}}}));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->events()[0].records[0].siteId, std::string(300, 'S'));
  ASSERT_EQ(LoadKeys(w, {1}), 1);
  PlotableStackObject* c = Curves(w.ws)[0];
  ASSERT_EQ(c->pointCount, 3u);
  EXPECT_FLOAT_EQ(c->y->samples[1], 42.5f);
  EXPECT_FLOAT_EQ(c->y->samples[2], 0.0f);
}

TEST(Dranetz, BrokenFiles) {
  {
    // No event at all: refused, and the reason is given.
    MemoryWorld w;
    EXPECT_EQ(Open(w, "/d/none.drz", "\"DATE\",\"071503\"\n1,2\n"), nullptr);
  }
  {
    // The file ends inside the data of event 2's record: that record is left out and the user
    // told which file and record; event 1 loads whole.
    MemoryWorld w;
    std::vector<DrzEvent> events = {{1, {Wave("A", 4, 1, 1)}}, {2, {Wave("B", 50, 1, 1)}}};
    events[1].records[0].endOfData = false;
    events[1].records[0].endOfBlock = false;
    auto* f = Open(w, "/d/cut.drz", WriteDrz(events));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->events().size(), 2u);
    EXPECT_TRUE(f->events()[1].records.empty());
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    EXPECT_NE(w.messenger.messages[0].text.find("/d/cut.drz"), std::string::npos);
    EXPECT_NE(w.messenger.messages[0].text.find("event 2, channel B"), std::string::npos)
        << w.messenger.messages[0].text;
    LoadDialogModel d = f->BuildLoadDialog();
    EXPECT_FALSE(d.lists[0].rows[2].refusal.empty());  // nothing of event 2 to load
    w.ws.loadDialog = [](LoadDialogModel& dd) {
      dd.SelectAll();
      return dd.Accept();
    };
    EXPECT_EQ(w.ws.LoadCurrent(), 2);  // RMS_A and 1_A
    EXPECT_EQ(Find(w, "2_B"), nullptr);
    EXPECT_EQ(Find(w, "1_A")->pointCount, 4u);
  }
  {
    // Cut in a record's header: that record is left out, said once.
    MemoryWorld w;
    std::string text = WriteDrz({{1, {Wave("A", 2, 1, 1)}}});
    text += "EVENT#,2\n\"DATE\",\"071503\"\n\"TYPE\",\"PSE";
    auto* f = Open(w, "/d/cut2.drz", text);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->events()[1].records.empty());
    EXPECT_EQ(f->problems().size(), 1u);
  }
  {
    // A data line that is no number ends that record's points, and the load says where.
    MemoryWorld w;
    DrzRecord r = Wave("A", 6, 1, 1);
    r.data[3] = "garbage";
    ASSERT_NE(Open(w, "/d/bad.drz", WriteDrz({{1, {r}}})), nullptr);
    ASSERT_EQ(LoadKeys(w, {1}), 1);
    EXPECT_EQ(Curves(w.ws)[0]->pointCount, 3u);
    ASSERT_FALSE(w.messenger.messages.empty());
    EXPECT_NE(w.messenger.messages.back().text.find("line "), std::string::npos);
    EXPECT_NE(w.messenger.messages.back().text.find("/d/bad.drz"), std::string::npos);
  }
}

TEST(Dranetz, ProbeAndFormatTable) {
  const std::string text = WriteDrz(ThreeEvents());
  ProbeInput in;
  in.head =
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), std::min<std::size_t>(text.size(), 4096));
  in.size = text.size();
  EXPECT_EQ(ProbeDranetz(in).confidence, kProbeSure);
  const std::string plain = "time,value\n0,1\n";
  in.head = std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
  EXPECT_EQ(ProbeDranetz(in).confidence, kProbeNot);
  // A .txt holding an export opens with this reader by its content.
  MemoryWorld w;
  w.files.Put("/d/export.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  DataFile* r = w.ws.OpenPath("/d/export.txt", nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ReaderName(), "Dranetz65XASCIIDataFile");
}

// --- DADisp ----------------------------------------------------------------------------------

struct DatFile {
  std::vector<std::string> names = {"VOLT_A", "CURR_A"};
  std::vector<std::string> units = {"VOLTS", "AMPS"};
  std::uint32_t samples = 4;
  std::string interval = "0.001";
  std::string comment = "Feeder 12 trip";
  // Value of sample k of signal s.
  double (*value)(int s, int k) = [](int s, int k) { return 10.0 * (s + 1) + k; };
  int dataLines = -1;  // -1: every sample
  bool swapHeader = false;
};

std::string WriteDat(const DatFile& f) {
  std::string names, units;
  for (const std::string& n : f.names) names += (names.empty() ? "" : ",") + n;
  for (const std::string& u : f.units) units += (units.empty() ? "" : ",") + u;
  std::vector<std::string> header = {"FILE_TYPE ASCII",
                                     "DATASET TEST1",
                                     "VERSION Nxt",
                                     "DATE 07-15-03",
                                     "TIME 10:30:45.12",
                                     "NUM_SIGS " + std::to_string(f.names.size()),
                                     "STORAGE_MODE SEQUENTIAL",
                                     "NUM_SAMPS " + std::to_string(f.samples),
                                     "SIGNAL " + names,
                                     "VERT_UNITS " + units,
                                     "HORZ_UNITS Sec",
                                     "INTERVAL " + f.interval,
                                     "COMMENT " + f.comment,
                                     "DATA"};
  if (f.swapHeader) std::swap(header[3], header[4]);
  std::string s;
  for (const std::string& h : header) s += h + "\r\n";
  const int total = f.dataLines >= 0 ? f.dataLines : int(f.names.size() * f.samples);
  for (int i = 0; i < total; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g\r\n", f.value(i / int(f.samples), i % int(f.samples)));
    s += buf;
  }
  return s;
}

DADispDataFile* OpenDat(MemoryWorld& w, const std::string& path, const DatFile& f) {
  const std::string text = WriteDat(f);
  w.files.Put(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  return dynamic_cast<DADispDataFile*>(w.ws.OpenPath(path, nullptr));
}

TEST(Dadisp, HeaderAndSignalsInOrder) {
  MemoryWorld w;
  auto* f = OpenDat(w, "/x/run.DAT", DatFile{});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->dataset(), "TEST1");
  EXPECT_EQ(f->comment(), "Feeder 12 trip");
  ASSERT_EQ(f->signals().size(), 2u);
  EXPECT_EQ(f->samples(), 4u);
  EXPECT_EQ(f->horizontalUnit(), 3u);
  EXPECT_DOUBLE_EQ(f->interval(), 0.001);
  LoadDialogModel d = f->BuildLoadDialog();
  ASSERT_EQ(d.lists.size(), 1u);
  ASSERT_EQ(d.lists[0].rows.size(), 2u);
  EXPECT_TRUE(d.lists[0].rows[0].selected && d.lists[0].rows[1].selected);

  // Stack/Load puts every signal on the stack without a dialog.
  bool window = true;
  w.ws.loadDialog = [&window](LoadDialogModel& dd) {
    window = dd.showWindow;
    return true;  // as the viewer answers a dialog it does not show: the rows as they are
  };
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  EXPECT_FALSE(window);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 2u);
  // Signal 0 takes the first 4 sample lines, signal 1 the next 4.
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(curves[s]->pointCount, 4u);
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(curves[s]->y->samples[k], float(10.0 * (s + 1) + k));
      EXPECT_FLOAT_EQ(curves[s]->x->samples[k], float(k * 0.001));
    }
  }
  EXPECT_EQ(curves[0]->fullName.str(), "(VOLT_A  )(VOLTS   )(07-15-03)(10:30:45.12)(run     )(WAVE)");
  EXPECT_EQ(curves[1]->units[1].quantityId, kQtyCurrent);
  EXPECT_EQ(curves[1]->name2.str(), "AMPS");
  EXPECT_FLOAT_EQ(curves[0]->x->displayScale, 1000.0f);
  ASSERT_EQ(curves[0]->comments.size(), 3u);
  EXPECT_EQ(curves[0]->comments[0].str(), "Square D DADisp Exported Data");
  EXPECT_EQ(curves[0]->comments[1].str(), "TEST1");
  EXPECT_EQ(curves[0]->comments[2].str(), "Feeder 12 trip");
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_EQ(w.messenger.messages[0].caption, "Square D DaDisp");
  EXPECT_EQ(w.messenger.messages[0].text, "All signals loaded");
}

TEST(Dadisp, UnitWordsAndNames) {
  struct Case {
    const char* unit;
    const char* name2;
    std::uint16_t quantity;
  } cases[] = {
      {"VOLTS", "VOLTS", kQtyVoltage}, {"AMPS", "AMPS", kQtyCurrent}, {"Sec", "SEC", kQtyTime},
      {"volts", "MAG", kQtyMagnitude}, {"SEC", "MAG", kQtyMagnitude}, {"Ohms", "MAG", kQtyMagnitude},
  };
  for (const Case& c : cases) {
    MemoryWorld w;
    DatFile d;
    d.names = {"ABCDEFGHIJKLMNO"};  // 15 characters: the curve keeps 9
    d.units = {c.unit};
    ASSERT_NE(OpenDat(w, "/x/u.DAT", d), nullptr) << c.unit;
    ASSERT_EQ(w.ws.LoadCurrent(), 1) << c.unit;
    PlotableStackObject* cv = Curves(w.ws)[0];
    EXPECT_EQ(cv->name2.str(), c.name2) << c.unit;
    EXPECT_EQ(cv->units[1].quantityId, c.quantity) << c.unit;
    EXPECT_EQ(cv->name1.str(), "ABCDEFGHI");
  }
  // Fewer names and units than signals: the rest have none (MAG).
  MemoryWorld w;
  DatFile d;
  d.names = {"ONLY"};
  d.units = {"VOLTS"};
  std::string text = WriteDat(d);
  text.replace(text.find("NUM_SIGS 1"), 10, "NUM_SIGS 2");
  for (int k = 0; k < 4; ++k) text += "7\r\n";
  w.files.Put("/x/few.DAT", std::vector<std::uint8_t>(text.begin(), text.end()));
  auto* f = dynamic_cast<DADispDataFile*>(w.ws.OpenPath("/x/few.DAT", nullptr));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->signals().size(), 2u);
  EXPECT_EQ(f->signals()[1].name, "");
  EXPECT_EQ(f->signals()[1].unit, 0u);
}

TEST(Dadisp, RefusedHeaders) {
  struct Case {
    const char* what;
    std::string from, to;  // replaced in a good file
  } cases[] = {
      {"DATE and TIME swapped", "DATE 07-15-03\r\nTIME 10:30:45.12", "TIME 10:30:45.12\r\nDATE 07-15-03"},
      {"binary file type", "FILE_TYPE ASCII", "FILE_TYPE BINARY"},
      {"no signals", "NUM_SIGS 2", "NUM_SIGS 0"},
      {"count not a number", "NUM_SAMPS 4", "NUM_SAMPS four"},
      {"more samples than the file can hold", "NUM_SAMPS 4", "NUM_SAMPS 4000000000"},
      {"storage mode", "SEQUENTIAL", "INTERLACED"},
      {"interval", "INTERVAL 0.001", "INTERVAL x"},
      {"no DATA line", "\r\nDATA\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    MemoryWorld w;
    std::string text = WriteDat(DatFile{});
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    w.files.Put("/x/bad.DAT", std::vector<std::uint8_t>(text.begin(), text.end()));
    DADispDataFile probe;
    EXPECT_FALSE(probe.ReadCatalog(*w.files.Open("/x/bad.DAT"))) << c.what;
    EXPECT_FALSE(probe.CatalogError().empty()) << c.what;
    EXPECT_EQ(w.ws.OpenPath("/x/bad.DAT", nullptr), nullptr) << c.what;
  }
}

TEST(Dadisp, FileEndingBeforeAllSamples) {
  // Two signals of 4 samples, 6 lines of data: signal 1 is complete, signal 2 is not loaded.
  MemoryWorld w;
  DatFile d;
  d.dataLines = 6;
  ASSERT_NE(OpenDat(w, "/x/short.DAT", d), nullptr);
  EXPECT_EQ(w.ws.LoadCurrent(), 1);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->name1.str(), "VOLT_A");
  EXPECT_EQ(curves[0]->pointCount, 4u);
  ASSERT_EQ(w.messenger.messages.size(), 1u);  // and not "All signals loaded"
  EXPECT_NE(w.messenger.messages[0].text.find("/x/short.DAT"), std::string::npos);
  EXPECT_NE(w.messenger.messages[0].text.find("2 of the 4 samples"), std::string::npos)
      << w.messenger.messages[0].text;
  EXPECT_EQ(w.messenger.messages[0].icon, MessageIcon::Exclamation);
}

TEST(Dadisp, NamedLoadPicksOneSignal) {
  MemoryWorld w;
  ASSERT_NE(OpenDat(w, "/x/run.DAT", DatFile{}), nullptr);
  EXPECT_EQ(w.ws.LoadNamed("CURR_A"), 1);
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->name1.str(), "CURR_A");
  EXPECT_FLOAT_EQ(curves[0]->y->samples[0], 20.0f);
  EXPECT_TRUE(w.messenger.messages.empty());  // not "All signals loaded": one of two was asked for
}

// --- the command line -------------------------------------------------------------------------

std::filesystem::path CliDir() {
  auto dir = std::filesystem::temp_directory_path() / ("vesk_drz_cli_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(DranetzDadispCli, InfoAndLoad) {
  const auto dir = CliDir();
  std::ofstream(dir / "site.drz", std::ios::binary) << WriteDrz(ThreeEvents());
  std::ofstream(dir / "run.DAT", std::ios::binary) << WriteDat(DatFile{});
  const std::string drz = "\"" + (dir / "site.drz").string() + "\"";
  const std::string dat = "\"" + (dir / "run.DAT").string() + "\"";

  auto info = test::RunCli("info " + drz + " --json");
  ASSERT_EQ(info.exitCode, 0) << info.out;
  auto j = test::Json::Parse(info.out);
  EXPECT_EQ(j["reader"].str(), "Dranetz65XASCIIDataFile");
  ASSERT_EQ(j["lists"][0]["quantities"].size(), 4u);
  EXPECT_EQ(j["lists"][0]["quantities"][0]["row"].str(), "RMS Trends");

  auto load = test::RunCli("load " + drz + " --select \"RMS Trends\" --json");
  ASSERT_EQ(load.exitCode, 0) << load.out;
  auto l = test::Json::Parse(load.out);
  ASSERT_EQ(l["curves"].size(), 2u);
  EXPECT_EQ(l["curves"][0]["name1"].str(), "RMS_A");
  EXPECT_EQ(l["curves"][0]["points"].num(), 3);

  // An event is picked by the names of its first record and loads all its waveforms.
  auto wave = test::Json::Parse(test::RunCli("load " + drz + " --select 1_A --json").out);
  ASSERT_EQ(wave["curves"].size(), 2u);
  EXPECT_EQ(wave["curves"][1]["name1"].str(), "1_B");
  EXPECT_EQ(wave["curves"][1]["points"].num(), 6);

  // Without --select: the trends and every waveform event; the RMS event is passed over.
  auto all = test::RunCli("load " + drz + " --json");
  ASSERT_EQ(all.exitCode, 0) << all.out;
  EXPECT_EQ(test::Json::Parse(all.out)["curves"].size(), 5u);

  auto datInfo = test::RunCli("info " + dat + " --json");
  ASSERT_EQ(datInfo.exitCode, 0) << datInfo.out;
  EXPECT_EQ(test::Json::Parse(datInfo.out)["reader"].str(), "DADispDataFile");
  auto datLoad = test::RunCli("load " + dat + " --json");
  ASSERT_EQ(datLoad.exitCode, 0) << datLoad.out;
  auto dl = test::Json::Parse(datLoad.out);
  ASSERT_EQ(dl["curves"].size(), 2u);
  EXPECT_EQ(dl["curves"][1]["name1"].str(), "CURR_A");
  EXPECT_EQ(dl["curves"][1]["points"].num(), 4);
  auto one = test::Json::Parse(test::RunCli("load " + dat + " --select CURR_A --json").out);
  ASSERT_EQ(one["curves"].size(), 1u);
  EXPECT_DOUBLE_EQ(one["curves"][0]["y_first"][3].num(), 23.0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk
