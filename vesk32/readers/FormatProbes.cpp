#include "vesk32/readers/FormatProbes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "base/AsciiCase.h"
#include "vesk32/readers/ColumnsDataFile.h"
#include "vesk32/readers/EPRIPL4DataFile.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/TextScan.h"

namespace vesk {

using namespace textscan;

namespace {

std::string_view WithoutBom(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// The first lines of a text (fewer when the text ends or `max` are taken).
std::vector<std::string_view> FirstLines(std::string_view text, std::size_t max) {
  std::vector<std::string_view> lines;
  LineReader reader(WithoutBom(text));
  std::string_view line;
  while (lines.size() < max && reader.Next(line)) lines.push_back(line);
  return lines;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Text as opposed to binary data: no zero byte, and few control characters, in `b`.
bool LooksLikeText(std::span<const std::uint8_t> b) {
  std::size_t control = 0;
  for (std::uint8_t c : b) {
    if (c == 0) return false;
    if (c < 0x20 && c != '\r' && c != '\n' && c != '\t' && c != '\f' && c != 0x1A) ++control;
  }
  return control * 20 <= b.size();
}

std::int32_t I32(std::span<const std::uint8_t> b, std::size_t off) {
  std::int32_t v = 0;
  if (off + 4 <= b.size()) std::memcpy(&v, b.data() + off, 4);
  return v;
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t off) {
  std::uint16_t v = 0;
  if (off + 2 <= b.size()) std::memcpy(&v, b.data() + off, 2);
  return v;
}

// The first kProbeBytes bytes of a file beside the probed one, or nothing.
struct Neighbour {
  std::string path;
  std::unique_ptr<ByteSource> source;
  std::span<const std::uint8_t> head;
  std::string_view text() const { return {reinterpret_cast<const char*>(head.data()), head.size()}; }
};

std::optional<Neighbour> OpenNeighbour(const ProbeInput& in, const std::string& wanted) {
  const FileProvider& files = in.files ? *in.files : CurrentFileProvider();
  auto found = files.FindIgnoringCase(wanted);
  if (!found || *found == in.path) return std::nullopt;
  Neighbour n;
  n.path = *found;
  n.source = files.Open(n.path);
  if (!n.source) return std::nullopt;
  auto b = n.source->bytes();
  n.head = b.first(std::min<std::size_t>(b.size(), kProbeBytes));
  return n;
}

// --- COMTRADE ---------------------------------------------------------------------------------

// What the first two lines of a configuration say.
struct ComtradeHead {
  bool found = false;       // the lines have the shape of a configuration
  bool consistent = false;  // the channel total equals the analog and digital counts
  long long analog = 0, digital = 0;
};

// "24A" / "64D" (any case): the count and its letter.
bool CountAndLetter(std::string_view field, long long& n, char& letter) {
  field = Trim(field);
  if (field.size() < 2) return false;
  letter = char(std::toupper(static_cast<unsigned char>(field.back())));
  field.remove_suffix(1);
  field = Trim(field);
  if ((letter != 'A' && letter != 'D') || !AllDigits(field) || field.size() > 9) return false;
  n = LeadingInt(field);
  return true;
}

ComtradeHead ReadComtradeHead(std::string_view text) {
  ComtradeHead h;
  // Configurations saved as UTF-16 (with the mark) are read as the reader reads them.
  std::string decoded;
  if (DecodeUtf16WithMark(text, decoded)) text = decoded;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  auto lines = FirstLines(text, 2);
  if (lines.size() < 2) return h;
  // Station name and device (a revision year from 1999 on): at least two fields.
  if (SplitCommas(lines[0]).size() < 2) return h;
  auto t = SplitCommas(lines[1]);
  // Converters write the total with a letter too ("7A,7A,0D").
  std::string_view total = t.empty() ? std::string_view{} : t[0];
  if (!total.empty() && std::isalpha(static_cast<unsigned char>(total.back()))) total.remove_suffix(1);
  if (t.size() < 3 || !AllDigits(total) || total.size() > 9) return h;
  long long n1 = 0, n2 = 0;
  char l1 = 0, l2 = 0;
  if (!CountAndLetter(t[1], n1, l1) || !CountAndLetter(t[2], n2, l2) || l1 == l2) return h;
  h.found = true;
  h.analog = l1 == 'A' ? n1 : n2;
  h.digital = l1 == 'D' ? n1 : n2;
  h.consistent = LeadingInt(total) == h.analog + h.digital;
  return h;
}

bool IsComtradeCff(std::string_view text) {
  for (std::string_view line : FirstLines(text, 4)) {
    line = Trim(line);
    if (line.empty()) continue;
    return StartsNoCase(line, "--- file type:");
  }
  return false;
}

// A text data file whose first sample line has a field count other than the configuration's.
bool DataContradictsHead(const ProbeInput& data, const ComtradeHead& h) {
  if (!LooksLikeText(data.head)) return false;  // binary: nothing to compare in its first bytes
  const std::string_view text = data.text();
  const bool wholeLine = text.find('\n') != std::string_view::npos || data.head.size() == data.size;
  auto lines = FirstLines(text, 1);
  if (lines.empty() || !wholeLine) return false;
  auto fields = SplitCommas(lines[0]);
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();  // a comma ending the line
  return static_cast<long long>(fields.size()) != 2 + h.analog + h.digital;
}

}  // namespace

ProbeResult ProbeComtrade(const ProbeInput& in) {
  if (IsComtradeCff(in.text())) return {kProbeSure, {}};
  ComtradeHead own = ReadComtradeHead(in.text());
  if (own.found) return {own.consistent ? kProbeSure : kProbeLikely, {}};

  // One of the record's other files: the configuration beside it opens the record.
  const std::string_view ext = PathExtension(in.path);
  if (!EqualsNoCase(ext, ".dat") && !EqualsNoCase(ext, ".hdr") && !EqualsNoCase(ext, ".inf")) return {};
  auto cfg = OpenNeighbour(in, ReplaceExtension(in.path, ".cfg"));
  if (!cfg) return {};
  ComtradeHead h = ReadComtradeHead(cfg->text());
  if (!h.found || !h.consistent) return {};
  const bool contradicted = EqualsNoCase(ext, ".dat") && DataContradictsHead(in, h);
  return {contradicted ? kProbeLikely : kProbeSure, cfg->path};
}

// --- converter configuration ------------------------------------------------------------------

ProbeResult ProbeConverterConfig(const ProbeInput& in) {
  // Written by the converter (and by the viewer's export for it): "Author", the author's text
  // on as many lines as it has, the end-of-text marker, then "Title".
  constexpr std::string_view kEndOfText = "&&&~~~-EOS-^^^&&&";
  auto lines = FirstLines(in.text(), 64);
  if (lines.empty() || Trim(lines[0]) != "Author") return {};
  for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    if (lines[i] == kEndOfText) return {Trim(lines[i + 1]) == "Title" ? kProbeSure : kProbeLikely, {}};
  return {kProbePlausible, {}};
}

// --- PQDIF ------------------------------------------------------------------------------------

ProbeResult ProbePqdif(const ProbeInput& in) {
  // The signature GUID of a PQDIF record, as stored (little-endian fields).
  static constexpr std::uint8_t kSignature[16] = {0x40, 0x14, 0x11, 0x4A, 0x9F, 0xE4, 0xCF, 0x11,
                                                  0x99, 0x00, 0x50, 0x51, 0x44, 0x49, 0x46, 0x00};
  if (in.head.size() >= 16 && std::memcmp(in.head.data(), kSignature, 16) == 0) return {kProbeSure, {}};
  return {};
}

// --- EMTP/ATP PL4 -----------------------------------------------------------------------------

namespace {

// "16-DEC-26  12.00.00" (also with ':' in the time): the date and time text the plot files begin with.
bool Pl4DateText(std::span<const std::uint8_t> b, std::size_t at) {
  if (b.size() < at + 19) return false;
  auto c = [&](std::size_t k) { return char(b[at + k]); };
  auto digit = [&](std::size_t k) { return c(k) >= '0' && c(k) <= '9'; };
  auto digitOrBlank = [&](std::size_t k) { return digit(k) || c(k) == ' '; };
  auto letter = [&](std::size_t k) { return std::isalpha(static_cast<unsigned char>(c(k))) != 0; };
  auto sep = [&](std::size_t k) { return c(k) == '.' || c(k) == ':'; };
  return digitOrBlank(0) && digit(1) && c(2) == '-' && letter(3) && letter(4) && letter(5) && c(6) == '-' &&
         digit(7) && digit(8) && c(9) == ' ' && c(10) == ' ' && digitOrBlank(11) && digit(12) && sep(13) &&
         digit(14) && digit(15) && sep(16) && digit(17) && digit(18);
}

int ProbeClassicPl4(const ProbeInput& in) {
  auto b = in.head;
  if (b.size() < 47 || b[9] != ' ' || b[10] != ' ') return kProbeNot;
  const std::int64_t nb = I32(b, 19), nv = I32(b, 23), ni = I32(b, 27), na = I32(b, 31), nr = I32(b, 35);
  if (nb < 0 || nv < 0 || ni < 0 || na < 0 || nr < 0) return kProbeNot;
  // The name tables end where the records begin, inside the file.
  if (std::uint64_t(47 + 6 * (na + nb) + 4 * (nr + ni)) > in.size) return kProbeNot;
  return Pl4DateText(b, 0) ? kProbeSure : kProbePlausible;
}

int ProbeTaggedPl4(const ProbeInput& in) {
  auto b = in.head;
  if (b.size() < 80 || !Pl4DateText(b, 1)) return kProbeNot;
  const std::int32_t twice = I32(b, 48);
  if (twice <= 0 || (twice & 1)) return kProbeNot;
  const std::uint64_t nv = std::uint64_t(twice / 2);
  const std::uint64_t names = 80 + 16 * nv, record = 4 * (nv + 1);
  const std::int64_t d = std::int64_t(I32(b, 52)) - 1;
  if (d < std::int64_t(names) || std::uint64_t(d) >= names + record || std::uint64_t(d) > in.size)
    return kProbeNot;
  // The variable entries that lie within the probed bytes: blanks, then the type digit.
  for (std::uint64_t k = 0; k < nv && 80 + 16 * (k + 1) <= b.size(); ++k) {
    const std::uint8_t* e = b.data() + 80 + 16 * k;
    if (e[0] != ' ' || e[1] != ' ' || e[2] != ' ' || e[3] < '0' || e[3] > '9') return kProbeNot;
  }
  return kProbeSure;
}

// The EPRI layouts: the counts of the first logical record must fit in the file.
int ProbeFramedPl4(const ProbeInput& in) {
  auto b = in.head;
  if (b.empty()) return kProbeNot;
  const std::uint32_t kind = b[0] == 'K' ? 101 : 100;
  // FORTRAN framing (kind 100): the length before a record is repeated after it. Seen within
  // the probed bytes, that repetition is a signature; otherwise the counts must do.
  bool framed = false;
  if (kind == 100) {
    const std::int32_t len = I32(b, 0);
    if (len <= 0 || std::uint64_t(len) + 8 > in.size) return kProbeNot;
    if (std::uint64_t(len) + 8 <= b.size()) {
      if (I32(b, std::size_t(len) + 4) != len) return kProbeNot;
      framed = true;
    }
  }
  Pl4FramedStream s(b, kind);
  char text[16];
  std::int32_t counts[4];
  if (!s.Read(text, 16) || !s.Read(counts, 16)) return kProbeNot;
  const std::int64_t nb = counts[0], nn = counts[1], n3 = counts[2], nbr = counts[3];
  if (nb < 0 || nn < 0 || n3 < 0 || nbr < 0 || n3 > nbr) return kProbeNot;
  if (std::uint64_t(8 * nb + 4 * nn + 8 * nbr) > in.size) return kProbeNot;
  return framed ? kProbeSure : kProbeLikely;
}

}  // namespace

ProbeResult ProbePl4(const ProbeInput& in) {
  return {std::max({ProbeClassicPl4(in), ProbeTaggedPl4(in), ProbeFramedPl4(in)}), {}};
}

// --- EMTDC ------------------------------------------------------------------------------------

namespace {

bool EmtdcInfFirstLine(std::string_view text) {
  auto lines = FirstLines(text, 1);
  if (lines.empty()) return false;
  std::string_view first = lines[0];
  return first.find("PGB") != std::string_view::npos && first.find("Output") != std::string_view::npos &&
         first.find("Desc") != std::string_view::npos;
}

}  // namespace

ProbeResult ProbeEmtdc(const ProbeInput& in) {
  if (EmtdcInfFirstLine(in.text())) return {kProbeSure, {}};
  // An output file: "B_01.out" (or "B.out" for a run of at most ten channels) beside "B.inf".
  if (!EqualsNoCase(PathExtension(in.path), ".out") || !LooksLikeText(in.head)) return {};
  std::string stem(PathStem(in.path));
  const std::string folder(PathFolder(in.path));
  std::vector<std::string> candidates;
  if (stem.size() > 3 && stem[stem.size() - 3] == '_' &&
      AllDigits(std::string_view(stem).substr(stem.size() - 2)))
    candidates.push_back(folder + stem.substr(0, stem.size() - 3) + ".inf");
  candidates.push_back(folder + stem + ".inf");
  for (const std::string& c : candidates)
    if (auto inf = OpenNeighbour(in, c); inf && EmtdcInfFirstLine(inf->text()))
      return {kProbeSure, inf->path};
  return {};
}

// --- Korvel / lightning transients ------------------------------------------------------------

ProbeResult ProbeKorvel(const ProbeInput& in) {
  auto b = in.head;
  if (b.size() < 74) return {};
  const std::uint16_t headerLength = U16(b, 0);
  const std::size_t base = headerLength == 498 ? 74 : 72;
  const std::uint64_t namesStart = base + 24 + 400;
  if (in.size < namesStart || b.size() < base + 8) return {};
  const std::uint64_t nv = U16(b, base), ni = U16(b, base + 2), wv = U16(b, base + 4), wi = U16(b, base + 6);
  if (nv + ni == 0 || (nv > 0 && wv == 0) || (ni > 0 && wi == 0)) return {};
  const std::uint64_t dataStart = namesStart + nv * wv + ni * wi;
  if (dataStart > in.size) return {};
  const std::uint64_t record = 8 * (nv + ni) + 8;
  // The header length names where the names begin; the records fill the rest of the file.
  const bool ownLength = headerLength == namesStart;
  const bool wholeRecords = (in.size - dataStart) % record == 0;
  if (ownLength && wholeRecords) return {kProbeSure, {}};
  // Neither the header length nor the size agrees: not such a file.
  return {ownLength || wholeRecords ? kProbeLikely : kProbeNot, {}};
}

// --- DADisp -----------------------------------------------------------------------------------

ProbeResult ProbeDadisp(const ProbeInput& in) {
  auto lines = FirstLines(in.text(), 2);
  auto words = [](std::string_view line) {
    std::vector<std::string_view> w;
    std::size_t p = 0;
    while ((p = line.find_first_not_of(" \t\r\n", p)) != std::string_view::npos) {
      std::size_t e = line.find_first_of(" \t\r\n", p);
      w.push_back(line.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
      p = e;
    }
    return w;
  };
  if (lines.empty()) return {};
  auto first = words(lines[0]);
  if (first.empty() || first[0] != "FILE_TYPE") return {};
  if (first.size() < 2 || first[1] != "ASCII") return {kProbeLikely, {}};
  if (lines.size() < 2 || words(lines[1]).empty() || words(lines[1])[0] != "DATASET")
    return {kProbeLikely, {}};
  return {kProbeSure, {}};
}

// --- Vantro (PELSA) CSV -----------------------------------------------------------------------

ProbeResult ProbePelsaCsv(const ProbeInput& in) {
  auto lines = FirstLines(in.text(), 64);
  if (lines.empty()) return {};
  std::vector<std::string_view> fields;
  std::string_view first = lines[0];
  std::size_t p = 0;
  while (fields.size() < 3 && (p = first.find_first_not_of(" ,\t\r\n", p)) != std::string_view::npos) {
    std::size_t e = first.find_first_of(" ,\t\r\n", p);
    fields.push_back(first.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
    p = e;
  }
  if (fields.size() < 3) return {};
  static constexpr std::string_view kKinds[] = {"WAVEFAULT",     "WAVEFORM", "TREND",
                                                "RMS_DEVIATION", "COLDLOAD", "IMPULSE"};
  if (std::none_of(std::begin(kKinds), std::end(kKinds),
                   [&](std::string_view k) { return EqualsNoCase(k, fields[2]); }))
    return {};
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    std::string_view word = l.substr(0, l.find_first_of(",\t\r\n"));
    if (word == "CHANNEL") return {kProbeSure, {}};
  }
  return {kProbeLikely, {}};
}

// --- Ztone ------------------------------------------------------------------------------------

ProbeResult ProbeZtone(const ProbeInput& in) {
  auto b = in.head;
  if (b.size() < 84 || b[13] > 60) return {};
  const std::uint64_t data = U16(b, 74), ng = U16(b, 76), nf = U16(b, 78), nv = U16(b, 80), ni = U16(b, 82);
  if (nf == 0 || nv + ni == 0) return {};
  const std::uint64_t tables = 84 + 4 * nf + 10 * nv + 12 * ni + 10 * ng;
  const std::uint64_t values = 8 * (nv + ni) * std::max<std::uint64_t>(ng, 1) * nf;
  if (data < tables || data + values > in.size) return {};
  return {data == tables && data + values == in.size ? kProbeSure : kProbeLikely, {}};
}

// --- Veloran -----------------------------------------------------------------------------------

ProbeResult ProbeVeloran(const ProbeInput& in) {
  auto b = in.head;
  if (b.size() < 328 || in.size < 328) return {};
  auto u32 = [&](std::size_t off) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + off, 4);
    return std::uint64_t(v);
  };
  const std::uint64_t wv = U16(b, 40), wi = U16(b, 42), wc = U16(b, 44), wg = U16(b, 46), ws = U16(b, 48);
  const std::uint64_t ov = u32(70), oi = u32(74);
  const std::uint64_t nf = U16(b, 318), nv = U16(b, 320), ni = U16(b, 322), nc = U16(b, 324),
                      ng = U16(b, 326);
  if (nf == 0 || nc == 0 || ng == 0 || nv + ni == 0) return {};
  if ((nv > 0 && wv == 0) || (ni > 0 && wi == 0) || wc == 0 || wg == 0) return {};
  // Each count is below 2^16: the products stay far inside 64 bits.
  const std::uint64_t tables = 328 + 8 * nf + wv * nv + wi * ni + wc * nc + ng * (2 + wg);
  const std::uint64_t vBytes = 16 * ng * nc * nv * nf, iBytes = 16 * ng * nc * ni * nf;
  if (tables > in.size || (nv > 0 && ov + vBytes > in.size) || (ni > 0 && oi + iBytes > in.size))
    return {kProbeNot, {}};
  // Walk the source groups as far as the bytes seen reach: the voltages follow them.
  std::uint64_t pos = tables - ng * (2 + wg);
  bool walked = true;
  for (std::uint64_t g = 0; g < ng && walked; ++g) {
    if (pos + 2 > b.size())
      walked = false;
    else
      pos += 2 + wg + std::uint64_t(U16(b, pos)) * ws;
  }
  const bool packed = (!walked || ov == pos) && oi == ov + vBytes && oi + iBytes == in.size;
  return {packed ? kProbeSure : kProbeLikely, {}};
}

// --- Fluke ------------------------------------------------------------------------------------

ProbeResult ProbeFlukeCurve(const ProbeInput& in) {
  auto b = in.head;
  if (b.size() < 44 || std::memcmp(b.data(), "CUR_", 4) != 0) return {};
  std::uint32_t dir = 0;
  std::memcpy(&dir, b.data() + 20, 4);
  // The signature alone is four letters: a directory that lies in the file makes it sure.
  return {dir != 0 && std::uint64_t(dir) + 2 <= in.size ? kProbeSure : kProbeLikely, {}};
}

ProbeResult ProbeFluke41(const ProbeInput& in) {
  auto b = in.head;
  if (b.size() < 22 || U16(b, 0) != 22 || std::memcmp(b.data() + 2, "FLUKE41", 7) != 0) return {};
  return {kProbeSure, {}};
}

// --- Dranetz 65X text export ------------------------------------------------------------------

ProbeResult ProbeDranetz(const ProbeInput& in) {
  if (!LooksLikeText(in.head)) return {};
  bool event = false;
  int keys = 0;
  for (std::string_view line : FirstLines(in.text(), 64)) {
    if (line.find("EVENT#") != std::string_view::npos) {
      event = true;
      continue;
    }
    if (!event) continue;
    line = Trim(line);
    for (std::string_view key : {"\"DATE\"", "\"TIME\"", "\"TYPE\"", "\"CHANNEL\"", "\"UNITS\""})
      if (line.substr(0, key.size()) == key) ++keys;
  }
  if (!event) return {};
  return {keys >= 2 ? kProbeSure : kProbeLikely, {}};
}

// --- columns of numbers -----------------------------------------------------------------------

ProbeResult ProbeColumns(const ProbeInput& in) {
  if (in.head.empty() || ProbePelsaCsv(in).confidence != kProbeNot) return {};
  std::string holder;
  ColumnsLayout layout;
  bool found = DetectColumns(ColumnsText(in.text(), holder), in.head.size() >= in.size, layout);
  if (!found && in.head.size() < in.size && LooksLikeText(in.head)) {
    // Lines longer than the first bytes (a header of thousands of columns): look further.
    constexpr std::size_t kFurther = std::size_t(1) << 20;
    const FileProvider& files = in.files ? *in.files : CurrentFileProvider();
    if (auto whole = files.Open(std::string(in.path))) {
      const std::string_view t = whole->text();
      found = DetectColumns(ColumnsText(t.substr(0, kFurther), holder), t.size() <= kFurther, layout);
    }
  }
  if (!found) return {};
  // A long preamble, or a single line of numbers, is not sure enough to override a name.
  if (layout.preambleLines > 16) return {kProbePlausible, {}};
  if (layout.sampledRows < 2) return {layout.fields > 1 ? kProbeLikely : kProbePlausible, {}};
  // Other formats hold columns of numbers too (COMTRADE data): only the names of plain text,
  // or none, make it sure.
  const std::string_view ext = PathExtension(in.path);
  const bool plainName =
      ext.empty() || EqualsNoCase(ext, ".csv") || EqualsNoCase(ext, ".tsv") || EqualsNoCase(ext, ".txt");
  return {plainName ? kProbeSure : kProbeLikely, {}};
}

}  // namespace vesk
