/*
 * Holds the table of known file formats, which drives the open dialog, content detection, MIME
 * types, file associations and refresh. DecideFormat starts from the claimed format and runs its
 * probe on the first kProbeBytes of the file. When the claim is contradicted, gives way, or no
 * format was claimed, the surest other probe wins; a contradicted textOtherwise format falls back
 * to plain text. NoteOf turns the outcome into a sentence for the user. Every lookup scans
 * kFormats in order and takes the first match, so the order of rows decides between formats that
 * share an extension.
 */
#include "vesk32/readers/FileFormat.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "vesk32/readers/ATPPL4DataFile.h"
#include "vesk32/readers/ColumnsDataFile.h"
#include "vesk32/readers/ComtradeDataFile.h"
#include "vesk32/readers/DADispDataFile.h"
#include "vesk32/readers/Dranetz65XASCIIDataFile.h"
#include "vesk32/readers/EMTDCDataFile.h"
#include "vesk32/readers/EPRIPL4DataFile.h"
#include "vesk32/readers/Fluke41DataFile.h"
#include "vesk32/readers/FlukeCurveFile.h"
#include "vesk32/readers/FormatProbes.h"
#include "vesk32/readers/HarmfloDataFile.h"
#include "vesk32/readers/KorvelDataFile.h"
#include "vesk32/readers/PELSACSVDataFile.h"
#include "vesk32/readers/PQDIFDataFile.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/StatisticDataFile.h"
#include "vesk32/readers/VeloranDataFile.h"
#include "vesk32/readers/ZtoneDataFile.h"

namespace vesk {
namespace {

template <typename Reader>
std::unique_ptr<DataFile> Make(const ByteSource&) {
  // The file is not looked at: each format gets its reader from the default constructor.
  return std::make_unique<Reader>();
}

// The PL4 test: the first bytes choose the ATP or the EPRI reader (and its kind).
std::unique_ptr<DataFile> MakePl4(const ByteSource& file) {
  // Kind 103 gets the ATP reader. Any other kind goes to the EPRI reader, which is given that
  // kind.
  const int kind = Pl4KindOf(file);
  if (kind == 103) return std::make_unique<ATPPL4DataFile>();
  return std::make_unique<EPRIPL4DataFile>(std::uint32_t(kind));
}

// The first line of an EMTDC information file ("PGB(1)  Output  Desc=...").
constexpr MimeMagic kEmtdcMagic[] = {
    {.value = "PGB(", .offset = "0:16", .andValue = "Desc=", .andOffset = "0:256"}};
// The signature GUID every PQDIF record begins with.
constexpr MimeMagic kPqdifMagic[] = {
    {.value = "\\x40\\x14\\x11\\x4a\\x9f\\xe4\\xcf\\x11\\x99\\x00PQDIF\\x00"}};

// The open dialog's rows in their order, then the formats it does not list.
const FileFormat kFormats[] = {
    {.key = "text",
     .typeId = kTypeAsciiText,
     .description = "ASCII Text",
     .pattern = "*.*",
     .what = "a text file",
     .action = FormatAction::ViewAsText},
    {.key = "dranetz",
     .typeId = kTypeDranetz,
     .description = "Dranetz 65x",
     .pattern = "*.drz",
     .what = "a Dranetz 65x file",
     .action = FormatAction::Read,
     .probe = ProbeDranetz,
     .make = Make<Dranetz65XASCIIDataFile>},
    {.key = "emtdc",
     .typeId = kTypeEmtdc,
     .description = "EMTDC/PSCAD v3 & v4",
     .pattern = "*.inf",
     .what = "an EMTDC/PSCAD output",
     .action = FormatAction::Read,
     .probe = ProbeEmtdc,
     .make = Make<EMTDCDataFile>,
     .refreshable = true,
     // Claimed by content only: .inf names setup files of other systems too.
     .mime = {.type = "application/x-vesk-emtdc-plot",
              .comment = "EMTDC Plot File",
              .text = true,
              .magic = kEmtdcMagic},
     .association = {.checkBoxId = 106, .caption = "EMTDC Plot Files (*.inf)"}},
    {.key = "pl4",
     .typeId = kTypeEmtp,
     .subtypeId = kSubtypePl4,
     .description = "EMTP / ATP PL4 Files",
     .pattern = "*.PL4",
     .what = "an EMTP/ATP plot file",
     .action = FormatAction::Read,
     .probe = ProbePl4,
     .make = MakePl4,
     .refreshable = true,
     .mime = {.type = "application/x-vesk-pl4", .comment = "EMTP/ATP Plot File", .glob = true},
     .association = {.checkBoxId = 101, .caption = "EMTP/ATP Plot Files (*.pl4)"}},
    {.key = "sos",
     .typeId = kTypeEmtp,
     .subtypeId = kSubtypeSos,
     .description = "EMTP / ATP SOS Files",
     .pattern = "*.SOS",
     .what = "an EMTP statistics file",
     .action = FormatAction::Read,
     .make = Make<StatisticDataFile>},
    {.key = "lightning",
     .typeId = kTypeLightning,
     .description = "EPRI Lightning Transients",
     .pattern = "*.ELT",
     .what = "a lightning transients output",
     .action = FormatAction::Read,
     .probe = ProbeKorvel,
     .make = Make<KorvelDataFile>,
     .refreshable = true,
     .mime = {.type = "application/x-vesk-elt", .comment = "Lightning Transients Output", .glob = true},
     .association = {.checkBoxId = 103, .caption = "EPRI Lightning Transients Output (*.elt)"}},
    {.key = "fluke41",
     .typeId = kTypeFluke,
     .subtypeId = kSubtypeFluke41,
     .description = "FlukeView 41",
     .pattern = "*.f41",
     .what = "a FlukeView 41 file",
     .action = FormatAction::Read,
     .probe = ProbeFluke41,
     .make = Make<Fluke41DataFile>},
    {.key = "fluke-curve",
     .typeId = kTypeFluke,
     .subtypeId = kSubtypeFlukeCurve,
     .description = "Fluke Curve",
     .pattern = "*.cur",
     .what = "a Fluke curve file",
     .action = FormatAction::Read,
     .probe = ProbeFlukeCurve,
     .make = Make<FlukeCurveFile>},
    {.key = "harmflo-waveforms",
     .typeId = kTypeHarmflo,
     .subtypeId = kSubtypeHarmfloWaveforms,
     .description = "Harmflo Waveforms",
     .pattern = "*.hfw",
     .what = "a Harmflo waveform file",
     .action = FormatAction::Read,
     .make = Make<HarmfloWaveDataFile>},
    {.key = "harmflo-spectra",
     .typeId = kTypeHarmflo,
     .subtypeId = kSubtypeHarmfloSpectra,
     .description = "Harmflo Spectra",
     .pattern = "*.hfs",
     .what = "a Harmflo spectra file",
     .action = FormatAction::Read,
     .make = Make<HarmfloSpecDataFile>},
    {.key = "harmflo-impedance",
     .typeId = kTypeHarmflo,
     .subtypeId = kSubtypeHarmfloImpedance,
     .description = "Harmflo Impedance",
     .pattern = "*.hfz",
     .what = "a Harmflo impedance file",
     .action = FormatAction::Nothing},
    {.key = "harmflo-text",
     .typeId = kTypeHarmflo,
     .subtypeId = kSubtypeHarmfloText,
     .description = "Harmflo Text Output",
     .pattern = "*.hfo",
     .what = "a Harmflo text output",
     .action = FormatAction::ViewAsText},
    {.key = "comtrade",
     .typeId = kTypeComtrade,
     .description = "IEEE COMTRADE",
     .pattern = "*.cfg",
     .moreExtensions = ".cff",  // the single-file form
     .what = "a COMTRADE record",
     .action = FormatAction::Read,
     .probe = ProbeComtrade,
     .make = Make<ComtradeDataFile>},
    {.key = "pqdif",
     .typeId = kTypePqdif,
     .description = "PQDIF",
     .pattern = "*.pqd",
     .what = "a PQDIF file",
     .action = FormatAction::Read,
     .probe = ProbePqdif,
     .make = Make<PQDIFDataFile>,
     .mime = {.type = "application/x-vesk-pqdif",
              .comment = "Power Quality Data",
              .glob = true,
              .magic = kPqdifMagic},
     .association = {.checkBoxId = 102, .caption = "PQDIF Power Quality Data (*.pqd)"}},
    {.key = "pelsa-csv",
     .typeId = kTypePelsaCsv,
     .description = "Vantro (PELSA CSV)",
     .pattern = "*.csv",
     .what = "a Vantro (PELSA) CSV export",
     .action = FormatAction::Read,
     .probe = ProbePelsaCsv,
     .make = Make<PELSACSVDataFile>},
    {.key = "dadisp",
     .typeId = kTypeDadisp,
     .description = "Square D DADisp",
     .pattern = "*.DAT",
     .what = "a DADisp data file",
     .action = FormatAction::Read,
     .probe = ProbeDadisp,
     .make = Make<DADispDataFile>},
    {.key = "veloran",
     .typeId = kTypeVeloran,
     .description = "Veloran Output",
     .pattern = "*.SHO",
     .what = "a Veloran output",
     .action = FormatAction::Read,
     .probe = ProbeVeloran,
     .make = Make<VeloranDataFile>,
     .refreshable = true,
     .mime = {.type = "application/x-vesk-sho", .comment = "Veloran Output File", .glob = true},
     .association = {.checkBoxId = 104, .caption = "Veloran Output (*.sho)"}},
    {.key = "korvel",
     .typeId = kTypeKorvel,
     .description = "Korvel Output",
     .pattern = "*.STO",
     .what = "a Korvel output",
     .action = FormatAction::Read,
     .probe = ProbeKorvel,
     .make = Make<KorvelDataFile>,
     .refreshable = true,
     .mime = {.type = "application/x-vesk-sto", .comment = "Korvel Output File", .glob = true},
     .association = {.checkBoxId = 105, .caption = "Korvel Output (*.sto)"}},
    {.key = "macro",
     .typeId = kTypeMacro,
     .description = "VESK Macro for Veloran",
     .pattern = "*.TM",
     .what = "a VESK macro file",
     .action = FormatAction::RunMacro,
     .mime = {.type = "application/x-vesk-macro", .comment = "VESK Macro", .text = true, .glob = true}},
    {.key = "ztone",
     .typeId = kTypeZtone,
     .description = "Ztone Output",
     .pattern = "*.out",
     .what = "a Ztone output",
     .action = FormatAction::Read,
     .probe = ProbeZtone,
     .make = Make<ZtoneDataFile>},
    // After PELSA: a .csv is PELSA's when its probe says so, else its content decides.
    {.key = "columns",
     .typeId = kTypeColumns,
     .description = "Number Columns (CSV, TSV, TXT)",
     .pattern = "*.csv",
     .moreExtensions = ".tsv .txt",
     .what = "columns of numbers",
     .action = FormatAction::Read,
     .probe = ProbeColumns,
     .make = Make<ColumnsDataFile>,
     .textOtherwise = true},
    // Not offered in the open dialog.
    {.key = "fluke-old", .typeId = kTypeFluke, .subtypeId = kSubtypeFlukeOld, .what = "an old Fluke file"},
    {.key = "converter-config",
     .what = "a converter configuration",
     .action = FormatAction::OtherProgram,
     .probe = ProbeConverterConfig,
     .otherProgram = "tabulon"},
};

bool ExtensionIs(std::string_view a, std::string_view b) {
  // Compares without regard to case, and an empty extension never matches.
  return !a.empty() && a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string FileNameOf(const std::string& path) {
  return std::string(PathFileName(path));
}

// What the user is told about the decision (empty when the claimed format simply holds).
std::string NoteOf(const FormatDecision& d, const std::string& path) {
  const FileFormat* f = d.format;
  if (!f) return {};
  const std::string name = FileNameOf(path);
  const std::string what(f->what);
  // A probe pointed at a different main file, whose name d.path now holds.
  if (d.path != path)
    return name + " belongs to " + what + " whose main file is " + FileNameOf(d.path) +
           "; the record was opened.";
  // The claimed format was contradicted and the row fell back to viewing as text.
  if (d.contradicted && f->action == FormatAction::ViewAsText && d.claimed)
    return name + " does not look like " + std::string(d.claimed->what) + "; it is shown as text.";
  // The claim stays contradicted only when no probe was sure of another format.
  if (d.contradicted) {
    // Nothing else was recognised either.
    return name + " does not look like " + what +
           (f->readable() ? "." : ", nor like any other format this program reads.");
  }
  if (f->action == FormatAction::OtherProgram) {
    std::string note = name + " is " + what;
    if (d.claimed) note += ", not " + std::string(d.claimed->what);
    return note + "; open it with " + std::string(f->otherProgram) + ".";
  }
  std::string note;
  // Formats that share an extension (.csv) are told apart by content without a word.
  const bool sharedExtension =
      d.claimed && d.claimed->HasExtension(PathExtension(path)) && f->HasExtension(PathExtension(path));
  if (d.byContent && !sharedExtension)
    note = name + " is " + what +
           (d.claimed ? ", not " + std::string(d.claimed->what) +
                            // The claim came from the name, or from the type the user picked.
                            (d.claimed->HasExtension(PathExtension(path)) ? " as its name says."
                                                                          : " as the type chosen says.")
                      : " (recognised by its content).");
  if (f->action == FormatAction::NoReader) {
    if (!note.empty()) note += " ";
    note += "This build has no reader for " + std::string(f->listed() ? f->description : f->what) + " files.";
  }
  return note;
}

}  // namespace

// The extension must start with '.'. It matches the pattern without its '*', and "*.*" matches
// nothing. It also matches any entry of the space-separated moreExtensions list, so ".TSV" matches
// the columns row through ".tsv".
bool FileFormat::HasExtension(std::string_view extension) const {
  if (extension.empty()) return false;
  if (extension.front() != '.') return false;
  std::string_view p = pattern;
  if (p.size() > 1 && p.front() == '*' && p != "*.*" && ExtensionIs(p.substr(1), extension)) return true;
  std::string_view more = moreExtensions;
  while (!more.empty()) {
    const std::size_t blank = more.find(' ');
    if (ExtensionIs(more.substr(0, blank), extension)) return true;
    if (blank == std::string_view::npos) break;
    more.remove_prefix(blank + 1);
  }
  return false;
}

std::span<const FileFormat> FileFormats() {
  return kFormats;
}

// An exact type and subtype match wins. Otherwise a row is returned only when it is the one row of
// that type. For example, a Fluke type with an unknown subtype meets three rows and gives null.
// kTypeNone never matches.
const FileFormat* FormatOf(std::uint32_t typeId, std::uint32_t subtypeId) {
  const FileFormat* only = nullptr;
  int ofType = 0;
  for (const FileFormat& f : kFormats) {
    if (f.typeId != typeId || typeId == kTypeNone) continue;
    if (f.subtypeId == subtypeId) return &f;
    only = &f;
    ++ofType;
  }
  return ofType == 1 ? only : nullptr;
}

// Only listed rows count, and the first in table order wins. Among the listed .csv rows the PELSA
// row comes before the columns row.
const FileFormat* FormatOfExtension(std::string_view extension) {
  for (const FileFormat& f : kFormats)
    if (f.listed() && f.HasExtension(extension)) return &f;
  return nullptr;
}

const FileFormat* FormatByKey(std::string_view key) {
  for (const FileFormat& f : kFormats)
    if (f.key == key) return &f;
  return nullptr;
}

FormatDecision DecideFormat(const std::string& path, const FileFormat* claimed, const ByteSource* file) {
  FormatDecision d;
  d.claimed = claimed;
  d.format = claimed;
  d.path = path;
  // With no file to probe, the claimed format stands unchecked.
  d.confidence = claimed ? kProbeUnchecked : kProbeNot;
  if (file) {
    const auto bytes = file->bytes();
    // A probe sees only the first kProbeBytes bytes, but it is told the full size and can open
    // other files through the file provider.
    ProbeInput in{path, bytes.first(std::min<std::size_t>(bytes.size(), kProbeBytes)), bytes.size(),
                  &CurrentFileProvider()};
    ProbeResult own;
    if (claimed && claimed->probe) {
      own = claimed->probe(in);
      d.confidence = own.confidence;
      // Only kProbeNot contradicts the claim. Any weaker doubt keeps it.
      d.contradicted = own.confidence == kProbeNot;
    }
    // A format this build cannot read, and whose content nothing checks, gives way as well.
    const bool givesWay = claimed && !claimed->probe && claimed->action == FormatAction::NoReader;
    if (claimed && !d.contradicted && !givesWay) {
      // A probe may name another file as the record's main file, and the decision then points
      // there.
      if (!own.record.empty()) d.path = own.record;
    } else {
      // The claimed format is contradicted or gives way, or none was named: a sure probe decides.
      const FileFormat* best = nullptr;
      ProbeResult bestResult;
      for (const FileFormat& f : kFormats) {
        // The claimed row and rows without a probe are skipped.
        if (&f == claimed || !f.probe) continue;
        ProbeResult r = f.probe(in);
        // Only a result of kProbeSure or above is taken. A later row must be strictly surer to
        // replace an earlier one, so on a tie the earlier row in the table wins.
        if (r.confidence >= kProbeSure && r.confidence > bestResult.confidence) {
          best = &f;
          bestResult = std::move(r);
        }
      }
      if (best) {
        d.format = best;
        d.confidence = bestResult.confidence;
        d.byContent = true;
        d.contradicted = false;
        if (!bestResult.record.empty()) d.path = bestResult.record;
      } else if (claimed && d.contradicted && claimed->textOtherwise) {
        for (const FileFormat& f : kFormats)
          if (f.action == FormatAction::ViewAsText) {
            d.format = &f;
            break;
          }
      }
    }
  }
  // The note is built from the path the user opened, so that it can name a redirected main file as
  // different.
  d.note = NoteOf(d, path);
  return d;
}

std::vector<DataMimeType> FormatMimeTypes() {
  std::vector<DataMimeType> types;
  for (const FileFormat& f : kFormats) {
    // Takes rows that have a MIME type and either are readable or run macros.
    if (f.mime.type.empty() || !(f.readable() || f.action == FormatAction::RunMacro)) continue;
    DataMimeType t{
        .mime = f.mime.type, .comment = f.mime.comment, .text = f.mime.text, .magic = f.mime.magic};
    // Glob rows match by their lowercased pattern, so "*.PL4" becomes "*.pl4". Rows without glob,
    // such as EMTDC's .inf, are matched by their magic only.
    if (f.mime.glob) t.glob = Lower(f.pattern);
    types.push_back(std::move(t));
  }
  return types;
}

std::string_view MimeTypeOfExtension(std::string_view extension) {
  // The extension is accepted with or without its dot. For example, "pl4" and ".pl4" both return
  // the pl4 row's type, while ".inf" returns nothing because that row has no glob.
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.empty()) return {};
  const std::string dotted = "." + std::string(extension);
  for (const FileFormat& f : kFormats)
    if (f.mime.glob && !f.mime.type.empty() && (f.readable() || f.action == FormatAction::RunMacro) &&
        f.HasExtension(dotted))
      return f.mime.type;
  return {};
}

std::vector<AssociationRow> FormatAssociationRows() {
  std::vector<AssociationRow> rows;
  for (const FileFormat& f : kFormats) {
    // A row needs an association checkbox, a reader and a MIME type.
    if (f.association.checkBoxId == 0 || !f.readable() || f.mime.type.empty()) continue;
    std::string_view ext = f.pattern;
    // Strips the "*." from the pattern, so "*.PL4" gives "pl4".
    ext.remove_prefix(std::min<std::size_t>(2, ext.size()));  // "*."
    rows.push_back(AssociationRow{Lower(ext), f.association.checkBoxId, std::string(f.association.caption),
                                  std::string(f.mime.comment), std::string(f.mime.type)});
  }
  return rows;
}

// Returns the type and subtype of the first refreshable row that has the path's extension, or {0,
// 0} when no row does. For example, ".sto" gives the Korvel row's type.
std::pair<std::uint32_t, std::uint32_t> RefreshTypeOf(const std::string& path) {
  const std::string_view ext = PathExtension(path);
  for (const FileFormat& f : kFormats)
    if (f.refreshable && f.HasExtension(ext)) return {f.typeId, f.subtypeId};
  return {0, 0};
}

}  // namespace vesk
