#pragma once
// The file formats the viewer knows, one descriptor each: its type ids, the open dialog's text
// and pattern, its MIME type, a content probe and the factory of its reader. The open dialog's
// type list, the choice of a reader (CreateReader), the desktop and MIME files and `vesk info`
// are all made from this one table, so a new reader is added by filling in its descriptor.
//
//   FormatDecision d = DecideFormat("/data/rec.dat", FormatOfExtension(".dat"), file.get());
//   // d.format: COMTRADE, d.path: "/data/rec.cfg" (the record the data file belongs to)
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ByteSource.h"
#include "vesk32/app/DesktopIntegration.h"
#include "vesk32/app/FileAssociations.h"

namespace vesk {

class DataFile;

// --- type and subtype ids (the settings file keeps the last pair chosen in the open dialog) ----
inline constexpr std::uint32_t kTypeByExtension = 65535;  // CreateReader: choose by the file
inline constexpr std::uint32_t kTypeNone = 0;             // formats of other programs
inline constexpr std::uint32_t kTypeAsciiText = 1000;
inline constexpr std::uint32_t kTypeVeloran = 1001;
inline constexpr std::uint32_t kTypeZtone = 1002;
inline constexpr std::uint32_t kTypeHarmflo = 1003;
inline constexpr std::uint32_t kTypeEmtp = 1004;
inline constexpr std::uint32_t kTypeKorvel = 1005;
inline constexpr std::uint32_t kTypeComtrade = 1006;
inline constexpr std::uint32_t kTypePelsaCsv = 1007;
inline constexpr std::uint32_t kTypeFluke = 1008;
inline constexpr std::uint32_t kTypeDranetz = 1011;
inline constexpr std::uint32_t kTypeDadisp = 1012;
inline constexpr std::uint32_t kTypeMacro = 1013;
inline constexpr std::uint32_t kTypeLightning = 2011;
inline constexpr std::uint32_t kTypePqdif = 2012;
inline constexpr std::uint32_t kTypeEmtdc = 2013;
inline constexpr std::uint32_t kTypeColumns = 2014;

inline constexpr std::uint32_t kSubtypeDefault = 1;
inline constexpr std::uint32_t kSubtypeHarmfloWaveforms = 2001;
inline constexpr std::uint32_t kSubtypeHarmfloSpectra = 2002;
inline constexpr std::uint32_t kSubtypeHarmfloImpedance = 2003;
inline constexpr std::uint32_t kSubtypeHarmfloText = 2004;
inline constexpr std::uint32_t kSubtypePl4 = 2005;
inline constexpr std::uint32_t kSubtypeSos = 2007;
inline constexpr std::uint32_t kSubtypeFluke41 = 2008;
inline constexpr std::uint32_t kSubtypeFlukeOld = 2009;
inline constexpr std::uint32_t kSubtypeFlukeCurve = 2010;

// --- content probes --------------------------------------------------------------------------
// How sure a probe is that a file is of its format, from 0 to 100:
inline constexpr int kProbeNot = 0;         // the bytes contradict the format
inline constexpr int kProbeUnchecked = 10;  // the format has no probe: nothing is known either way
inline constexpr int kProbePlausible = 30;  // nothing contradicts it, but nothing marks it either
inline constexpr int kProbeLikely = 60;     // its layout fits, yet other files could fit it too
inline constexpr int kProbeSure = 100;      // its signature, or a header that agrees with itself
// Only a sure probe overrides the format the extension (or the chosen type) names.

// A probe sees at most this many bytes from the start of the file.
inline constexpr std::size_t kProbeBytes = 4096;

struct ProbeInput {
  std::string_view path;
  std::span<const std::uint8_t> head;   // the first kProbeBytes bytes (all of a shorter file)
  std::uint64_t size = 0;               // of the whole file
  const FileProvider* files = nullptr;  // to look at the files beside it (a record's other parts)

  std::string_view text() const { return {reinterpret_cast<const char*>(head.data()), head.size()}; }
};

struct ProbeResult {
  int confidence = kProbeNot;
  // When the file is one part of a record kept in several files (a COMTRADE .dat, an EMTDC
  // .out): the file that opens the record.
  std::string record;
};

using FormatProbe = ProbeResult (*)(const ProbeInput&);
// Makes the reader for `file` (the bytes may choose among variants of the format).
using ReaderMaker = std::unique_ptr<DataFile> (*)(const ByteSource& file);

// What choosing a format in the viewer does.
enum class FormatAction {
  Read,          // a reader of this build catalogues the file
  NoReader,      // a format of the viewer whose reader this build lacks (status 2)
  ViewAsText,    // the file viewer shows it (status 0 from the factory)
  RunMacro,      // the frame runs it as a macro file (status 0 from the factory)
  Nothing,       // there is nothing to read in it (status 0)
  OtherProgram,  // a file of another program: say which (status 2)
};

struct FormatMime {
  std::string_view type = {};     // empty: the format gets no MIME type
  std::string_view comment = {};  // also the description of the association
  bool text = false;              // a sub-class of text/plain
  bool glob = false;              // claims the pattern's extension
  std::span<const MimeMagic> magic = {};
};

// A check box of File/Associations.
struct FormatAssociation {
  int checkBoxId = 0;  // 0: not offered there
  std::string_view caption = {};
};

struct FileFormat {
  std::string_view key = {};  // a short stable name ("comtrade"), shown by `vesk info`
  std::uint32_t typeId = kTypeNone;
  std::uint32_t subtypeId = kSubtypeDefault;
  std::string_view description = {};     // the open dialog's text; empty: not listed there
  std::string_view pattern = {};         // the open dialog's pattern ("*.cfg"; "*.*" never matches)
  std::string_view moreExtensions = {};  // further extensions of the format, blank-separated (".cff")
  std::string_view what = {};            // the format in a sentence ("a COMTRADE record")
  FormatAction action = FormatAction::NoReader;
  FormatProbe probe = nullptr;         // null: no content check
  ReaderMaker make = nullptr;          // set exactly when action is Read
  std::string_view otherProgram = {};  // OtherProgram: the program that opens it
  bool refreshable = false;            // Stack/Refresh from Disk re-reads its curves
  FormatMime mime = {};
  FormatAssociation association = {};
  // A file named as this format that its probe contradicts, and that no other format is sure
  // of, is shown as text (a .txt of prose) rather than refused.
  bool textOtherwise = false;

  bool readable() const { return action == FormatAction::Read && make != nullptr; }
  bool listed() const { return !description.empty(); }
  // True when `extension` (".cfg", any case) names the format: its pattern (not "*.*") or one of
  // its further extensions.
  bool HasExtension(std::string_view extension) const;
};

// Every format, the open dialog's rows first and in their order, then the formats that are
// recognised but not offered there.
std::span<const FileFormat> FileFormats();
// The format of a type and subtype: the exact pair, or the only format of a type whose subtypes
// do not matter. Null when there is none.
const FileFormat* FormatOf(std::uint32_t typeId, std::uint32_t subtypeId);
// The first listed format whose pattern or further extensions match `extension`; null for none.
const FileFormat* FormatOfExtension(std::string_view extension);
const FileFormat* FormatByKey(std::string_view key);

// What a file is taken to be, and why.
struct FormatDecision {
  const FileFormat* claimed = nullptr;  // named by the chosen type or by the extension
  const FileFormat* format = nullptr;   // what the file is taken to be; null: nothing claims it
  std::string path;                     // the file to open: the given one, or its record's
  int confidence = kProbeNot;           // of `format`'s probe
  bool byContent = false;               // the content chose `format` over, or without, `claimed`
  bool contradicted = false;            // `claimed`'s probe said the file is not of it
  std::string note;                     // tells the user what the content said (may be empty)
};

// Decides the format of `path`: the claimed format while its probe does not say "not this";
// otherwise the format whose probe is sure of the file (the highest, first in the table on a tie).
// A claimed format that this build cannot read and that has no probe also gives way to a sure
// probe. Without a sure probe the claimed format stays. `file` null: no content to look at.
FormatDecision DecideFormat(const std::string& path, const FileFormat* claimed, const ByteSource* file);

// The MIME types of the formats this build opens (readers, and macro files), in table order.
std::vector<DataMimeType> FormatMimeTypes();
// The MIME type of an extension (any case, with or without the dot) among FormatMimeTypes(), or empty.
std::string_view MimeTypeOfExtension(std::string_view extension);
// The check boxes of File/Associations: the readable formats that offer one, in table order.
std::vector<AssociationRow> FormatAssociationRows();
// The extension-and-type pair that Stack/Refresh from Disk uses for a curve's path, or {0, 0}.
std::pair<std::uint32_t, std::uint32_t> RefreshTypeOf(const std::string& path);

}  // namespace vesk
