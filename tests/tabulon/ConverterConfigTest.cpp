// The converter's configuration file: defaults, exact layout, round trips with both line endings,
// older files without the flag items, damaged files and file errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "pqdif/dictionary/Tags.h"
#include "tabulon/ConverterConfig.h"

namespace vesk {
namespace {

// Removes every carriage return, so output written with CRLF endings can be compared against the
// same expected LF text.
std::string Lf(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

// Builds a configuration in which every stored item differs from the defaults and tests the
// writer: an empty title, three-line comments, a comma inside a name, every flag flipped, an
// increment of one third that needs all its digits, a phase at the top of the 32-bit unsigned
// range and a tiny negative nominal. The round-trip tests pre-fill the target with it, so any item
// the reader skips shows up as a mismatch.
ConverterConfig Unusual() {
  ConverterConfig c;
  c.author = "A. Engineer";
  c.title = "";
  c.comments = "first line\nsecond line\nthird line";
  c.dsName = "Feeder 12, bus 3";
  c.vendor = pqdif::ID_VENDOR_EPRI;
  c.equipment = pqdif::ID_EQUIP_VESK32;
  c.dsType = pqdif::ID_DS_TYPE_SIMULATE;
  c.quantityType = pqdif::ID_QT_XY;
  c.useIncrement = true;
  c.autoRms = false;
  c.nameOnFirstLine = true;
  c.timeOnSecondLine = true;
  c.triggerOnThirdLine = true;
  c.increment = 1.0 / 3.0;
  c.frequency = 50;
  // The default configuration has one series, as the layout test checks, so it is cleared before
  // the three entries are added.
  c.series.clear();
  for (int i = 0; i < 3; ++i) {
    // Each entry starts from what NewSeriesEntry returns, and every field the file stores is then
    // overwritten.
    SeriesEntry e = c.NewSeriesEntry();
    e.name = "Ia " + std::to_string(i);
    // The first series gets the time value type and the others the max type, so the series blocks
    // are not all identical.
    e.valueType = i == 0 ? pqdif::ID_SERIES_VALUE_TYPE_TIME : pqdif::ID_SERIES_VALUE_TYPE_MAX;
    e.characteristics = pqdif::ID_QC_RMS;
    e.phase = 4294967295u;
    e.measures = 2;
    e.units = 7;
    e.scale = 1.7320508075688772;
    e.nominal = -1e-300;
    e.lowTrigger = 0.9;
    e.highTrigger = 123456789.125;
    c.series.push_back(e);
  }
  return c;
}

TEST(ConverterConfig, DefaultsAndTheirExactLayout) {
  ConverterConfig c;
  EXPECT_EQ(c.author, "VESK User");
  EXPECT_EQ(c.vendor, pqdif::ID_VENDOR_VESK);
  EXPECT_EQ(c.equipment, pqdif::ID_EQUIP_TABULON);
  ASSERT_EQ(c.series.size(), 1u);

  // The full expected layout. Each text item is its name, its lines and the marker line. Each GUID
  // item is a value with an 'l' suffix followed by ten more lines. Flags are written as 0 or 1 and
  // reals in short form. NumSeries is followed by that many series blocks.
  const std::string expected =
      "Author\nVESK User\n&&&~~~-EOS-^^^&&&\n"
      "Title\nProject Title\n&&&~~~-EOS-^^^&&&\n"
      "Comments\nCtrl-Enter for a new line\n&&&~~~-EOS-^^^&&&\n"
      "DSName\nCSV Files\n&&&~~~-EOS-^^^&&&\n"
      "Vendor\n2469532377l\n45241\n16805\n137\n247\n57\n221\n245\n44\n97\n15\n"
      "Equipment\n194502072l\n59939\n16593\n161\n216\n37\n71\n82\n149\n242\n13\n"
      "DSType\n3870627633l\n63303\n4559\n157\n137\n0\n128\n199\n46\n112\n163\n"
      "QuantityType\n1744220032l\n63315\n4559\n157\n137\n0\n128\n199\n46\n112\n163\n"
      "UseIncrement\n0\nAutoRms\n1\nNameOnFirstLine\n0\nTimeOnSecondLine\n0\nTriggerOnThirdLine\n0\n"
      "Increment\n5E-05\nFrequency\n60\nNumSeries\n1\n"
      "Name\nChannel 1\n&&&~~~-EOS-^^^&&&\n"
      "QuantityType\n1744220032l\n63315\n4559\n157\n137\n0\n128\n199\n46\n112\n163\n"
      "ValueType\n1744220055l\n63315\n4559\n157\n137\n0\n128\n199\n46\n112\n163\n"
      "Characteristics\n2796755677l\n46161\n4561\n174\n23\n0\n96\n8\n58\n38\n40\n"
      "Phase\n1l\nMeasures\n1l\nUnits\n6l\n"
      "Scale\n1\nNominal\n1\nLowTrigger\n0\nHighTrigger\n0\n";
  EXPECT_EQ(WriteConverterConfigText(c, LineEnding::Lf), expected);
  // CRLF output must equal the LF text once the '\r' characters are removed, and it must hold
  // exactly as many '\r' as '\n', so no break is left bare.
  std::string crlf = WriteConverterConfigText(c, LineEnding::CrLf);
  EXPECT_EQ(Lf(crlf), expected);
  EXPECT_EQ(std::count(crlf.begin(), crlf.end(), '\n'), std::count(crlf.begin(), crlf.end(), '\r'));
}

TEST(ConverterConfig, RoundTripsWithEitherLineEnding) {
  ConverterConfig empty;
  empty.series.clear();
  ConverterConfig blankTexts;
  // The author ends up empty. The comments are cleared and then given a text ending in a line
  // break, to check that a trailing break survives the marker-terminated item.
  blankTexts.author = blankTexts.comments = "";
  blankTexts.comments = "ends with a break\n";
  struct Case {
    const char* what;
    ConverterConfig config;
  } cases[] = {{"defaults", ConverterConfig{}},
               {"unusual", Unusual()},
               {"no series", empty},
               {"blank texts", blankTexts}};
  for (const auto& tc : cases) {
    for (LineEnding ending : {LineEnding::CrLf, LineEnding::Lf}) {
      SCOPED_TRACE(std::string(tc.what) + (ending == LineEnding::CrLf ? " CRLF" : " LF"));
      std::string text = WriteConverterConfigText(tc.config, ending);
      // The target starts full of Unusual() values, so an item the reader leaves untouched fails
      // the comparison below.
      ConverterConfig back = Unusual();  // every item must be replaced
      // For the case with no series, the target starts with five entries, so the reader has to
      // shrink the list to zero rather than only append.
      if (tc.config.series.empty()) back.series.resize(5);
      ReadConverterConfigText(text, back);
      // Comments and the first series' scale are also compared directly, one by one, after the
      // stored-items check.
      EXPECT_TRUE(back.SameStoredItems(tc.config));
      EXPECT_EQ(back.comments, tc.config.comments);
      EXPECT_EQ(back.series.size(), tc.config.series.size());
      if (!back.series.empty()) {
        EXPECT_EQ(back.series[0].scale, tc.config.series[0].scale);
      }
    }
  }
}

TEST(ConverterConfig, MultiLineTextIsWrittenLineByLine) {
  ConverterConfig c = Unusual();
  std::string text = WriteConverterConfigText(c, LineEnding::CrLf);
  EXPECT_NE(text.find("Comments\r\nfirst line\r\nsecond line\r\nthird line\r\n&&&~~~-EOS-^^^&&&\r\n"),
            std::string::npos);
  // One third must be written with at least 15 significant digits, or it would not read back as
  // the same double.
  EXPECT_NE(text.find("Increment\r\n0.333333333333333"), std::string::npos);  // not cut to six digits
}

TEST(ConverterConfig, OlderFilesWithoutFlagsReadTheRestInPlace) {
  ConverterConfig c = Unusual();
  std::string text = WriteConverterConfigText(c, LineEnding::Lf);
  // Removing the five flag items imitates an older file. The reader must then find Increment and
  // the later items where they now stand instead of reading them as flags.
  for (const char* flag : {"UseIncrement\n1\n", "AutoRms\n0\n", "NameOnFirstLine\n1\n",
                           "TimeOnSecondLine\n1\n", "TriggerOnThirdLine\n1\n"}) {
    size_t at = text.find(flag);
    ASSERT_NE(at, std::string::npos) << flag;
    text.erase(at, std::string(flag).size());
  }
  ConverterConfig back;
  ReadConverterConfigText(text, back);
  // A missing flag reads as false, even autoRms, whose default is true.
  EXPECT_FALSE(back.useIncrement);
  EXPECT_FALSE(back.autoRms);
  EXPECT_FALSE(back.nameOnFirstLine);
  EXPECT_FALSE(back.timeOnSecondLine);
  EXPECT_FALSE(back.triggerOnThirdLine);
  ConverterConfig expected = c;
  expected.useIncrement = expected.autoRms = expected.nameOnFirstLine = expected.timeOnSecondLine =
      expected.triggerOnThirdLine = false;
  EXPECT_TRUE(back.SameStoredItems(expected));
}

TEST(ConverterConfig, DamagedFilesReadAsFarAsTheyGo) {
  {
    // Ends inside the Comments item: its marker never comes, the rest reads as empty lines.
    ConverterConfig c;
    // The text stops inside the Comments item. Its partial line "half" is kept, and every later
    // item reads from empty lines, so strings become empty, GUIDs all zero, reals 0 and the series
    // count 0. The defaults are not restored.
    ReadConverterConfigText("Author\nMe\n&&&~~~-EOS-^^^&&&\nTitle\nT\n&&&~~~-EOS-^^^&&&\nComments\nhalf", c);
    EXPECT_EQ(c.author, "Me");
    EXPECT_EQ(c.title, "T");
    EXPECT_EQ(c.comments, "half");
    EXPECT_EQ(c.dsName, "");
    EXPECT_EQ(c.vendor, pqdif::Guid{});
    EXPECT_EQ(c.frequency, 0.0);
    EXPECT_TRUE(c.series.empty());
  }
  {
    // A wild series count does not make the reader allocate what the file cannot hold.
    ConverterConfig defaults;
    std::string text = WriteConverterConfigText(defaults, LineEnding::Lf);
    // The file is cut after the defaults' header items and claims two billion series with no
    // blocks after them.
    text = text.substr(0, text.find("NumSeries")) + "NumSeries\n2000000000\n";
    ConverterConfig c;
    ReadConverterConfigText(text, c);
    // Only the blocks the text actually holds can be created, so the list stays at one entry or
    // fewer.
    EXPECT_LE(c.series.size(), 1u);
    // A negative count yields an empty series list.
    text = text.substr(0, text.find("NumSeries")) + "NumSeries\n-4\n";
    ReadConverterConfigText(text, c);
    EXPECT_TRUE(c.series.empty());
  }
}

TEST(ConverterConfig, FileErrorsLeaveTheConfigurationAsItWas) {
  namespace fs = std::filesystem;
  // The directory name includes the process id, so concurrent test runs do not share it.
  fs::path dir = fs::temp_directory_path() / ("tabulon_cfg_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // "plain" is a regular file, so a path that uses it as a folder cannot be opened.
  std::ofstream(dir / "plain") << "x";
  struct Case {
    fs::path path;
    const char* reason;
  } cases[] = {{dir / "missing.cfg", "The file could not be located."},
               {dir / "plain" / "below-a-file.cfg", "All or part of the path is invalid."},
               {dir / "no-such-folder" / "x.cfg", "All or part of the path is invalid."}};
  for (const auto& tc : cases) {
    ConverterConfig c = Unusual();
    std::string error;
    // Each case expects the quoted path and the system reason on a second line.
    EXPECT_FALSE(LoadConverterConfig(tc.path.string(), c, error));
    EXPECT_EQ(error, "Could not open the file \"" + tc.path.string() + "\"\n" + tc.reason);
    // A failed load must leave every stored item of the target as it was.
    EXPECT_TRUE(c.SameStoredItems(Unusual()));
  }
  std::string error;
  // Saving below a regular file fails with the same message layout as loading.
  EXPECT_FALSE(SaveConverterConfig((dir / "plain" / "x.cfg").string(), ConverterConfig{}, error));
  EXPECT_EQ(error, "Could not open the file \"" + (dir / "plain" / "x.cfg").string() +
                       "\"\nAll or part of the path is invalid.");

  // Saved and loaded through the file.
  ASSERT_TRUE(SaveConverterConfig((dir / "tabulon.cfg").string(), Unusual(), error)) << error;
  ConverterConfig back;
  ASSERT_TRUE(LoadConverterConfig((dir / "tabulon.cfg").string(), back, error)) << error;
  EXPECT_TRUE(back.SameStoredItems(Unusual()));
  // Saving again replaces the file whole and leaves nothing beside it.
  ASSERT_TRUE(SaveConverterConfig((dir / "tabulon.cfg").string(), ConverterConfig{}, error)) << error;
  ASSERT_TRUE(LoadConverterConfig((dir / "tabulon.cfg").string(), back, error)) << error;
  EXPECT_TRUE(back.SameStoredItems(ConverterConfig{}));
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  // Only "plain" and the saved file may remain, so the save left no temporary file behind.
  EXPECT_EQ(files, 2);  // "plain" and "tabulon.cfg"
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk
