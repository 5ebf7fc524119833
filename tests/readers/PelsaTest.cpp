// Vantro (PELSA) CSV exports: the six data kinds from files and from pasted text, the doubled
// current channels, channel counting, damaged and truncated exports, and the workspace's paste.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ReaderTestUtil.h"
#include "common/Json.h"
#include "common/RunCli.h"
#include "vesk32/readers/DateTimeStamp.h"
#include "vesk32/readers/PELSACSVDataFile.h"
#include "vesk32/readers/PastedText.h"

namespace vesk {
namespace {

using test::Curves;
using test::MemoryWorld;

// The header of an export of `kind` (a TREND export has a skipped line after each of the first
// two lines).
std::string Header(std::string_view kind, std::string_view recording = "REC1") {
  std::string h = "Vantro," + std::string(recording) + "," + std::string(kind) + "\n";
  const bool trend = kind == "TREND";
  if (trend) h += "Recorded 2020\n";
  h += "Site,FEEDER7,MAIN\n";
  if (trend) h += "Interval 10 s\n";
  h += "Exported data\n";
  return h;
}

// One channel block: its channel and count lines, `headings` heading lines, then the samples.
std::string Block(std::string_view channel, std::string_view count, int headings,
                  const std::vector<std::string>& data) {
  std::string b = std::string(channel) + "\n" + std::string(count) + "\n";
  for (int i = 0; i < headings; ++i) b += "heading " + std::to_string(i + 1) + "\n";
  for (const std::string& d : data) b += d + "\n";
  return b;
}

std::string WithCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::vector<double> Xs(const PlotableStackObject& c) {
  return {c.x->samples.begin(), c.x->samples.end()};
}
std::vector<double> Ys(const PlotableStackObject& c) {
  return {c.y->samples.begin(), c.y->samples.end()};
}

struct KindCase {
  const char* what;
  std::string text;
  std::string name2, type;
  std::uint16_t yQuantity, xQuantity;
  float xScale;
  std::vector<double> x, y, stamps;
};

std::vector<KindCase> KindCases() {
  const double t0 = DateTimeStamp("01/02/2020", "10:00:00");
  std::vector<std::string> coldLines;
  for (int k = 0; k < 10; ++k)
    coldLines.push_back("a,b," + std::to_string(k * 5) + ",d," + std::to_string(100 + k));
  return {
      {"WAVEFAULT voltage",
       Header("WAVEFAULT") +
           Block("CHANNEL,Phase A Voltage", "Samples,3", 3, {"0.000,1.5", "0.001,2.5", "0.002,3.5"}),
       "VA_WF",
       "WAVE",
       kQtyVoltage,
       kQtyTime,
       1000.0f,
       {0, 0.001, 0.002},
       {1.5, 2.5, 3.5},
       {}},
      {"WAVEFORM current, doubled",
       Header("WAVEFORM") + Block("CHANNEL,Phase B Current", "N,3", 9, {"0,10", "2,20", "4,30"}),
       "IB_WV",
       "WAVE",
       kQtyCurrent,
       kQtyTime,
       1000.0f,
       {0, 1, 2, 3, 4, 5},
       {10, 15, 20, 25, 30, 35},
       {}},
      {"TREND: x is the line, the stamp the date and time, quantity always magnitude",
       Header("TREND") +
           Block("CHANNEL,Phase C Voltage", "N,3", 3,
                 {"01/02/2020,10:00:00,120.5", "01/02/2020 10:00:10 121", "01/02/2020,10:00:20,119"}),
       "MC_TR",
       "TRND",
       kQtyMagnitude,
       2135,
       1.0f,
       {0, 1, 2},
       {120.5, 121, 119},
       {t0, t0 + 10, t0 + 20}},
      {"RMS_DEVIATION: y from the third field, phase from the word's first letter",
       Header("rms_deviation") + Block("CHANNEL,AN Voltage", "N,2", 2, {"0.5,999,7", "1.5,999,8"}),
       "VA_RD",
       "WAVE",
       kQtyVoltage,
       kQtyTime,
       1000.0f,
       {0.5, 1.5},
       {7, 8},
       {}},
      {"COLDLOAD a=10 b=8: ten lines read, eight stored, current not doubled",
       Header("COLDLOAD") + Block("CHANNEL,Phase A Current", "a,10,b,8", 4, coldLines) +
           Block("CHANNEL,Phase B Current", "a,1,b,1", 4, {"a,b,7,d,9"}),
       "IA_CL",
       "TRND",
       kQtyCurrent,
       2135,
       1.0f,
       {0, 5, 10, 15, 20, 25, 30, 35},
       {100, 101, 102, 103, 104, 105, 106, 107},
       {6000000, 6000001, 6000002, 6000003, 6000004, 6000005, 6000006, 6000007}},
      {"IMPULSE whose fourth heading is the column heading",
       Header("IMPULSE") + "CHANNEL,Phase A Voltage\nN,2\nh1\nh2\nh3\nTime,Value\n0,5\n1,6\n",
       "VA_IM",
       "WAVE",
       kQtyVoltage,
       kQtyTime,
       1000.0f,
       {0, 1},
       {5, 6},
       {}},
      {"IMPULSE whose fourth heading is the word Time alone (CR LF must not hide it)",
       Header("IMPULSE") + "CHANNEL,Phase A Voltage\nN,2\nh1\nh2\nh3\nTIME\n0,5\n1,6\n",
       "VA_IM",
       "WAVE",
       kQtyVoltage,
       kQtyTime,
       1000.0f,
       {0, 1},
       {5, 6},
       {}},
      {"IMPULSE with one more heading line",
       Header("IMPULSE") + "CHANNEL,Phase A Voltage\nN,2\nh1\nh2\nh3\nus kV\n99,99\n0,5\n1,6\n",
       "VA_IM",
       "WAVE",
       kQtyVoltage,
       kQtyTime,
       1000.0f,
       {0, 1},
       {5, 6},
       {}},
  };
}

void ExpectCase(const KindCase& c, const PlotableStackObject& curve, const std::string& source,
                const std::string& how) {
  SCOPED_TRACE(std::string(c.what) + " / " + how);
  EXPECT_EQ(curve.name1.str(), "REC1");
  EXPECT_EQ(curve.name2.str(), c.name2);
  EXPECT_EQ(curve.name3.str(), "FEEDER7");
  EXPECT_EQ(curve.name4.str(), "MAIN");
  EXPECT_EQ(curve.source.str(), source);
  EXPECT_EQ(curve.typeLabel.str(), c.type);
  EXPECT_EQ(curve.units[1].quantityId, c.yQuantity);
  EXPECT_EQ(curve.units[0].quantityId, c.xQuantity);
  EXPECT_FLOAT_EQ(curve.x->displayScale, c.xScale);
  EXPECT_FLOAT_EQ(curve.y->displayScale, 1.0f);
  EXPECT_EQ(curve.bases[1].enabled, 0u);
  ASSERT_EQ(curve.pointCount, c.x.size());
  for (std::size_t i = 0; i < c.x.size(); ++i) {
    EXPECT_NEAR(curve.x->samples[i], c.x[i], 1e-6) << i;
    EXPECT_NEAR(curve.y->samples[i], c.y[i], 1e-4) << i;
  }
  if (c.stamps.empty()) {
    EXPECT_FALSE(curve.HasPreciseX());
  } else {
    ASSERT_EQ(curve.xPrecise.size(), c.stamps.size());
    for (std::size_t i = 0; i < c.stamps.size(); ++i) EXPECT_DOUBLE_EQ(curve.xPrecise[i], c.stamps[i]) << i;
  }
  ASSERT_EQ(curve.comments.size(), 1u);
  EXPECT_EQ(curve.comments[0].str(), "PELSA Disturbance");
  EXPECT_FLOAT_EQ(curve.x->min, float(*std::min_element(c.x.begin(), c.x.end())));
  EXPECT_FLOAT_EQ(curve.y->max, float(*std::max_element(c.y.begin(), c.y.end())));
}

// Every kind read from a file and from pasted text, with LF and with CR LF line ends.
TEST(Pelsa, EachKindFromFileAndPasteWithBothLineEnds) {
  for (const KindCase& c : KindCases()) {
    for (bool crlf : {false, true}) {
      const std::string text = crlf ? WithCrLf(c.text) : c.text;
      const std::string ends = crlf ? "CR LF" : "LF";
      {
        MemoryWorld w;
        w.files.Put("/rec/event7.csv", text);
        DataFile* r = w.ws.OpenPath("/rec/event7.csv", nullptr);
        ASSERT_NE(dynamic_cast<PELSACSVDataFile*>(r), nullptr) << c.what << " " << ends;
        ASSERT_GE(w.ws.LoadCurrent(), 1) << c.what;
        ASSERT_FALSE(Curves(w.ws).empty());
        ExpectCase(c, *Curves(w.ws)[0], "event7", "file, " + ends);
        EXPECT_EQ(Curves(w.ws)[0]->path.str(), "/rec/event7.csv");
        EXPECT_TRUE(w.messenger.messages.empty()) << w.messenger.Texts().front();
      }
      {
        MemoryWorld w;
        std::vector<StackObject*> listed;
        bool byLetter = false;
        ASSERT_TRUE(w.ws.PasteText(text, listed, &byLetter)) << c.what << " " << ends;
        EXPECT_TRUE(byLetter);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed[0], w.ws.stack().at(0));
        ExpectCase(c, *Curves(w.ws)[0], "CLIP", "paste, " + ends);
        EXPECT_EQ(Curves(w.ws)[0]->path.str(), "");
      }
    }
  }
}

// The doubled current channels beyond the three-sample example: two samples, one sample, and
// two samples at the same time (no line through them).
TEST(Pelsa, DoubledCurrentChannelsLastPoint) {
  struct Case {
    const char* what;
    std::vector<std::string> data;
    std::vector<double> x, y;
  } cases[] = {
      {"two samples", {"0,10", "2,20"}, {0, 1, 2, 3}, {10, 15, 20, 25}},
      {"one sample repeats", {"4,7"}, {4, 4}, {7, 7}},
      {"same time: the last value holds", {"1,3", "1,9"}, {1, 1, 1, 1}, {3, 6, 9, 9}},
      {"falling current", {"0,30", "1,20", "2,10"}, {0, 0.5, 1, 1.5, 2, 2.5}, {30, 25, 20, 15, 10, 5}},
  };
  for (const Case& c : cases) {
    for (const char* kind : {"WAVEFAULT", "IMPULSE"}) {
      MemoryWorld w;
      const int headings = std::string(kind) == "IMPULSE" ? 4 : 3;
      std::vector<std::string> data = c.data;
      if (headings == 4) data.insert(data.begin(), "Time,Amps");  // read as the fourth heading
      const std::string text =
          Header(kind) + Block("CHANNEL,Phase A Current", "N," + std::to_string(c.data.size()), 3, data);
      std::vector<StackObject*> listed;
      ASSERT_TRUE(w.ws.PasteText(text, listed)) << c.what << " " << kind;
      auto* curve = Curves(w.ws)[0];
      EXPECT_EQ(Xs(*curve), c.x) << c.what << " " << kind;
      EXPECT_EQ(Ys(*curve), c.y) << c.what << " " << kind;
    }
  }
}

// Only lines whose first field is exactly CHANNEL count; a heading with the word in another case
// or followed by a number is data to pass over, and the channel count decides how many blocks
// are read.
TEST(Pelsa, ChannelCounting) {
  const std::string text = Header("WAVEFAULT") +
                           "CHANNEL,Phase A Voltage\nN,2\nchannel,one\nCHANNEL 1,two\nChannel\n0,1\n1,2\n"
                           "CHANNEL\tPhase B Voltage\nN,1\nh\nh\nh\n0,3\n";
  PelsaHeader h;
  std::string error;
  ASSERT_TRUE(ParsePelsaHeader(text, false, h, error)) << error;
  EXPECT_EQ(h.channelLines, 2u);
  PelsaParse p = ParsePelsa(text, false, "/a.csv", "a");
  ASSERT_EQ(p.channels.size(), 2u);
  EXPECT_TRUE(p.lastBlockRead);
  EXPECT_EQ(p.channels[1].names.name2, "VB_WF");
  ASSERT_TRUE(p.channels[1].curve);
  EXPECT_EQ(p.channels[1].curve->y->samples[0], 3.0f);
  // Quantity words in any case; an unknown word is a magnitude.
  const std::string kinds = Header("WAVEFAULT") + Block("CHANNEL,Phase X VOLTAGE", "N,1", 3, {"0,1"}) +
                            Block("CHANNEL,Phase Y current", "N,1", 3, {"0,1"}) +
                            Block("CHANNEL,Phase Z Power", "N,1", 3, {"0,1"});
  p = ParsePelsa(kinds, false, "", "s");
  ASSERT_EQ(p.channels.size(), 3u);
  EXPECT_EQ(p.channels[0].names.name2, "VX_WF");
  EXPECT_EQ(p.channels[1].names.name2, "IY_WF");
  EXPECT_EQ(p.channels[1].curve->pointCount, 2u);  // a current channel
  EXPECT_EQ(p.channels[2].names.name2, "MZ_WF");
  EXPECT_EQ(p.channels[2].quantity, kQtyMagnitude);
}

// Empty lines: text from memory passes over them anywhere; in a file they are lines.
TEST(Pelsa, EmptyLinesInMemoryAndInFiles) {
  const std::string text =
      "Vantro,REC1,WAVEFAULT\n\n\r\nSite,FEEDER7,MAIN\n\nExported\n\n"
      "CHANNEL,Phase A Voltage\n\nN,2\nh\n\nh\nh\n0,1\n\n1,2\n";
  MemoryWorld w;
  std::vector<StackObject*> listed;
  ASSERT_TRUE(w.ws.PasteText(text, listed));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(Ys(*Curves(w.ws)[0]), (std::vector<double>{1, 2}));

  // In a file the empty second line is the second header line, which lacks its texts.
  w.files.Put("/r/e.csv", text);
  int status = 0;
  EXPECT_EQ(w.ws.OpenPath("/r/e.csv", &status), nullptr);
  PelsaHeader h;
  std::string error;
  EXPECT_FALSE(ParsePelsaHeader(text, false, h, error));
  EXPECT_NE(error.find("second header line"), std::string::npos) << error;

  // An empty line among a file's samples is a sample line without fields: that channel is
  // dropped, its lines passed over, and the next channel read.
  const std::string gap = Header("WAVEFAULT") +
                          Block("CHANNEL,Phase A Voltage", "N,3", 3, {"0,1", "", "2,3"}) +
                          Block("CHANNEL,Phase B Voltage", "N,1", 3, {"0,9"});
  PelsaParse p = ParsePelsa(gap, false, "", "s");
  ASSERT_EQ(p.channels.size(), 2u);
  EXPECT_FALSE(p.channels[0].curve);
  ASSERT_TRUE(p.channels[1].curve);
  EXPECT_EQ(p.channels[1].curve->y->samples[0], 9.0f);
  EXPECT_TRUE(p.lastBlockRead);
}

// Pasting the same text twice adds nothing and lists the curves of the first paste.
TEST(Pelsa, PasteTwiceListsTheCurvesAlreadyThere) {
  const std::string text = Header("WAVEFORM") + Block("CHANNEL,Phase A Voltage", "N,2", 9, {"0,1", "1,2"}) +
                           Block("CHANNEL,Phase A Current", "N,2", 9, {"0,5", "1,6"});
  MemoryWorld w;
  std::vector<StackObject*> first, second;
  ASSERT_TRUE(w.ws.PasteText(text, first));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(w.ws.stack().size(), 2u);
  const DataFile* reader = w.ws.current();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->name, "Clipboard");
  EXPECT_EQ(reader->path, "Clipboard");
  EXPECT_EQ(w.ws.titleName, "Clipboard");
  ASSERT_TRUE(w.ws.PasteText(text, second));
  EXPECT_EQ(w.ws.stack().size(), 2u);
  EXPECT_EQ(second, first);
  EXPECT_NE(w.ws.current(), reader);  // a new clipboard reader all the same
}

// A failed paste leaves the current reader and the stack alone; Stack/Load with the clipboard
// reader reads its kept text again.
TEST(Pelsa, FailedPasteKeepsTheFileAndLoadRereadsThePaste) {
  MemoryWorld w;
  const std::string text = Header("WAVEFAULT") + Block("CHANNEL,Phase A Voltage", "N,2", 3, {"0,1", "1,2"});
  w.files.Put("/r/file.csv", text);
  DataFile* file = w.ws.OpenPath("/r/file.csv", nullptr);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 1);
  std::vector<StackObject*> listed{nullptr};
  for (std::string bad :
       {std::string(), std::string("no separators here"), std::string("Dear reader,\nthis is a letter.\n"),
        std::string("Vantro,REC1,SPECTRUM\nSite,A,B\nx\nCHANNEL,Phase A Voltage\n"), Header("WAVEFAULT"),
        Header("WAVEFAULT") + "CHANNEL,Phase A Voltage\nN,5\nh\n"}) {
    EXPECT_FALSE(w.ws.PasteText(bad, listed)) << bad;
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(w.ws.current(), file);
    EXPECT_EQ(w.ws.stack().size(), 1u);
  }
  ASSERT_TRUE(w.ws.PasteText(text, listed));
  ASSERT_EQ(w.ws.stack().size(), 2u);  // the same channel, from source CLIP
  EXPECT_EQ(Curves(w.ws)[1]->source.str(), "CLIP");
  ASSERT_TRUE(w.ws.stack().RemoveCurve(listed[0]));
  EXPECT_EQ(w.ws.LoadCurrent(), 1);
  ASSERT_EQ(w.ws.stack().size(), 2u);
  EXPECT_EQ(Curves(w.ws)[1]->source.str(), "CLIP");
  EXPECT_EQ(Ys(*Curves(w.ws)[1]), (std::vector<double>{1, 2}));
}

// The reader for pasted text takes PELSA exports and nothing else yet.
TEST(Pelsa, ReaderForPastedText) {
  EXPECT_NE(ReaderForPastedText(Header("TREND")), nullptr);
  auto r = ReaderForPastedText(Header("impulse") + "CHANNEL,Phase A Voltage\n");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name, "Clipboard");
  EXPECT_TRUE(r->GraphsByNameLetter());
  EXPECT_EQ(ReaderForPastedText("Vantro,REC1,SPECTRUM\nSite,A,B\nx\n"), nullptr);
  EXPECT_EQ(ReaderForPastedText("Vantro,REC1,WAVEFORM\nSite only\nx\n"), nullptr);
}

// A data kind the recorder has but this reader does not: its own message, then the failed open.
TEST(Pelsa, UnsupportedKindInAFile) {
  MemoryWorld w;
  w.files.Put("/r/spec.csv", "Vantro,REC1,SPECTRUM\nSite,A,B\nx\nCHANNEL,Phase A Voltage\n");
  int status = 0;
  EXPECT_EQ(w.ws.OpenPath("/r/spec.csv", &status), nullptr);
  const auto texts = w.messenger.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Sorry, unsupported PELSA Data Type.");
  Workspace::ReportOpenStatus(status, "/r/spec.csv");
  EXPECT_NE(w.messenger.Texts().back().find("/r/spec.csv"), std::string::npos);
}

// Lines are read whole, however long: a 127-character limit would split these lines and shift
// every following sample. Header texts keep the recorder's 15 bytes; channel names are not cut.
TEST(Pelsa, LongLinesAndLongTexts) {
  std::string pad;
  for (int i = 0; i < 60; ++i) pad += ",0.000";
  const std::string text = Header("WAVEFAULT", "RECORDING_NAME_LONGER_THAN_15") +
                           Block("CHANNEL,Phase LONGPHASETEXT_ONE Voltage" + pad, "N,2" + pad, 3,
                                 {"0" + pad.substr(0, 1) + "1" + pad, "1,2" + pad}) +
                           Block("CHANNEL,Phase LONGPHASETEXT_TWO Voltage", "N,1", 3, {"0,7" + pad + pad});
  MemoryWorld w;
  w.files.Put("/r/long.csv", text);
  ASSERT_NE(w.ws.OpenPath("/r/long.csv", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  auto curves = Curves(w.ws);
  EXPECT_EQ(curves[0]->name1.str(), "RECORDING_NAME_");
  EXPECT_EQ(curves[0]->name2.str(), "VLONGPHASETEXT_ONE_WF");
  EXPECT_EQ(curves[1]->name2.str(), "VLONGPHASETEXT_TWO_WF");
  EXPECT_EQ(Ys(*curves[0]), (std::vector<double>{1, 2}));
  EXPECT_EQ(Ys(*curves[1]), (std::vector<double>{7}));
}

// Every export cut at a line end: each curve that loads is the whole channel, equal to the one
// the full export gives, and a channel cut short makes no curve. Cuts inside a line never crash
// and never leave a curve whose arrays disagree with its point count.
TEST(Pelsa, TruncatedExports) {
  for (const KindCase& c : KindCases()) {
    const std::string full = c.text + Block("CHANNEL,Phase C Current", "N,2 a,2", c.type == "TRND" ? 3 : 9,
                                            {"1,2,3,4,5", "2,3,4,5,6"});
    const PelsaParse whole = ParsePelsa(full, false, "", "s");
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
      for (bool memory : {false, true}) {
        const PelsaParse p = ParsePelsa(std::string_view(full).substr(0, cut), memory, "", "s");
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
          const PlotableStackObject* got = p.channels[i].curve.get();
          if (!got) continue;
          ASSERT_TRUE(got->x && got->y);
          ASSERT_EQ(got->x->samples.size(), got->pointCount);
          ASSERT_EQ(got->y->samples.size(), got->pointCount);
          if (!got->xPrecise.empty()) {
            ASSERT_EQ(got->xPrecise.size(), got->pointCount);
          }
          if (memory || cut == 0 || (cut < full.size() && full[cut - 1] != '\n')) continue;
          SCOPED_TRACE(std::string(c.what) + " cut at " + std::to_string(cut));
          ASSERT_LT(i, whole.channels.size());
          const PlotableStackObject& want = *whole.channels[i].curve;
          EXPECT_EQ(Xs(*got), Xs(want));
          EXPECT_EQ(Ys(*got), Ys(want));
          EXPECT_EQ(got->xPrecise, want.xPrecise);
        }
      }
    }
  }
}

// Counts larger than the text allocate nothing up front: the block just runs out of lines.
TEST(Pelsa, HugeAndNegativeCounts) {
  for (std::string count : {"N,4000000000", "N,99999999999999999999", "N,-3", "a,-1,b,2", "N"}) {
    const std::string text = Header("WAVEFAULT") + Block("CHANNEL,Phase A Voltage", count, 3, {"0,1", "1,2"});
    PelsaParse p = ParsePelsa(text, false, "", "s");
    EXPECT_TRUE(p.error.empty()) << count;
    EXPECT_TRUE(p.channels.empty()) << count;
    EXPECT_FALSE(p.lastBlockRead) << count;
  }
}

// A file loads every channel without a dialog; the catalogue lists them for named loads.
TEST(Pelsa, FileCatalogueAndNamedLoad) {
  const std::string text = Header("WAVEFORM") + Block("CHANNEL,Phase A Voltage", "N,2", 9, {"0,1", "1,2"}) +
                           Block("CHANNEL,Phase A Current", "N,2", 9, {"0,5", "1,6"}) +
                           Block("CHANNEL,Phase B Voltage", "N,1", 9, {"0,7"});
  MemoryWorld w;
  w.files.Put("/r/three.csv", text);
  auto* r = dynamic_cast<PELSACSVDataFile*>(w.ws.OpenPath("/r/three.csv", nullptr));
  ASSERT_NE(r, nullptr);
  LoadDialogModel d = r->BuildLoadDialog();
  ASSERT_EQ(d.lists.size(), 1u);
  ASSERT_EQ(d.lists[0].rows.size(), 3u);
  EXPECT_EQ(d.lists[0].rows[1].text, "IA_WV");
  EXPECT_EQ(d.lists[0].rows[1].names.FullName(),
            StackObject::BuildFullName("REC1", "IA_WV", "FEEDER7", "MAIN", "three", "WAVE"));
  EXPECT_EQ(w.ws.LoadNamed("IA_WV"), 1);
  ASSERT_EQ(w.ws.stack().size(), 1u);
  EXPECT_EQ(Curves(w.ws)[0]->pointCount, 4u);
  // Stack/Load: every channel (the one loaded already is refused by name, once). The dialog asks
  // for no window and comes with every row chosen, so the viewer's face returns at once.
  w.ws.loadDialog = [](LoadDialogModel& d) -> bool {
    EXPECT_FALSE(d.showWindow);
    EXPECT_EQ(d.SelectedCount(), 3u);
    return !d.showWindow;
  };
  EXPECT_EQ(w.ws.LoadCurrent(), 2);
  EXPECT_EQ(w.ws.stack().size(), 3u);
  // The file shrank under the viewer: nothing of it is used, and the user is told.
  w.files.Put("/r/three.csv", Header("WAVEFORM") + Block("CHANNEL,Phase C Voltage", "N,1", 9, {"0,1"}));
  w.messenger.messages.clear();
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  ASSERT_EQ(w.messenger.Texts().size(), 1u);
  EXPECT_NE(w.messenger.Texts()[0].find("changed while it was being read"), std::string::npos);
  // Gone: said with the file's name.
  w.files.files.erase("/r/three.csv");
  w.messenger.messages.clear();
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  ASSERT_EQ(w.messenger.Texts().size(), 1u);
  EXPECT_EQ(w.messenger.Texts()[0], "The file /r/three.csv could not be opened.");
  EXPECT_EQ(w.ws.stack().size(), 3u);
}

// `vesk load -` and `vesk info -` read standard input as the viewer's paste reads the
// clipboard; a file's channels are chosen with --select though the viewer loads them all.
TEST(Pelsa, CommandLineReadsStandardInput) {
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_pelsa_cli_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string text =
      WithCrLf(Header("WAVEFORM") + Block("CHANNEL,Phase A Voltage", "N,2", 9, {"0,1", "1,2"}) +
               Block("CHANNEL,Phase A Current", "N,3", 9, {"0,10", "2,20", "4,30"}));
  std::ofstream(dir / "event.csv", std::ios::binary) << text;
  std::ofstream(dir / "letter.txt", std::ios::binary) << "Dear reader,\nthis is a letter.\n";
  const std::string event = "\"" + (dir / "event.csv").string() + "\"";

  auto load = test::RunCli("load - --json < " + event);
  ASSERT_EQ(load.exitCode, 0) << load.out;
  auto l = test::Json::Parse(load.out);
  ASSERT_EQ(l["curves"].size(), 2u) << load.out;
  EXPECT_EQ(l["curves"][0]["name2"].str(), "VA_WV");
  EXPECT_EQ(l["curves"][1]["name2"].str(), "IA_WV");
  EXPECT_EQ(l["curves"][1]["source"].str(), "CLIP");
  EXPECT_EQ(l["curves"][1]["points"].num(), 6);
  EXPECT_EQ(l["curves"][1]["y_max"].num(), 35);

  auto one = test::Json::Parse(test::RunCli("load - --select IA_WV --json < " + event).out);
  ASSERT_EQ(one["curves"].size(), 1u);
  EXPECT_EQ(one["curves"][0]["name2"].str(), "IA_WV");
  auto none = test::RunCli("load - --select XX < " + event, true);
  EXPECT_NE(none.exitCode, 0);
  EXPECT_NE(none.out.find("XX"), std::string::npos) << none.out;

  auto info = test::RunCli("info - --json < " + event);
  ASSERT_EQ(info.exitCode, 0) << info.out;
  auto j = test::Json::Parse(info.out);
  EXPECT_EQ(j["reader"].str(), "PELSACSVDataFile");
  EXPECT_EQ(j["format"]["key"].str(), "pelsa-csv");
  ASSERT_EQ(j["lists"][0]["quantities"].size(), 2u);
  EXPECT_EQ(j["lists"][0]["quantities"][1]["source"].str(), "CLIP");

  // A spreadsheet selection on standard input: columns of numbers, one curve per column; --select
  // answers the curves the paste listed, by their names.
  std::ofstream(dir / "selection.tsv", std::ios::binary)
      << "t\tVa [V]\tIa [A]\r\n0\t1,5\t2\r\n0,001\t2,5\t3\r\n";
  auto cols = test::Json::Parse(
      test::RunCli("load - --select Ia --json < \"" + (dir / "selection.tsv").string() + "\"").out);
  ASSERT_EQ(cols["curves"].size(), 1u);
  EXPECT_EQ(cols["curves"][0]["name1"].str(), "Ia");
  EXPECT_EQ(cols["curves"][0]["source"].str(), "CLIP");
  EXPECT_EQ(cols["curves"][0]["points"].num(), 2);

  auto bad = test::RunCli("load - < \"" + (dir / "letter.txt").string() + "\"", true);
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.out.find("standard input"), std::string::npos) << bad.out;

  // The file itself: every channel by default, one with --select.
  auto file = test::Json::Parse(test::RunCli("load " + event + " --select IA_WV --json").out);
  ASSERT_EQ(file["curves"].size(), 1u);
  EXPECT_EQ(file["curves"][0]["source"].str(), "event");
  auto all = test::Json::Parse(test::RunCli("load " + event + " --json").out);
  EXPECT_EQ(all["curves"].size(), 2u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vesk
