// `vesk export`: every output type from a record on disk, the chosen quantities only, and a
// one-line reason with a non-zero exit for bad input.
#include <gtest/gtest.h>

#include <cmath>

#include "ExportTestUtil.h"
#include "common/RunCli.h"
#include "pqdif/PersistController.h"
#include "tabulon/ConverterConfig.h"
#include "vesk32/export/ComtradeExport.h"

namespace vesk {
namespace {

using test::MakeWave;
using test::Pointers;

// A COMTRADE record of two channels written by our own export.
struct Record {
  test::ScratchDir dir;
  std::string cfg;
  // Two channels on a shared three-point grid, exported to the scratch folder; cfg is the written
  // .cfg, with its .dat and .hdr beside it.
  Record() {
    std::vector<std::unique_ptr<PlotableStackObject>> v;
    v.push_back(MakeWave("VA", "", kQtyVoltage, {0, 0.001, 0.002}, {0, 1, 2}));
    v.push_back(MakeWave("IB", "", kQtyCurrent, {0, 0.001, 0.002}, {5, 5.5, 6}));
    cfg = dir / "rec.cfg";
    EXPECT_TRUE(WriteComtrade(cfg, Pointers(v), ExportOptions{}));
  }
  // Quotes the path so that a folder with spaces stays one command-line argument.
  std::string Q(const std::string& name) const { return "\"" + (dir / name) + "\""; }
};

TEST(ExportCli, WritesEveryOutputType) {
  Record r;
  // Every run exports the same record; the -o extension picks the output type.
  auto run = [&](const std::string& args) { return test::RunCli("export \"" + r.cfg + "\" " + args, true); };

  auto csv = run("-o " + r.Q("out.csv"));
  ASSERT_EQ(csv.exitCode, 0) << csv.out;
  auto lines = test::SplitLines(test::ReadFile(r.dir / "out.csv"), "\r\n");
  // One header line plus one line per sample; the trailing CRLF adds no empty line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 3), "X,\"");
  EXPECT_EQ(test::SplitFields(lines[0]).size(), 3u);

  // The selector spells IB's name fields, each padded to eight characters, followed by the source
  // and type label, so only IB is exported: X plus one column.
  auto one = run("--select " + std::string("\"(IB      )(        )(        )(        )(COMTRADE)(WAVE)\"") +
                 " -o " + r.Q("one.txt"));
  ASSERT_EQ(one.exitCode, 0) << one.out;
  EXPECT_EQ(test::SplitFields(test::SplitLines(test::ReadFile(r.dir / "one.txt"), "\r\n")[0], '\t').size(),
            2u);

  auto pqd = run("-o " + r.Q("out.pqd"));
  ASSERT_EQ(pqd.exitCode, 0) << pqd.out;
  pqdif::CPQDIF_PC_FlatFile f;
  f.SetFileName(r.dir / "out.pqd");
  EXPECT_TRUE(f.Open());
  EXPECT_EQ(f.GetRecordCount(), 4);

  // With an upper-case .CFG, the companion files take upper-case extensions too.
  auto trio = run("-o " + r.Q("copy.CFG"));
  ASSERT_EQ(trio.exitCode, 0) << trio.out;
  for (const char* f : {"copy.HDR", "copy.CFG", "copy.DAT"})
    EXPECT_TRUE(std::filesystem::exists(r.dir / f)) << f;

  auto conv = run("-o " + r.Q("conv.cfg") + " --converter-config --frequency 50");
  ASSERT_EQ(conv.exitCode, 0) << conv.out;
  ConverterConfig c;
  std::string error;
  ASSERT_TRUE(LoadConverterConfig(r.dir / "conv.cfg", c, error)) << error;
  // The time series plus one series per channel.
  EXPECT_EQ(c.series.size(), 3u);
  EXPECT_EQ(c.frequency, 50);
}

TEST(ExportCli, CompressionLevelReachesThePqdifWriter) {
  Record r;
  for (int level : {1, 9}) {
    SCOPED_TRACE(level);
    const std::string out = r.dir / ("l" + std::to_string(level) + ".pqd");
    auto res = test::RunCli(
        "export \"" + r.cfg + "\" --compression-level " + std::to_string(level) + " -o \"" + out + "\"",
        true);
    ASSERT_EQ(res.exitCode, 0) << res.out;
    // The zlib header of the last record body (behind its 64-byte header) names the level class.
    pqdif::CPQDIF_PC_FlatFile f;
    f.SetFileName(out);
    ASSERT_TRUE(f.Open());
    ASSERT_EQ(f.GetRecordCount(), 4);
    const std::string bytes = test::ReadFile(out);
    // nextOffset of record 2 is where the last of the four records starts, and its body begins 64
    // bytes later. Byte 1 of that body is the zlib FLG byte, whose top two bits give the level
    // class: level 1 gives 0, level 9 gives 3.
    const std::size_t body = f.GetRecord(2)->GetHeader().nextOffset + 64u;
    ASSERT_LT(body + 1, bytes.size());
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[body + 1]) >> 6, level == 1 ? 0 : 3);
  }
}

TEST(ExportCli, BadInputGivesOneLineAndAnError) {
  Record r;
  const std::string in = "\"" + r.cfg + "\" ";
  const std::string cases[] = {
      in,                                                   // no output
      in + "-o " + r.Q("out.wmf"),                          // a type it cannot write
      in + "-o " + r.Q("out.csv") + " --converter-config",  // the flag needs .cfg
      in + "-o " + r.Q("out.csv") + " --frequency -5",
      in + "-o " + r.Q("out.csv") + " --select NOPE",
      in + "-o " + r.Q("missing/out.csv"),
      "\"" + (r.dir / "absent.cfg") + "\" -o " + r.Q("out.csv"),
      in + "-o " + r.Q("out.csv") + " --bogus",
      in + "-o " + r.Q("out.pqd") + " --compression-level 0",
      in + "-o " + r.Q("out.pqd") + " --compression-level 10",
      in + "-o " + r.Q("out.pqd") + " --compression-level 6.5",
      in + "-o " + r.Q("out.pqd") + " --compression-level fast",
  };
  for (const std::string& args : cases) {
    auto res = test::RunCli("export " + args, true);
    EXPECT_NE(res.exitCode, 0) << args;
    // Exactly one newline means the whole report is one line, and it must start with the command's
    // prefix.
    EXPECT_EQ(std::count(res.out.begin(), res.out.end(), '\n'), 1) << args << "\n" << res.out;
    EXPECT_EQ(res.out.rfind("vesk: export", 0), 0u) << res.out;
  }
  // After every failed run, the folder holds only the record's three files, so no rejected export
  // leaves output behind.
  EXPECT_EQ(r.dir.Names(), (std::vector<std::string>{"rec.cfg", "rec.dat", "rec.hdr"}));
}

}  // namespace
}  // namespace vesk
