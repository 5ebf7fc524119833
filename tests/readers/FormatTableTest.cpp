// The format table and what is made of it (the open dialog's rows, the MIME types, the
// association rows, the committed desktop files), the content probes, and opening a file by
// its content where its name says something else; also over the real files of the shared data.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "PqdifFixture.h"
#include "base/AsciiCase.h"
#include "ReaderTestUtil.h"
#include "ShoWriter.h"
#include "common/Json.h"
#include "common/RunCli.h"
#include "common/TestPaths.h"
#include "vesk32/readers/FileFormat.h"
#include "vesk32/readers/FileTypeTable.h"
#include "vesk32/readers/ReaderFactory.h"

namespace vesk {
namespace {

using test::Bytes;
using test::MemoryWorld;

// --- fixtures -----------------------------------------------------------------------------------

std::vector<std::uint8_t> B(std::string_view s) {
  return {s.begin(), s.end()};
}

const char* kCfg =
    "ST,1,1999\n2,1A,1D\n1,VA,A,,V,1,0,0,-32768,32767,1,1,P\n1,TRIP,0\n60\n1\n1000,3\n"
    "01/01/2020,00:00:00.000\n01/01/2020,00:00:00.000\nASCII\n1\n";
const char* kDat = "1,0,10,0\n2,1000,20,1\n3,2000,30,0\n";
const char* kBinaryCfg =
    "ST,1,1999\n2,1A,1D\n1,VA,A,,V,1,0,0,-32768,32767,1,1,P\n1,TRIP,0\n60\n1\n1000,2\n"
    "01/01/2020,00:00:00.000\n01/01/2020,00:00:00.000\nBINARY\n1\n";

std::vector<std::uint8_t> BinaryDat() {
  Bytes b;
  for (int r = 0; r < 2; ++r)
    b.u32(std::uint32_t(r + 1)).u32(std::uint32_t(1000 * r)).i16(std::int16_t(10 * r)).u16(0);
  return b.b;
}

// What the converter writes (its configuration starts so; the rest does not matter here).
const char* kConverterCfg =
    "Author\r\nVESK User\r\n&&&~~~-EOS-^^^&&&\r\nTitle\r\nProject Title\r\n&&&~~~-EOS-^^^&&&\r\n"
    "Comments\r\nnotes\r\n&&&~~~-EOS-^^^&&&\r\nDSName\r\nCSV Files\r\n&&&~~~-EOS-^^^&&&\r\n";

// A C-like ATP plot file: one B name, one variable pair, three records.
std::vector<std::uint8_t> ClassicPl4() {
  Bytes b;
  b.text("16-DEC-26  12.00.00", 19);
  b.i32(1).i32(1).i32(2).i32(0).i32(0).f64(0.0);
  b.text("BUSA", 6);
  b.i32(1).i32(0);
  for (int r = 0; r < 3; ++r) b.f32(float(r) * 1e-3f).f32(float(r));
  return b.b;
}

std::vector<std::uint8_t> SmallPqdif() {
  using namespace pqdif;
  test::ChannelSpec va{"Va",
                       ID_PHASE_AN,
                       ID_QT_WAVEFORM,
                       ID_QM_VOLTAGE,
                       {{ID_SERIES_VALUE_TYPE_TIME, ID_QU_SECONDS}, {ID_SERIES_VALUE_TYPE_VAL, ID_QU_VOLTS}}};
  test::ObservationSpec obs;
  obs.instances.push_back({0, {test::Ramp(4, 0.0, 1e-3), test::Ramp(4, 1.0, 1.0)}, std::nullopt, {}});
  return test::PqdifFile(
      {{tagRecDataSource, test::DataSourceBody({va})}, {tagRecObservation, test::ObservationBody(obs)}});
}

// A Ztone output whose sizes add up: one source, two frequencies, one voltage, no current.
std::vector<std::uint8_t> Ztone() {
  Bytes b;
  b.text("", 13, '\0').u8(5).text("TITLE", 60, '\0');
  const std::uint16_t data = 84 + 2 * 4 + 10 + 10;
  b.u16(data).u16(1).u16(2).u16(1).u16(0);
  b.f32(60).f32(120);
  b.u8(2).text("N1", 9, '\0');
  b.u8(3).text("SRC", 9, '\0');
  for (int k = 0; k < 2; ++k) b.f32(1.0f).f32(0.5f);
  return b.b;
}

const char* kInf = "PGB(1)  Output  Desc=\"Va\"  Group=\"Main\"  Max=1  Min=-1\n";
const char* kOut = "  title\n 0.0 1.0\n 1.0E-3 1.5\n";
const char* kDadisp =
    "FILE_TYPE ASCII\nDATASET run\nVERSION Nxt\nDATE 1/2/03\nTIME 10:00:00\nNUM_SIGS 1\n"
    "STORAGE_MODE SEQUENTIAL\nNUM_SAMPS 2\nSIGNAL A\nVERT_UNITS VOLTS\nHORZ_UNITS Sec\nINTERVAL 0.001\n"
    "COMMENT none\nDATA\n1\n2\n";
const char* kPelsa = "x,REC1,WAVEFORM\nx,A,B\nheader\nCHANNEL,Phase A Voltage\n";

// --- the table --------------------------------------------------------------------------------

TEST(FormatTable, OpenDialogRowsComeInTheirOrder) {
  struct Row {
    const char* description;
    const char* pattern;
    std::uint32_t type, subtype;
  };
  const Row expected[] = {
      {"ASCII Text", "*.*", 1000, 1},
      {"Dranetz 65x", "*.drz", 1011, 1},
      {"EMTDC/PSCAD v3 & v4", "*.inf", 2013, 1},
      {"EMTP / ATP PL4 Files", "*.PL4", 1004, 2005},
      {"EMTP / ATP SOS Files", "*.SOS", 1004, 2007},
      {"EPRI Lightning Transients", "*.ELT", 2011, 1},
      {"FlukeView 41", "*.f41", 1008, 2008},
      {"Fluke Curve", "*.cur", 1008, 2010},
      {"Harmflo Waveforms", "*.hfw", 1003, 2001},
      {"Harmflo Spectra", "*.hfs", 1003, 2002},
      {"Harmflo Impedance", "*.hfz", 1003, 2003},
      {"Harmflo Text Output", "*.hfo", 1003, 2004},
      {"IEEE COMTRADE", "*.cfg", 1006, 1},
      {"PQDIF", "*.pqd", 2012, 1},
      {"Vantro (PELSA CSV)", "*.csv", 1007, 1},
      {"Square D DADisp", "*.DAT", 1012, 1},
      {"Veloran Output", "*.SHO", 1001, 1},
      {"Korvel Output", "*.STO", 1005, 1},
      {"VESK Macro for Veloran", "*.TM", 1013, 1},
      {"Ztone Output", "*.out", 1002, 1},
      {"Number Columns (CSV, TSV, TXT)", "*.csv", 2014, 1},
  };
  FileTypeTable table;
  ASSERT_EQ(table.FilterCount(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const FileFilter& f = table.filters()[i];
    EXPECT_EQ(f.entry->description, expected[i].description) << i;
    EXPECT_EQ(f.entry->pattern, expected[i].pattern) << i;
    EXPECT_EQ(f.typeId, expected[i].type) << i;
    EXPECT_EQ(f.subtypeId, expected[i].subtype) << i;
    EXPECT_EQ(FormatOf(f.typeId, f.subtypeId), f.format) << i;
  }
  // Each type's entries form one group of the type list.
  EXPECT_EQ(table.groups().size(), 16u);
  // Text is shown by the file viewer: the two text rows, no others.
  std::set<std::string> text;
  for (const FileFilter& f : table.filters())
    if (f.entry->viewAsText) text.insert(f.entry->description);
  EXPECT_EQ(text, (std::set<std::string>{"ASCII Text", "Harmflo Text Output"}));
}

TEST(FormatTable, DescriptorsAreWhole) {
  std::set<std::string_view> keys;
  for (const FileFormat& f : FileFormats()) {
    SCOPED_TRACE(f.key);
    EXPECT_TRUE(keys.insert(f.key).second) << "key used twice";
    EXPECT_FALSE(f.what.empty());
    // A reader exactly where the format says it is read; another program's file names it.
    EXPECT_EQ(f.action == FormatAction::Read, f.make != nullptr);
    EXPECT_EQ(f.action == FormatAction::OtherProgram, !f.otherProgram.empty());
    if (f.listed()) {
      EXPECT_NE(f.typeId, kTypeNone);
      EXPECT_LE(f.pattern.size(), 7u);
      EXPECT_LE(f.description.size(), 31u);
    }
    // Something a file could be recognised by besides its name is needed to claim files of
    // other programs.
    if (!f.listed()) {
      EXPECT_TRUE(f.probe != nullptr || f.typeId != kTypeNone);
    }
  }
  // Stack/Refresh from Disk re-reads the simulation outputs, chosen by extension.
  using Pair = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(RefreshTypeOf("/r/a.PL4"), Pair(kTypeEmtp, kSubtypePl4));
  EXPECT_EQ(RefreshTypeOf("/r/a.sho"), Pair(kTypeVeloran, kSubtypeDefault));
  EXPECT_EQ(RefreshTypeOf("/r/a.sto"), Pair(kTypeKorvel, kSubtypeDefault));
  EXPECT_EQ(RefreshTypeOf("/r/a.elt"), Pair(kTypeLightning, kSubtypeDefault));
  EXPECT_EQ(RefreshTypeOf("/r/a.inf"), Pair(kTypeEmtdc, kSubtypeDefault));
  EXPECT_EQ(RefreshTypeOf("/r/a.cfg"), Pair(0, 0));
  EXPECT_EQ(RefreshTypeOf("/r/a.sos"), Pair(0, 0));
  // A single-file COMTRADE record goes with the configuration's row.
  EXPECT_EQ(FormatOfExtension(".CFF"), FormatByKey("comtrade"));
  EXPECT_EQ(FormatOfExtension(".xyz"), nullptr);
  EXPECT_EQ(FormatOfExtension(".*"), nullptr);
}

// A shared-mime-info magic rule tried on bytes: the value (with \xHH escapes) at one of the
// offsets of its range.
bool MagicMatches(std::string_view value, std::string_view offset, std::span<const std::uint8_t> bytes) {
  std::string v;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 3 < value.size() + 1 && value[i + 1] == 'x') {
      v += char(std::stoi(std::string(value.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      v += value[i];
    }
  }
  const std::size_t colon = offset.find(':');
  const std::size_t from = std::stoul(std::string(offset.substr(0, colon)));
  const std::size_t to =
      colon == std::string_view::npos ? from : std::stoul(std::string(offset.substr(colon + 1)));
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t at = from; at <= to && at + v.size() <= text.size(); ++at)
    if (text.substr(at, v.size()) == v) return true;
  return false;
}

TEST(FormatTable, MimeTypesAndAssociationsOnlyForWhatThisBuildOpens) {
  std::vector<std::string> mimes;
  for (const DataMimeType& t : FormatMimeTypes()) mimes.emplace_back(t.mime);
  EXPECT_EQ(mimes, (std::vector<std::string>{"application/x-vesk-emtdc-plot", "application/x-vesk-pl4",
                                             "application/x-vesk-elt", "application/x-vesk-pqdif",
                                             "application/x-vesk-sho", "application/x-vesk-sto",
                                             "application/x-vesk-macro"}));
  EXPECT_EQ(MimeTypeOfExtension("PL4"), "application/x-vesk-pl4");
  EXPECT_EQ(MimeTypeOfExtension("sho"), "application/x-vesk-sho");
  EXPECT_EQ(MimeTypeOfExtension(".pqd"), "application/x-vesk-pqdif");
  // .inf is claimed by its content alone; formats without a reader are not claimed at all.
  for (const char* ext : {"inf", "drz", "f41", "hfw", "sos", "csv", "cfg", "dat", "out", "xyz"})
    EXPECT_TRUE(MimeTypeOfExtension(ext).empty()) << ext;

  // The magic rules of a type accept what its probe is sure of, and refuse what it is not.
  struct Case {
    const char* mime;
    std::vector<std::uint8_t> yes, no;
  } cases[] = {
      {"application/x-vesk-emtdc-plot", B(kInf), B("[Version]\nSignature=\"$Windows NT$\"\n")},
      {"application/x-vesk-pqdif", SmallPqdif(), ClassicPl4()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime);
    const std::vector<DataMimeType> types = FormatMimeTypes();  // `type` points into it
    const DataMimeType* type = nullptr;
    for (const DataMimeType& t : types)
      if (t.mime == c.mime) type = &t;
    ASSERT_NE(type, nullptr);
    ASSERT_FALSE(type->magic.empty());
    auto matches = [&](const std::vector<std::uint8_t>& bytes) {
      for (const MimeMagic& m : type->magic)
        if (MagicMatches(m.value, m.offset, bytes) &&
            (m.andValue.empty() || MagicMatches(m.andValue, m.andOffset, bytes)))
          return true;
      return false;
    };
    EXPECT_TRUE(matches(c.yes));
    EXPECT_FALSE(matches(c.no));
  }

  std::vector<std::string> extensions;
  std::vector<int> boxes;
  for (const AssociationRow& r : FormatAssociationRows()) {
    extensions.push_back(r.extension);
    boxes.push_back(r.checkBoxId);
    EXPECT_FALSE(r.mime.empty());
  }
  EXPECT_EQ(extensions, (std::vector<std::string>{"inf", "pl4", "elt", "pqd", "sho", "sto"}));
  EXPECT_EQ(boxes, (std::vector<int>{106, 101, 103, 102, 104, 105}));
}

// The committed desktop files are the ones the program writes for itself. With
// VESK_UPDATE_DESKTOP_FILES=1 the test writes them anew (after a change of the table).
TEST(FormatTable, CommittedDesktopFilesAreWhatTheProgramWrites) {
  const std::string root = VESK_SOURCE_DIR "/resources/desktop/";
  const auto types = FormatMimeTypes();
  const std::pair<std::string, std::string> files[] = {
      {root + "vesk32.desktop", DesktopEntryText("vesk32", types)},
      {root + "vesk32-mime.xml", MimeInfoXml(types)}};
  const char* update = std::getenv("VESK_UPDATE_DESKTOP_FILES");
  for (const auto& [path, text] : files) {
    if (update && std::string(update) == "1") std::ofstream(path, std::ios::binary) << text;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), text) << path << " differs from the table: rerun with VESK_UPDATE_DESKTOP_FILES=1";
  }
}

// --- probes -----------------------------------------------------------------------------------

struct ProbeCase {
  const char* name;
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> beside;  // other files in memory
  const char* format;  // key of the format decided, nullptr: none
  bool byContent;
  std::string record;  // the file opened instead, or empty
  int confidence;      // at least
};

TEST(FormatProbe, TheExtensionHoldsUnlessTheContentContradictsIt) {
  const ProbeCase cases[] = {
      {"COMTRADE configuration", "/a/r.cfg", B(kCfg), {}, "comtrade", false, "", kProbeSure},
      {"COMTRADE ASCII data",
       "/a/r.dat",
       B(kDat),
       {{"/a/r.cfg", B(kCfg)}},
       "comtrade",
       true,
       "/a/r.cfg",
       kProbeSure},
      {"COMTRADE binary data, configuration in upper case",
       "/a/b.dat",
       BinaryDat(),
       {{"/a/b.CFG", B(kBinaryCfg)}},
       "comtrade",
       true,
       "/a/b.CFG",
       kProbeSure},
      {"COMTRADE information file",
       "/a/r.inf",
       B("[Public Record]\nx=1\n"),
       {{"/a/r.cfg", B(kCfg)}},
       "comtrade",
       true,
       "/a/r.cfg",
       kProbeSure},
      {"COMTRADE data ending its lines with a comma",
       "/a/t.dat",
       B("1,0,10,0,\n"),
       {{"/a/t.cfg", B(kCfg)}},
       "comtrade",
       true,
       "/a/t.cfg",
       kProbeSure},
      // Lines of another record: the pair is not opened on a guess.
      {"COMTRADE data that does not fit its configuration",
       "/a/m.dat",
       B("1,0,10\n"),
       {{"/a/m.cfg", B(kCfg)}},
       "dadisp",
       false,
       "",
       kProbeNot},
      {"COMTRADE data without its configuration", "/a/lone.dat", B(kDat), {}, "dadisp", false, "", kProbeNot},
      {"DADisp data beside a COMTRADE configuration",
       "/a/d.dat",
       B(kDadisp),
       {{"/a/d.cfg", B(kCfg)}},
       "dadisp",
       false,
       "",
       kProbeSure},
      {"converter configuration",
       "/a/tab.cfg",
       B(kConverterCfg),
       {},
       "converter-config",
       true,
       "",
       kProbeSure},
      {"PL4 named .dat", "/a/p.dat", ClassicPl4(), {}, "pl4", true, "", kProbeSure},
      {"PQDIF named .bin", "/a/q.bin", SmallPqdif(), {}, "pqdif", true, "", kProbeSure},
      {"PQDIF named .cfg", "/a/q.cfg", SmallPqdif(), {}, "pqdif", true, "", kProbeSure},
      {"PQDIF named .sto", "/a/q.sto", SmallPqdif(), {}, "pqdif", true, "", kProbeSure},
      // A .sho that its probe contradicts: a sure probe takes over, anything else stays.
      {"PQDIF named .sho", "/a/q.sho", SmallPqdif(), {}, "pqdif", true, "", kProbeSure},
      {"text named .sho", "/a/v.sho", B("VELORAN\n"), {}, "veloran", false, "", kProbeNot},
      {"Veloran output", "/a/v.sho", test::WriteSho(test::ShoFile{}), {}, "veloran", false, "", kProbeSure},
      {"EMTDC information", "/a/run.inf", B(kInf), {}, "emtdc", false, "", kProbeSure},
      {"EMTDC output of a long run",
       "/a/run_02.out",
       B(kOut),
       {{"/a/run.inf", B(kInf)}},
       "emtdc",
       true,
       "/a/run.inf",
       kProbeSure},
      {"EMTDC output of a short run",
       "/a/s.out",
       B(kOut),
       {{"/a/s.inf", B(kInf)}},
       "emtdc",
       true,
       "/a/s.inf",
       kProbeSure},
      {"output of another program",
       "/a/x.out",
       B("Program X output\n  1  2  3\n"),
       {},
       "ztone",
       false,
       "",
       kProbeNot},
      {"Ztone output", "/a/z.out", Ztone(), {}, "ztone", false, "", kProbeSure},
      {"Vantro export", "/a/v.csv", B(kPelsa), {}, "pelsa-csv", false, "", kProbeSure},
      {"plain CSV", "/a/c.csv", B("t,v\n0,1\n1,2\n"), {}, "columns", true, "", kProbeSure},
      {"numbers named .txt", "/a/n.txt", B("0 1\n1 2\n"), {}, "columns", false, "", kProbeSure},
      // Named as columns, yet prose: shown as text.
      {"prose named .txt", "/a/n.txt", B("hello\n"), {}, "text", false, "", kProbeNot},
      {"text of no known format", "/a/n.xyz", B("hello\n"), {}, nullptr, false, "", kProbeNot},
      {"empty file named .pl4", "/a/e.pl4", {}, {}, "pl4", false, "", kProbeNot},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryWorld w;
    w.files.Put(c.path, c.bytes);
    for (const auto& [p, b] : c.beside) w.files.Put(p, b);
    auto file = w.files.Open(c.path);
    ASSERT_NE(file, nullptr);
    FormatDecision d = DecideFormat(c.path, FormatOfExtension(PathExtension(c.path)), file.get());
    ASSERT_EQ(d.format ? std::string(d.format->key) : std::string("none"), c.format ? c.format : "none");
    EXPECT_EQ(d.byContent, c.byContent);
    EXPECT_EQ(d.path, c.record.empty() ? c.path : c.record);
    EXPECT_GE(d.confidence, c.confidence);
    EXPECT_EQ(d.contradicted, c.confidence == kProbeNot && c.format != nullptr);
  }
}

TEST(FormatProbe, LooksOnlyAtTheFirstBytes) {
  // A PQDIF signature found beyond the probed bytes does not count; the header of a long file
  // within them does.
  std::vector<std::uint8_t> late(kProbeBytes, ' ');
  auto pq = SmallPqdif();
  late.insert(late.end(), pq.begin(), pq.end());
  std::vector<std::uint8_t> longPl4 = ClassicPl4();
  longPl4.resize(1 << 20, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* format;
  } cases[] = {{"late signature", late, nullptr}, {"long plot file", longPl4, "pl4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto src = ByteSource::FromMemory(c.bytes);
    FormatDecision d = DecideFormat("/a/f.bin", nullptr, src.get());
    EXPECT_EQ(d.format ? std::string(d.format->key) : std::string("none"), c.format ? c.format : "none");
  }
}

// --- opening --------------------------------------------------------------------------------------

TEST(OpenByContent, WorkspaceOpensWhatTheContentSays) {
  MemoryWorld w;
  w.files.Put("/a/r.cfg", kCfg);
  w.files.Put("/a/r.dat", kDat);
  w.files.Put("/a/tab.cfg", kConverterCfg);
  w.files.Put("/a/p.dat", ClassicPl4());
  w.files.Put("/a/q.bin", SmallPqdif());
  w.files.Put("/a/x.out", "Program X output\n  1  2  3\n");
  w.files.Put("/a/bad.cfg", "not a configuration\n");

  // A COMTRADE data file opens its record, and loading reads the data file.
  int status = -1;
  DataFile* r = w.ws.OpenPath("/a/r.dat", &status);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ReaderName(), "ComtradeDataFile");
  EXPECT_EQ(r->path, "/a/r.cfg");
  EXPECT_EQ(w.ws.titleName, "r.cfg");
  EXPECT_EQ(w.ws.recentFiles.front(), "/a/r.cfg");
  EXPECT_EQ(w.ws.settings["General/FILTER"], "1006");
  EXPECT_NE(w.ws.lastOpen().note.find("r.dat belongs to a COMTRADE record whose main file is r.cfg"),
            std::string::npos)
      << w.ws.lastOpen().note;
  EXPECT_EQ(w.ws.LoadCurrent(), 2);
  EXPECT_EQ(test::Curves(w.ws)[0]->path.str(), "/a/r.cfg");

  struct Case {
    const char* path;
    const char* reader;  // nullptr: none
    int status;
    const char* filter;  // "General/FILTER" written
    const char* note;    // part of the note
  } cases[] = {
      {"/a/p.dat", "ATPPL4DataFile", kReaderOk, "1004",
       "p.dat is an EMTP/ATP plot file, not a DADisp data file"},
      {"/a/q.bin", "PQDIFDataFile", kReaderOk, "2012", "q.bin is a PQDIF file (recognised by its content)."},
      {"/a/tab.cfg", nullptr, kReaderNoReader, "1006",
       "tab.cfg is a converter configuration, not a COMTRADE record; open it with tabulon."},
      {"/a/x.out", nullptr, kReaderReadError, "1002", "x.out does not look like a Ztone output."},
      {"/a/bad.cfg", nullptr, kReaderReadError, "1006", "bad.cfg does not look like a COMTRADE record."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    w.ws.settings.clear();
    DataFile* before = w.ws.current();
    DataFile* opened = w.ws.OpenPath(c.path, &status);
    EXPECT_EQ(status, c.status);
    ASSERT_EQ(opened != nullptr, c.reader != nullptr);
    if (opened) {
      EXPECT_EQ(opened->ReaderName(), c.reader);
    } else {
      EXPECT_EQ(w.ws.current(), before);  // a failed open keeps the current file
    }
    EXPECT_EQ(w.ws.settings["General/FILTER"], c.filter);
    EXPECT_NE(w.ws.lastOpen().note.find(c.note), std::string::npos) << w.ws.lastOpen().note;
    if (!opened) {
      const std::string text = ReaderStatusText(status, c.path, w.ws.lastOpen().note);
      EXPECT_NE(text.find(std::string("\n") + c.note), std::string::npos) << text;
    }
  }
}

TEST(OpenByContent, OpenDialogTypeIsCheckedLikeTheExtension) {
  MemoryWorld w;
  w.files.Put("/a/r.cfg", kCfg);
  w.files.Put("/a/r.dat", kDat);
  w.files.Put("/a/tab.cfg", kConverterCfg);
  const FileTypeTable& t = w.ws.fileTypes();
  // The user picks the DADisp row for a COMTRADE data file: its record opens all the same.
  DataFile* r = w.ws.OpenChosen("/a/r.dat", t.IndexOf(kTypeDadisp, kSubtypeDefault));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->path, "/a/r.cfg");
  EXPECT_EQ(w.ws.settings["General/FILTER"], "1012");  // the dialog reopens on the row chosen
  // The COMTRADE row for the converter's file: told what it is, nothing else changes.
  EXPECT_EQ(w.ws.OpenChosen("/a/tab.cfg", t.IndexOf(kTypeComtrade, kSubtypeDefault)), nullptr);
  EXPECT_EQ(w.ws.current(), r);
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  EXPECT_EQ(w.messenger.messages[0].text,
            "Wrong File Type (or Old Style).\n"
            "tab.cfg is a converter configuration, not a COMTRADE record; open it with tabulon.");
  // Rows without a reader's work stay as they were: nothing at all for the impedance files.
  w.messenger.messages.clear();
  EXPECT_EQ(w.ws.OpenChosen("/a/r.dat", t.IndexOf(kTypeHarmflo, kSubtypeHarmfloImpedance)), nullptr);
  EXPECT_TRUE(w.messenger.messages.empty());
}

// The open dialog's first row takes every format this build reads, and is where it starts.
TEST(OpenDialog, AllSupportedRowListsEveryReadableFormat) {
  FileTypeTable t;
  const std::vector<std::string> all = t.SupportedPatterns();
  auto has = [&](const char* p) { return std::find(all.begin(), all.end(), p) != all.end(); };
  for (const char* p : {"*.cfg", "*.cff", "*.pqd", "*.PL4", "*.TM"}) EXPECT_TRUE(has(p)) << p;
  EXPECT_FALSE(has("*.*"));  // text rows would claim every file
  for (const FileFilter& f : t.filters()) {
    SCOPED_TRACE(f.entry->description);
    // Formats that share an extension (.csv) list it when any of them opens it.
    bool opens = false;
    for (const FileFilter& g : t.filters())
      if (EqualsNoCase(g.entry->pattern, f.entry->pattern))
        opens = opens || g.format->readable() || g.format->action == FormatAction::RunMacro;
    if (f.entry->pattern != "*.*") {
      EXPECT_EQ(has(f.entry->pattern.c_str()), opens);
    }
  }
  std::set<std::string> unique;
  for (const std::string& p : all) {
    std::string low = p;
    for (char& ch : low) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(unique.insert(low).second) << p;
  }
}

TEST(OpenDialog, ChosenTypeThatDoesNotFitOpensByContent) {
  MemoryWorld w;
  w.files.Put("/a/survey.pqd", SmallPqdif());
  w.files.Put("/b/survey.bin", SmallPqdif());
  w.files.Put("/c/noise.bin", std::string("\x01\x02 nothing of ours \x7f"));
  w.files.Put("/a/r.cfg", kCfg);
  w.files.Put("/a/r.dat", kDat);
  const FileTypeTable& t = w.ws.fileTypes();
  const std::size_t comtradeRow = 1 + t.IndexOf(kTypeComtrade, kSubtypeDefault);
  EXPECT_EQ(w.ws.InitialDialogRow(), 0u);

  struct Case {
    const char* name;
    const char* path;
    std::size_t row;
    const char* reader;  // nullptr: none
    const char* opened;  // the reader's path
    const char* note;    // part of the note, or of the message without a reader
  } cases[] = {
      {"PQDIF picked as COMTRADE", "/a/survey.pqd", comtradeRow, "PQDIFDataFile", "/a/survey.pqd",
       "survey.pqd is a PQDIF file, not a COMTRADE record as the type chosen says."},
      {"all supported, by extension", "/a/survey.pqd", 0, "PQDIFDataFile", "/a/survey.pqd", ""},
      {"all supported, by content", "/b/survey.bin", 0, "PQDIFDataFile", "/b/survey.bin", "PQDIF"},
      {"all supported, data file", "/a/r.dat", 0, "ComtradeDataFile", "/a/r.cfg", "r.cfg"},
      {"all supported, nothing of ours", "/c/noise.bin", 0, nullptr, nullptr, "Wrong File Type"},
      {"all supported, missing", "/d/gone.bin", 0, nullptr, nullptr, "File Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.messenger.messages.clear();
    DataFile* before = w.ws.current();
    DataFile* r = w.ws.OpenFromDialog(c.path, c.row);
    ASSERT_EQ(r != nullptr, c.reader != nullptr);
    // The dialog reopens in the folder of the file picked, whatever came of it.
    EXPECT_EQ(w.ws.currentDirectory, std::string(PathFolder(c.path)));
    EXPECT_EQ(w.ws.InitialDialogRow(), 0u);
    if (r) {
      EXPECT_EQ(r->ReaderName(), c.reader);
      EXPECT_EQ(r->path, c.opened);
      EXPECT_TRUE(w.messenger.messages.empty());
      EXPECT_NE(w.ws.lastOpen().note.find(c.note), std::string::npos) << w.ws.lastOpen().note;
    } else {
      EXPECT_EQ(w.ws.current(), before);
      ASSERT_EQ(w.messenger.messages.size(), 1u);  // never a silent failure
      const std::string said = w.messenger.messages[0].caption + "\n" + w.messenger.messages[0].text;
      EXPECT_NE(said.find(c.note), std::string::npos) << said;
    }
  }
  // The old habit of starting on the last type chosen stays available.
  w.ws.settings["Settings/OpenOnLastType"] = "1";
  ASSERT_NE(w.ws.OpenFromDialog("/a/r.cfg", comtradeRow), nullptr);
  EXPECT_EQ(w.ws.InitialDialogRow(), comtradeRow);
}

// The real survey files, picked with the COMTRADE type, open as what they are.
TEST(OpenDialog, RealPqdifFilesPickedAsComtradeOpenAsPqdif) {
  const std::filesystem::path dir = std::filesystem::path(VESK_SHARED_DIR) / "testdata" / "pqdif";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) GTEST_SKIP() << "no real PQDIF files in " << dir;
  test::DiskWorld w;
  const std::size_t comtradeRow = 1 + w.ws.fileTypes().IndexOf(kTypeComtrade, kSubtypeDefault);
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".pqd") continue;
    SCOPED_TRACE(e.path().string());
    ++seen;
    w.messenger.messages.clear();
    DataFile* r = w.ws.OpenFromDialog(e.path().string(), comtradeRow);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ReaderName(), "PQDIFDataFile");
    EXPECT_TRUE(w.ws.lastOpen().byContent);
    EXPECT_TRUE(w.messenger.messages.empty());
  }
  if (seen == 0) GTEST_SKIP() << "no .pqd file in " << dir;
}

// `vesk info` decides as the viewer does: the reader of the content, or what the file is.
TEST(OpenByContent, InfoNamesTheReaderOrWhatTheFileIs) {
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_formats_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto put = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return "\"" + (dir / name).string() + "\"";
  };
  put("rec.cfg", B(kCfg));
  const std::string dat = put("rec.dat", B(kDat));
  const std::string pqd = put("survey.bin", SmallPqdif());
  const std::string conv = put("tabulon.cfg", B(kConverterCfg));
  const std::string pl4 = put("run.dat", ClassicPl4());

  struct Case {
    std::string file;
    int exit;
    const char* reader;  // in the JSON, or nullptr for a failure
    const char* file_;   // the file opened, relative to dir
    const char* key;
    const char* text;  // part of the output (or of the one-line reason)
  } cases[] = {
      {dat, 0, "ComtradeDataFile", "rec.cfg", "comtrade",
       "rec.dat belongs to a COMTRADE record whose main file is rec.cfg"},
      {pqd, 0, "PQDIFDataFile", "survey.bin", "pqdif",
       "survey.bin is a PQDIF file (recognised by its content)."},
      {pl4, 0, "ATPPL4DataFile", "run.dat", "pl4",
       "run.dat is an EMTP/ATP plot file, not a DADisp data file"},
      {conv, 1, nullptr, nullptr, nullptr,
       "vesk: Wrong File Type (or Old Style). tabulon.cfg is a converter configuration, not a COMTRADE "
       "record; open "
       "it with tabulon.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto json = test::RunCli("info " + c.file + " --json", !c.reader);
    ASSERT_EQ(json.exitCode == 0, c.exit == 0) << json.out;
    if (!c.reader) {
      EXPECT_EQ(json.out, c.text);  // one line on stderr, nothing on stdout
      continue;
    }
    auto j = test::Json::Parse(json.out);
    EXPECT_EQ(j["reader"].str(), c.reader);
    EXPECT_EQ(j["file"].str(), (dir / c.file_).string());
    EXPECT_EQ(j["format"]["key"].str(), c.key);
    EXPECT_NE(j["note"].str().find(c.text), std::string::npos) << json.out;
    auto text = test::RunCli("info " + c.file);
    EXPECT_NE(text.out.find(std::string("reader: ") + c.reader + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(std::string("note: ") + c.text), std::string::npos) << text.out;
  }
  std::filesystem::remove_all(dir);
}

// --- the real files of other producers ----------------------------------------------------------

TEST(FormatProbe, RealFilesAreRecognisedAsExpected) {
  VESK_REQUIRE_SHARED_TESTDATA();
  std::string error;
  test::Json expected = test::Json::ParseFile((test::SharedTestData() / "EXPECTED.json").string(), &error);
  ASSERT_TRUE(error.empty()) << error;
  // The record each companion file belongs to, from the configurations' own entries.
  std::map<std::string, std::string> recordOf;
  for (const auto& [key, entry] : expected["files"].members())
    if (entry.has("companion_data_file")) recordOf[entry["companion_data_file"].str()] = key;
  std::size_t checked = 0;
  for (const auto& [key, entry] : expected["files"].members()) {
    SCOPED_TRACE(key);
    const std::string folder = key.substr(0, key.find('/'));
    const std::string path = (test::SharedTestData() / key).string();
    std::string record = path;
    if (folder == "comtrade") {
      const std::string_view ext = PathExtension(key);
      if (recordOf.count(key)) {
        record = (test::SharedTestData() / recordOf[key]).string();
      } else if (ext == ".hdr") {
        record = (test::SharedTestData() / ReplaceExtension(key, ".cfg")).string();
      }
    }
    const std::string want = folder == "comtrade" ? "comtrade" : folder;  // pl4, pqdif
    auto file = CurrentFileProvider().Open(path);
    ASSERT_NE(file, nullptr);
    // By its name, and again as if it had a name that says nothing (a data file under another
    // name is nothing by itself: its record is found by name).
    std::vector<const FileFormat*> claims{FormatOfExtension(PathExtension(path))};
    if (record == path && claims[0]) claims.push_back(nullptr);
    for (const FileFormat* claimed : claims) {
      FormatDecision d = DecideFormat(path, claimed, file.get());
      ASSERT_NE(d.format, nullptr) << (claimed ? "by name" : "by content");
      EXPECT_EQ(d.format->key, want);
      EXPECT_EQ(d.path, record);
      EXPECT_EQ(d.confidence, kProbeSure);
    }
    // No other format is sure of it.
    const auto bytes = file->bytes();
    ProbeInput in{path, bytes.first(std::min<std::size_t>(bytes.size(), kProbeBytes)), bytes.size(),
                  &CurrentFileProvider()};
    for (const FileFormat& f : FileFormats())
      if (f.probe && f.key != want) {
        EXPECT_LT(f.probe(in).confidence, kProbeSure) << f.key;
      }
    ++checked;
  }
  EXPECT_EQ(checked, expected["files"].size());
}

TEST(OpenByContent, RealRecordsOpenFromTheirDataFiles) {
  VESK_REQUIRE_SHARED_TESTDATA();
  // A binary and an ASCII data file, each with upper- or lower-case names.
  struct Case {
    const char* data;
    const char* record;
  } cases[] = {{"comtrade/wisp_4_rev1997.DAT", "comtrade/wisp_4_rev1997.CFG"},
               {"comtrade/dparrini_sample_ascii.dat", "comtrade/dparrini_sample_ascii.cfg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    test::DiskWorld w;
    int status = -1;
    DataFile* r = w.ws.OpenPath((test::SharedTestData() / c.data).string(), &status);
    ASSERT_NE(r, nullptr) << status;
    EXPECT_EQ(r->ReaderName(), "ComtradeDataFile");
    EXPECT_EQ(r->path, (test::SharedTestData() / c.record).string());
    EXPECT_GT(w.ws.LoadCurrent(), 0);
  }
}

}  // namespace
}  // namespace vesk
