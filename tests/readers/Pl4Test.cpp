// Plot files: the ATP header layouts (C-like, packed, tagged), name resolution, the EPRI
// framings, the point range, the time axis, stopping rules and the refresh; and the real ATP
// files of the shared test data against their independent expectations.
#include <gtest/gtest.h>

#include <cmath>

#include "ReaderTestUtil.h"
#include "common/Json.h"
#include "common/TestPaths.h"
#include "vesk32/readers/ATPPL4DataFile.h"
#include "vesk32/readers/EPRIPL4DataFile.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using test::Bytes;
using test::Curves;
using test::MemoryWorld;

// Number of variable columns in each ClassicAtp record, so a record is one time plus kVars floats,
// 4 * kVars + 4 = 24 bytes. Value(k, r) is unique and exact in float: column 2 of record 3 is
// 203.5.
constexpr int kVars = 5;

// Value of variable column k in record r.
float Value(int k, int r) { return float(100 * k + r) + 0.5f; }

// A C-like ATP file: B names BUSA BUSB BUSC, A names TACS1 MACH1, remap {2}; index pairs
// (1,0) (0,2) (2,3) (4,6) (0,0); `times` one record each.
Bytes ClassicAtp(const std::vector<float>& times, bool packed) {
  // The unpadded header is 121 bytes: a 19-byte date, five counts and a double (47), five 6-byte
  // names (77), the remap value (81) and ten index integers (121).
  Bytes b;
  b.text("16-DEC-26  12.00.00", 19);
  // The first two counts, 3 and 2, equal the numbers of B and A names; the third, 2 * kVars = 10,
  // equals the number of index integers written below.
  b.i32(3).i32(2).i32(2 * kVars).i32(2).i32(1).f64(0.0);
  // A names are written before B names, each in a 6-byte field.
  b.text("TACS1", 6).text("MACH1", 6);
  b.text("BUSA", 6).text("BUSB", 6).text("BUSC", 6);
  b.i32(2);
  for (int v : {1, 0, 0, 2, 2, 3, 4, 6, 0, 0}) b.i32(v);
  const std::size_t record = 4 * kVars + 4;
  // The packed layout pads with zeros so the first record starts on a multiple of the record size:
  // the 121-byte header grows to 144, six records of 24 bytes.
  if (packed)
    while (b.size() % record) b.u8(0);
  // Record r holds times[r] followed by Value(k, r) for each column k, so any number of records,
  // including one or none, can be built.
  for (std::size_t r = 0; r < times.size(); ++r) {
    b.f32(times[r]);
    for (int k = 0; k < kVars; ++k) b.f32(Value(k, int(r)));
  }
  return b;
}

// Times 0, dt, 2dt, ...; Steps(5, 0.001f) gives 0 to 0.004. Each is float(i) * dt, so tests can
// recompute the same float exactly.
std::vector<float> Steps(int n, float dt) {
  std::vector<float> t;
  for (int i = 0; i < n; ++i) t.push_back(float(i) * dt);
  return t;
}

// Collects the shown text of each row of one dialog list, in order.
std::vector<std::string> Rows(const LoadList& l) {
  std::vector<std::string> out;
  for (const auto& r : l.rows) out.push_back(r.text);
  return out;
}

// The C-like (kind 103) and packed (kind 104) layouts must give the same three lists and the same
// four curves; only the kind and the dialog title differ.
TEST(AtpPl4, ClassicLayoutsCatalogueAndLoadAllRecords) {
  for (bool packed : {false, true}) {
    MemoryWorld w;
    w.files.Put("/p/case1.pl4", ClassicAtp(Steps(5, 0.001f), packed).b);
    DataFile* r = w.ws.OpenPath("/p/case1.pl4", nullptr);
    ASSERT_NE(r, nullptr) << packed;
    auto* atp = dynamic_cast<ATPPL4DataFile*>(r);
    ASSERT_NE(atp, nullptr);
    EXPECT_EQ(atp->kind(), packed ? 104u : 103u);
    LoadDialogModel d = atp->BuildLoadDialog();
    EXPECT_EQ(d.title, packed ? "Load Packed ATP Plots" : "Load C-like ATP Plots");
    EXPECT_EQ(Rows(d.lists[0]), (std::vector<std::string>{"BUSA"}));
    EXPECT_EQ(Rows(d.lists[1]), (std::vector<std::string>{"BUSB", "(BUSB)(BUSC)"}));
    EXPECT_EQ(Rows(d.lists[2]), (std::vector<std::string>{"(TACS1)(MACH1)"}));
    EXPECT_EQ(d.range->total, 5u);
    EXPECT_EQ(d.range->end, 5);

    // Loading without a dialog hook yields four curves, one per catalogued row; they come out list
    // by list, so they take columns 0 to 3 in that order and column 4 is not checked.
    ASSERT_EQ(w.ws.LoadCurrent(), 4);
    auto c = Curves(w.ws);
    // Name parts are padded to 8 characters and the file stem "case1" fills the fifth part.
    EXPECT_EQ(c[0]->fullName.str(), "(BUSA    )(        )(Type 4  )(        )(case1   )(WAVE)");
    EXPECT_EQ(c[3]->fullName.str(), "(TACS1   )(MACH1   )(Type 9  )(        )(case1   )(WAVE)");
    const int columns[] = {0, 1, 2, 3};
    const std::uint16_t quantities[] = {kQtyVoltage, kQtyMagnitude, kQtyMagnitude, kQtyCurrent};
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(c[k]->pointCount, 5u);  // all N records
      for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(c[k]->y->samples[i], Value(columns[k], i));
        EXPECT_FLOAT_EQ(c[k]->x->samples[i], float(i) * 0.001f);
      }
      EXPECT_EQ(c[k]->units[1].quantityId, quantities[k]);
      // A 0.001 s step picks the milli prefix for the time axis, with displayScale 1000 turning
      // seconds into milliseconds.
      EXPECT_EQ(c[k]->units[0].prefixCode, kPrefixMilli);
      EXPECT_FLOAT_EQ(c[k]->x->displayScale, 1000.0f);
      EXPECT_NE(c[k]->summary, nullptr);
    }
  }
}

// The range is inclusive at both ends and clipped to the records present, the time prefix follows
// the step, and a time that falls stops the load at that record.
TEST(AtpPl4, PointRangeTimeAxisAndStoppingRules) {
  struct Case {
    const char* name;
    std::vector<float> times;
    std::int64_t start, end;
    std::vector<float> expected;
    std::uint16_t prefix;
  } cases[] = {
      {"range 1..3", Steps(6, 0.001f), 1, 3, {0.001f, 0.002f, 0.003f}, kPrefixMilli},
      {"end beyond the last record", Steps(4, 0.001f), 2, 4, {0.002f, 0.003f}, kPrefixMilli},
      {"microseconds", Steps(5, 1e-4f), 0, 5, {0.0f, 1e-4f, 2e-4f, 3e-4f, 4e-4f}, kPrefixMicro},
      {"time going back ends the load", {0.0f, 0.001f, 0.002f, 0.0015f, 0.004f}, 0, 5, {0.0f, 0.001f, 0.002f},
       kPrefixMilli},
  };
  // Range 1..3 of six records keeps records 1, 2 and 3; start 2, end 4 over four records keeps 2
  // and 3; a 1e-4 s step gives the micro prefix; in the last case 0.0015 follows 0.002, so only
  // three times load and the later 0.004 is dropped as well.
  for (const Case& c : cases) {
    MemoryWorld w;
    w.files.Put("/p/r.pl4", ClassicAtp(c.times, false).b);
    ASSERT_NE(w.ws.OpenPath("/p/r.pl4", nullptr), nullptr) << c.name;
    // The hook stands in for the user's dialog: it picks every row of list 0 (only BUSA) and sets
    // the range, so each case loads exactly one curve.
    w.ws.loadDialog = [&](LoadDialogModel& d) {
      d.lists[0].SelectAll();
      d.range->start = c.start;
      d.range->end = c.end;
      return d.Accept();
    };
    ASSERT_EQ(w.ws.LoadCurrent(), 1) << c.name;
    auto* curve = Curves(w.ws)[0];
    ASSERT_EQ(curve->pointCount, c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(curve->x->samples[i], c.expected[i]) << c.name;
    EXPECT_EQ(curve->units[0].prefixCode, c.prefix) << c.name;
  }
}

// A header with no variables, or counts the file cannot hold, is refused with what is wrong.
Bytes EpriFramed(const std::vector<std::int32_t>& counts, int records,
                 const std::vector<std::int32_t>& nodes = {}) {
  // Header payload: a 16-byte title, the given counts, an empty 8-byte name and the given node
  // numbers.
  Bytes h;
  h.text("EPRI EMTP TEST", 16);
  for (std::int32_t c : counts) h.i32(c);
  h.text("", 8, '\0');
  for (std::int32_t n : nodes) h.i32(n);
  Bytes f;
  // Wraps each payload in its byte length as a 32-bit integer, written both before and after it.
  auto rec = [&](const std::vector<std::uint8_t>& p) {
    f.i32(std::int32_t(p.size()));
    f.b.insert(f.b.end(), p.begin(), p.end());
    f.i32(std::int32_t(p.size()));
  };
  rec(h.b);
  // Each following record holds only a time, r * 0.001, with no values.
  for (int r = 0; r < records; ++r) rec(Bytes().f32(float(r) * 0.001f).b);
  return f;
}

// Each broken file must open to null with status 3 and exactly one Stop message, on one line, that
// starts with the fixed prefix and contains the reason as a substring.
TEST(Pl4, BrokenHeadersAreRefusedSayingWhy) {
  const char* kDate = "16-DEC-26  12.00.00";
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"one record only", ClassicAtp(Steps(1, 0.001f), false), "fewer than two time steps of 5 variables"},
      {"equal first times", ClassicAtp({0.0f, 0.0f, 0.001f}, false), "the time does not increase"},
      {"counts beyond the file", Bytes().text(kDate, 19).i32(1000000).i32(0).i32(2).i32(0).i32(0).f64(0),
       "need 6000055 bytes, more than the file's 47"},
      {"negative count", Bytes().text(kDate, 19).i32(-1).i32(0).i32(2).i32(0).i32(0).f64(0),
       "negative count"},
      {"ATP without variables",
       Bytes().text(kDate, 19).i32(0).i32(0).i32(0).i32(0).i32(0).f64(0).f32(0.0f).f32(0.001f).f32(0.002f),
       "the header lists no variables"},
      {"EPRI without variables", EpriFramed({1, 0, 0, 0}, 3), "the header lists no variables"},
      {"EPRI counts beyond the file", EpriFramed({1, 100000, 0, 0}, 3), "100000 nodes, 0 branches) need"},
      {"EPRI without time steps", EpriFramed({1, 1, 0, 0}, 0, {1}), "no time step follows the header"},
  };
  // In "counts beyond the file" the file is only its 47-byte header (19 date bytes, five counts,
  // one double), so a first count of 1000000 cannot fit; in the EPRI case the message reports the
  // second count as nodes.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWorld w;
    w.files.Put("/p/bad.pl4", c.bytes.b);
    int status = 0;
    EXPECT_EQ(w.ws.OpenPath("/p/bad.pl4", &status), nullptr);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    const auto& m = w.messenger.messages[0];
    EXPECT_EQ(m.icon, MessageIcon::Stop);
    EXPECT_EQ(m.text.rfind("Not a readable PL4 file: ", 0), 0u) << m.text;
    EXPECT_NE(m.text.find(c.reason), std::string::npos) << m.text;
    EXPECT_EQ(m.text.find('\n'), std::string::npos) << m.text;
  }
}

// Three records are loaded, then the file is replaced with seven; refresh must update the four
// existing curves rather than make new ones.
TEST(AtpPl4, RefreshRereadsTheGrownFileIntoTheSameCurves) {
  MemoryWorld w;
  w.files.Put("/p/run.pl4", ClassicAtp(Steps(3, 0.001f), false).b);
  ASSERT_NE(w.ws.OpenPath("/p/run.pl4", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 4);
  StackObject* first = w.ws.stack().at(0);
  // The simulation runs again and writes more records.
  w.files.Put("/p/run.pl4", ClassicAtp(Steps(7, 0.001f), false).b);
  RefreshedCurves seen;
  // The redraw hook keeps the set of refreshed curves for the checks below; its return value is
  // not examined here.
  w.ws.redrawDocuments = [&](const RefreshedCurves& r) {
    seen = r;
    return 1;
  };
  EXPECT_EQ(w.ws.RefreshFromDisk(), 4);
  EXPECT_EQ(seen.size(), 4u);
  // The stack object loaded first must be among the refreshed ones, showing that the same objects
  // were reused.
  EXPECT_TRUE(seen.count(first));
  auto* c = Curves(w.ws)[1];
  ASSERT_EQ(c->pointCount, 7u);
  EXPECT_FLOAT_EQ(c->y->samples[6], Value(1, 6));
  // The range is recomputed too: column 1 grows with r, so its new max is Value(1, 6) = 106.5.
  EXPECT_FLOAT_EQ(c->y->max, Value(1, 6));
  EXPECT_TRUE(w.messenger.messages.empty());
}

// EPRI logical content: buses "" BUSX BUSY, one node voltage (bus 2), branches 3->2 and 1->3,
// the last one of class 3; records of time and three values.
std::vector<std::uint8_t> EpriHeader(int buses = 3) {
  // With 3 buses the payload is 76 bytes: the 16-byte title, four counts (16), three 8-byte names
  // (24) and five integers (20).
  Bytes b;
  b.text("EPRI EMTP TEST", 16).i32(buses).i32(1).i32(1).i32(2);
  b.text("", 8, '\0').text("BUSX", 8).text("BUSY", 8);
  // Extra buses get the names B3, B4, ...; 40 buses add 37 names, giving a 372-byte header.
  for (int k = 3; k < buses; ++k) b.text("B" + std::to_string(k), 8);
  b.i32(2).i32(3).i32(1).i32(2).i32(3);
  return b.b;
}
// A 16-byte record: the time r * 0.002 and the values of columns 0 to 2.
std::vector<std::uint8_t> EpriRecord(int r) {
  Bytes b;
  b.f32(float(r) * 0.002f);
  for (int k = 0; k < 3; ++k) b.f32(Value(k, r));
  return b.b;
}

// Kind-100 framing: the header and then `records` records, each wrapped in 32-bit lengths as in
// EpriFramed.
Bytes Framed100(int records) {
  Bytes f;
  auto rec = [&](const std::vector<std::uint8_t>& p) {
    f.i32(std::int32_t(p.size()));
    f.b.insert(f.b.end(), p.begin(), p.end());
    f.i32(std::int32_t(p.size()));
  };
  rec(EpriHeader());
  for (int r = 0; r < records; ++r) rec(EpriRecord(r));
  return f;
}

// 'K', then segments of at most `chunk` bytes; 129 marks a record that goes on.
Bytes Framed101(int records, int buses = 3) {
  // A segment carries at most 128 payload bytes, so a last segment's marker is its length, at most
  // 128, and never collides with 129.
  const std::size_t chunk = 128;
  Bytes f;
  f.u8('K');
  auto rec = [&](const std::vector<std::uint8_t>& p) {
    // A payload of exactly 128 bytes is one segment marked 128; 256 bytes give 129 then 128. An
    // empty payload writes no segment at all.
    for (std::size_t off = 0; off < p.size(); off += chunk) {
      const std::size_t n = std::min(chunk, p.size() - off);
      const bool more = off + n < p.size();
      const std::uint8_t l = more ? 129 : std::uint8_t(n);
      f.u8(l);
      f.b.insert(f.b.end(), p.begin() + std::ptrdiff_t(off), p.begin() + std::ptrdiff_t(off + n));
      // The marker byte is repeated after the segment, as the 32-bit length is in kind 100.
      f.u8(l);
    }
  };
  rec(EpriHeader(buses));
  for (int r = 0; r < records; ++r) rec(EpriRecord(r));
  // A final byte 130 follows the last record.
  f.u8(130);
  return f;
}

// Both framings must give their own kind but the same four records, 0.002 s step, three lists and
// data.
TEST(EpriPl4, BothFramingsGiveTheSameCatalogueAndData) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t kind;
  } cases[] = {{"kind 100", Framed100(4), 100}, {"kind 101", Framed101(4), 101}};
  for (Case& c : cases) {
    MemoryWorld w;
    w.files.Put("/p/e.pl4", c.bytes.b);
    DataFile* r = w.ws.OpenPath("/p/e.pl4", nullptr);
    ASSERT_NE(r, nullptr) << c.name;
    auto* e = dynamic_cast<EPRIPL4DataFile*>(r);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->kind(), c.kind);
    EXPECT_EQ(e->total(), 4u) << c.name;
    EXPECT_FLOAT_EQ(e->timeStep(), 0.002f);
    LoadDialogModel d = e->BuildLoadDialog();
    EXPECT_EQ(d.title, "Load EMTP / ATP Plots");
    EXPECT_EQ(Rows(d.lists[0]), (std::vector<std::string>{"BUSX"}));
    EXPECT_EQ(Rows(d.lists[1]), (std::vector<std::string>{"(BUSY)(BUSX)"}));
    EXPECT_EQ(Rows(d.lists[2]), (std::vector<std::string>{"BUSY"}));
    // The range end is 3 for four records here, unlike the ATP dialog's 5 for five, yet the
    // default range still loads all four points.
    EXPECT_EQ(d.range->end, 3);
    ASSERT_EQ(w.ws.LoadCurrent(), 3) << c.name;
    auto curves = Curves(w.ws);
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(curves[k]->pointCount, 4u) << c.name;  // the default range loads every record
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(curves[k]->y->samples[i], Value(k, i)) << c.name;
    }
    EXPECT_EQ(curves[0]->fullName.str(), "(BUSX    )(        )(Type 1  )(        )(e       )(WAVE)");
    EXPECT_EQ(curves[2]->units[1].quantityId, kQtyCurrent);
  }
}

TEST(EpriPl4, SegmentsSplittingRecordsAndTruncatedFiles) {
  MemoryWorld w;
  // The 372 bytes split as 128 + 128 + 116, so the first two segments carry marker 129.
  Bytes f = Framed101(3, 40);  // a header of 372 bytes: two continued segments and a last one
  w.files.Put("/p/s.pl4", f.b);
  ASSERT_NE(w.ws.OpenPath("/p/s.pl4", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 3);
  EXPECT_FLOAT_EQ(Curves(w.ws)[1]->y->samples[2], Value(1, 2));

  // A file cut in the middle of its last record loads the whole records before it.
  MemoryWorld w2;
  Bytes g = Framed100(3);
  // The last kind-100 frame is 4 + 16 + 4 = 24 bytes; dropping 6 removes its trailing length and 2
  // payload bytes, so two whole records remain while all three curves still load.
  g.b.resize(g.b.size() - 6);
  w2.files.Put("/p/t.pl4", g.b);
  ASSERT_NE(w2.ws.OpenPath("/p/t.pl4", nullptr), nullptr);
  ASSERT_EQ(w2.ws.LoadCurrent(), 3);
  EXPECT_EQ(Curves(w2.ws)[0]->pointCount, 2u);
}

TEST(Pl4, LongFilesAreReadRunByRunUpToABackwardTime) {
  // Enough records for several reading runs, with a time that goes back at record 6000: every
  // value before it arrives in order, with its range, and nothing after it.
  constexpr int kRecords = 9000, kBack = 6000;
  std::vector<float> times = Steps(kRecords, 1e-5f);
  // Record 6000 goes back to 0, so the ATP curves stop at 6000 points; the EPRI file simply has
  // 6000 records, so all seven curves share that length.
  times[kBack] = 0.0f;
  MemoryWorld w;
  w.files.Put("/p/long.pl4", ClassicAtp(times, false).b);
  // This file ends where the ATP one stops, though with a 0.002 s step.
  w.files.Put("/p/long101.pl4", Framed101(kBack).b);
  ASSERT_NE(w.ws.OpenPath("/p/long.pl4", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 4);
  ASSERT_NE(w.ws.OpenPath("/p/long101.pl4", nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 3);
  auto curves = Curves(w.ws);
  // The ATP variables are columns 0 to 3; the EPRI ones 0 to 2.
  const int columns[] = {0, 1, 2, 3, 0, 1, 2};
  for (std::size_t c = 0; c < curves.size(); ++c) {
    SCOPED_TRACE(curves[c]->fullName.str());
    const bool atp = c < 4;
    const int k = columns[c];
    ASSERT_EQ(curves[c]->pointCount, std::uint32_t(kBack));
    ASSERT_EQ(curves[c]->y->samples.size(), std::size_t(kBack));
    ASSERT_EQ(curves[c]->x->samples.size(), std::size_t(kBack));
    // Mismatches are counted rather than asserted one by one, so a failure gives one message per
    // curve instead of thousands.
    int wrong = 0;
    for (int r = 0; r < kBack; ++r) {
      const float t = atp ? float(r) * 1e-5f : float(r) * 0.002f;
      // Exact comparison holds because the expected times use the same float(r) * step product as
      // Steps and EpriRecord.
      wrong += curves[c]->y->samples[std::size_t(r)] != Value(k, r) || curves[c]->x->samples[std::size_t(r)] != t;
    }
    EXPECT_EQ(wrong, 0);
    // Values rise with r in every column, so the min is record 0 and the max record kBack - 1; a
    // larger max would mean a record past the backward time was read.
    EXPECT_EQ(curves[c]->y->min, Value(k, 0));
    EXPECT_EQ(curves[c]->y->max, Value(k, kBack - 1));
    EXPECT_EQ(curves[c]->x->min, 0.0f);
    EXPECT_EQ(curves[c]->x->max, atp ? float(kBack - 1) * 1e-5f : float(kBack - 1) * 0.002f);
  }
}

// --- the real files ---------------------------------------------------------------------------

TEST(Pl4RealFiles, MatchTheIndependentReader) {
  VESK_REQUIRE_SHARED_TESTDATA();
  std::string error;
  test::Json expected = test::Json::ParseFile((test::SharedTestData() / "EXPECTED.json").string(), &error);
  ASSERT_TRUE(error.empty()) << error;
  // Requiring this one entry keeps the loop below from passing with no files at all.
  ASSERT_TRUE(expected["files"].has("pl4/readpl4_ex.pl4"));
  for (const auto& [key, entry] : expected["files"].members()) {
    // Only keys under "pl4/" are checked; each must open as an ATP file.
    if (key.rfind("pl4/", 0) != 0) continue;
    SCOPED_TRACE(key);
    const auto& facts = entry["facts"];
    test::DiskWorld w;
    DataFile* r = w.ws.OpenPath((test::SharedTestData() / key).string(), nullptr);
    ASSERT_NE(r, nullptr);
    auto* atp = dynamic_cast<ATPPL4DataFile*>(r);
    ASSERT_NE(atp, nullptr);
    EXPECT_EQ(atp->total(), std::uint64_t(facts["steps"].num()));
    EXPECT_NEAR(atp->timeStep(), facts["deltat"].num(), 1e-9);
    ASSERT_EQ(atp->variables().size(), facts["variables"].size());
    for (std::size_t i = 0; i < atp->variables().size(); ++i) {
      EXPECT_EQ(atp->variables()[i].first, facts["variables"][i]["from"].str()) << i;
      EXPECT_EQ(atp->variables()[i].second, facts["variables"][i]["to"].str()) << i;
      const int code = int(facts["type_codes"][i].num());
      // Type code 4 maps to class 1, 8 to class 2 and any other code to class 3.
      EXPECT_EQ(atp->variables()[i].cls, code == 4 ? 1u : code == 8 ? 2u : 3u) << i;
    }
    ASSERT_EQ(w.ws.LoadCurrent(), int(facts["nvar"].num()));
    // Curves are made list by list; find each variable's curve by its column.
    auto curves = Curves(w.ws);
    // Slots are indexed by variable column and filled by matching each curve's full name to a
    // variable's names.
    std::vector<PlotableStackObject*> byColumn(atp->variables().size());
    for (auto* c : curves)
      for (const auto& v : atp->variables())
        if (c->fullName.str() == atp->NamesOf(v).FullName()) byColumn[v.column] = c;
    const auto& t = facts["time"];
    for (auto* c : byColumn) {
      ASSERT_NE(c, nullptr);
      ASSERT_EQ(c->pointCount, std::uint32_t(t["n"].num()));
      // Times are compared to 1e-9, while the series values below must equal the expected numbers
      // once converted to float.
      for (std::size_t i = 0; i < t["first"].size(); ++i) EXPECT_NEAR(c->x->samples[i], t["first"][i].num(), 1e-9);
      EXPECT_NEAR(c->x->samples[c->pointCount - 1], t["last"].num(), 1e-9);
    }
    for (const auto& s : facts["series"].items()) {
      // Series indices in the facts start at 1, hence the minus one.
      const auto* c = byColumn[std::size_t(s["index"].num()) - 1];
      for (std::size_t i = 0; i < s["first"].size(); ++i) EXPECT_EQ(c->y->samples[i], float(s["first"][i].num()));
      EXPECT_EQ(c->y->samples[c->pointCount - 1], float(s["last"].num()));
    }
    // all_min_max is in column order, one [min, max] pair per column.
    for (std::size_t k = 0; k < facts["all_min_max"].size(); ++k) {
      EXPECT_EQ(byColumn[k]->y->min, float(facts["all_min_max"][k][0].num())) << k;
      EXPECT_EQ(byColumn[k]->y->max, float(facts["all_min_max"][k][1].num())) << k;
    }
  }
}

}  // namespace
}  // namespace vesk
