// `vesk` run with a decimal-comma locale in its environment (it takes the user's locale, as the
// windowed programs do) writes and reads numbers exactly as in the C locale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/DecimalCommaLocale.h"
#include "common/Json.h"
#include "common/RunCli.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A small ASCII COMTRADE record whose values and times have fractions: 0.25 V steps, 1 kHz.
fs::path WriteRecord() {
  const fs::path dir = fs::temp_directory_path() / ("vesk_cli_decimal_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "rec.cfg")
      << "ST,9,1999\n1,1A,0D\n1,VA,A,BUS,V,0.25,0.5,0,-99,99,1,1,P\n50\n1\n1000,4\n"
         "01/02/2020,10:00:00\n01/02/2020,10:00:00\nASCII\n1\n";
  std::ofstream(dir / "rec.dat") << "1,0,2\n2,1000,-3\n3,2000,7\n4,3000,1\n";
  return dir;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a command prints and the files it writes into `out`, run under `locale`.
struct LocaleRun {
  test::CliResult load, json, exportText, exportComtrade;
  std::string text, dat, cfg;
};

LocaleRun RunAll(const fs::path& dir, const char* locale) {
  test::ScopedLocaleEnvironment env(locale);
  const fs::path out = dir / (std::string("out-") + locale);
  fs::create_directories(out);
  const std::string rec = "\"" + (dir / "rec.cfg").string() + "\"";
  LocaleRun r;
  r.load = test::RunCli("load " + rec + " --csv", true);
  r.json = test::RunCli("load " + rec + " --json", true);
  r.exportText = test::RunCli("export " + rec + " -o \"" + (out / "a.csv").string() + "\"", true);
  r.exportComtrade =
      test::RunCli("export " + rec + " --frequency 50.5 -o \"" + (out / "b.cfg").string() + "\"", true);
  r.text = ReadFile(out / "a.csv");
  r.dat = ReadFile(out / "b.dat");
  r.cfg = ReadFile(out / "b.cfg");
  return r;
}

TEST(DecimalCommaCli, LoadAndExportWriteTheSameBytesAsInTheCLocale) {
  if (!test::HaveDecimalCommaLocale()) GTEST_SKIP() << VESK_DECIMAL_COMMA_SKIP_REASON;
  const fs::path dir = WriteRecord();
  const LocaleRun c = RunAll(dir, "C");
  const LocaleRun de = RunAll(dir, test::kDecimalCommaLocale);
  for (const LocaleRun* r : {&c, &de}) {
    ASSERT_EQ(r->load.exitCode, 0) << r->load.out;
    ASSERT_EQ(r->json.exitCode, 0) << r->json.out;
    ASSERT_EQ(r->exportText.exitCode, 0) << r->exportText.out;
    ASSERT_EQ(r->exportComtrade.exitCode, 0) << r->exportComtrade.out;
  }

  // The values themselves: 0.25 * raw + 0.5 at 0, 1, 2, 3 ms.
  EXPECT_EQ(de.load.out.substr(de.load.out.find("\r\n") + 2, 8), "0,1\r\n0.0") << de.load.out;
  EXPECT_NE(de.load.out.find(",-0.25\r\n"), std::string::npos) << de.load.out;
  EXPECT_NE(de.load.out.find(",2.25\r\n"), std::string::npos) << de.load.out;
  const test::Json j = test::Json::Parse(de.json.out);
  ASSERT_EQ(j["curves"].size(), 1u) << de.json.out;
  EXPECT_EQ(j["curves"][0]["y_first"][1].num(), -0.25);
  EXPECT_EQ(j["curves"][0]["y_min"].num(), -0.25);
  EXPECT_NEAR(j["curves"][0]["x_last"].num(), 0.003, 1e-9);
  EXPECT_NE(de.text.find(",-0.25\r\n"), std::string::npos) << de.text;
  EXPECT_NE(de.cfg.find("\r\n50.5\r\n"), std::string::npos) << de.cfg;

  // Byte for byte what the C locale gives (the configuration's two time stamps aside).
  EXPECT_EQ(de.load.out, c.load.out);
  EXPECT_EQ(de.json.out, c.json.out);
  EXPECT_EQ(de.text, c.text);
  EXPECT_EQ(de.dat, c.dat);
  auto withoutStamps = [](std::string cfg) {
    for (int k = 0; k < 2; ++k) {
      const std::size_t at = cfg.find("/20");
      if (at == std::string::npos) break;
      const std::size_t begin = cfg.rfind('\n', at) + 1, end = cfg.find('\n', at);
      cfg.erase(begin, end - begin);
    }
    return cfg;
  };
  EXPECT_EQ(withoutStamps(de.cfg), withoutStamps(c.cfg));

  // An option value is read the same way: "50,5" is no number of hertz.
  test::ScopedLocaleEnvironment env(test::kDecimalCommaLocale);
  const test::CliResult refused =
      test::RunCli("export \"" + (dir / "rec.cfg").string() + "\" --frequency 50,5 -o \"" +
                       (dir / "c.cfg").string() + "\"",
                   true);
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.out.find("--frequency"), std::string::npos) << refused.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk
