// Long exports show progress with Cancel: a cancel leaves no file (an existing target stays as it
// was) and is reported as cancelled; short exports show nothing. The PQDIF compression level is
// the caller's, and every level reads back the same values.
#include <gtest/gtest.h>

#include <cmath>

#include "ExportTestUtil.h"
#include "pqdif/Record.h"
#include "vesk32/export/GraphExport.h"
#include "vesk32/export/PqdifExport.h"

namespace vesk {
namespace {

using test::MakeWave;
using test::Pointers;

// Two waveforms of n noisy samples: several progress steps of every writer.
std::vector<std::unique_ptr<PlotableStackObject>> Waves(int n) {
  std::vector<double> t, a, b;
  std::uint32_t seed = 12345;
  for (int k = 0; k < n; ++k) {
    seed = seed * 1664525u + 1013904223u;
    t.push_back(k / 7680.0);
    a.push_back(170e3 * std::sin(2 * M_PI * 60 * t.back()) + double(seed >> 20));
    b.push_back(1.2 * std::cos(2 * M_PI * 60 * t.back()) + double(seed >> 24) * 1e-3);
  }
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  v.push_back(MakeWave("VA", "", kQtyVoltage, t, a));
  v.push_back(MakeWave("IB", "", kQtyCurrent, t, b));
  return v;
}

struct Format {
  const char* name;
  int id;
  const char* file;
  std::vector<std::string> written;
};

const Format kFormats[] = {
    {"text", kFormatText, "out.txt", {"out.txt"}},
    {"CSV", kFormatCsv, "out.csv", {"out.csv"}},
    {"COMTRADE", kFormatComtrade, "out.cfg", {"out.cfg", "out.dat", "out.hdr"}},
    {"PQDIF", kFormatPqdif, "out.pqd", {"out.pqd"}},
};

TEST(ExportProgress, ACancelLeavesNoFileAndIsReportedAsCancelled) {
  const auto v = Waves(100000);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    test::ScratchDir dir;
    // An earlier export of the same name is kept as it was.
    for (const std::string& name : f.written) test::WriteFile(dir / name, "old " + name);
    RecordingMessenger m;
    m.cancelAtPosition = 1;
    ScopedMessenger scope(m);
    ExportOptions o;
    o.progressFrom = 0;
    const GraphExportResult r = ExportGraphCurves(dir / f.file, f.id, Pointers(v), o);
    EXPECT_EQ(r.code, kExportCancelled) << r.error;
    EXPECT_NE(r.error.find("cancelled"), std::string::npos) << r.error;
    EXPECT_EQ(m.progressBegins, 1);
    EXPECT_EQ(m.progressEnds, 1);
    EXPECT_EQ(dir.Names(), f.written);  // no temporary file left behind
    for (const std::string& name : f.written) EXPECT_EQ(test::ReadFile(dir / name), "old " + name);
  }
}

TEST(ExportProgress, LongExportsShowProgressToTheEndAndShortOnesNone) {
  const auto v = Waves(100000);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    for (bool shown : {true, false}) {
      test::ScratchDir dir;
      RecordingMessenger m;
      ScopedMessenger scope(m);
      ExportOptions o;
      o.progressFrom = shown ? 1000 : 1000000;
      const GraphExportResult r = ExportGraphCurves(dir / f.file, f.id, Pointers(v), o);
      EXPECT_EQ(r.code, kExportDone) << r.error;
      EXPECT_EQ(dir.Names(), f.written);
      EXPECT_EQ(m.progressBegins, shown ? 1 : 0);
      EXPECT_EQ(m.progressEnds, m.progressBegins);
      if (shown) {
        EXPECT_GT(m.lastProgress, 0u);
      }
    }
  }
}

// The zlib level class (FLEVEL of the stream header: 0 fastest, 2 default, 3 slowest) of every
// compressed record body of a PQDIF file.
std::vector<int> BodyLevelClasses(const std::string& bytes) {
  std::vector<int> out;
  std::size_t at = 0;
  while (at + 64 + 2 <= bytes.size()) {
    const auto* h = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
    const pqdif::RecordHeader header = pqdif::RecordHeader::Decode(h);
    if (at > 0) out.push_back(h[65] >> 6);  // the container is stored as it is
    if (header.nextOffset <= at) break;
    at = header.nextOffset;
  }
  return out;
}

TEST(ExportProgress, PqdifCompressionLevelIsTheCallersAndReadersTakeEveryLevel) {
  const auto v = Waves(20000);
  EXPECT_EQ(ExportOptions{}.pqdifCompressionLevel, 6);
  struct Case {
    int level, levelClass;
  } cases[] = {{1, 0}, {6, 2}, {9, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    test::ScratchDir dir;
    ExportOptions o;
    o.now = 1700000000;
    o.pqdifCompressionLevel = c.level;
    ASSERT_TRUE(WritePqdif(dir / "out.pqd", Pointers(v), o));
    EXPECT_EQ(BodyLevelClasses(test::ReadFile(dir / "out.pqd")), std::vector<int>(3, c.levelClass));
    test::ReadBack back;
    ASSERT_TRUE(back.Load(dir / "out.pqd"));
    ASSERT_EQ(back.curves.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(back.curves[i]->x->samples, v[i]->x->samples);
      EXPECT_EQ(back.curves[i]->y->samples, v[i]->y->samples);
    }
  }
}

}  // namespace
}  // namespace vesk
