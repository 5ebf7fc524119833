// `vesk pqdif FILE [--json]`: the records of a PQDIF file and each record's element tree, for
// seeing why a file does not load.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/ByteSource.h"
#include "base/Numbers.h"
#include "base/Utf8Text.h"
#include "cli/Commands.h"
#include "cli/CurveJson.h"
#include "pqdif/Dictionary.h"
#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"

using namespace pqdif;

namespace {

using vesk::cli::JsonString;

// With kShown = 3, a vector of 7 or more values shows its first 3 and last 3 values, and a vector
// of 6 or fewer shows them all.
constexpr size_t kShown = 3;  // vectors longer than 2*kShown show their first and last values

// Non-finite values become null, so the JSON stays valid. For example, 0.1 already reads back at
// precision 6 as "0.1", while values that need more digits go on up to 17.
std::string Num(double v) {
  if (!std::isfinite(v)) return "null";
  // The fewest "%g" digits (at least 6) that read back the same.
  for (int p = 6; p < 17; ++p) {
    std::string s = vesk::FormatGeneral(v, p);
    if (vesk::ParseDouble(s) == v) return s;
  }
  return vesk::FormatGeneral(v, 17);
}

// Magnitudes beyond 1e13 seconds, or a failed gmtime_r, give "". Callers then fall back to showing
// days and seconds. A fraction such as 0.25 s appears as ".250000" only when its rounded
// microseconds lie strictly between 0 and 1000000.
std::string Utc(const TimestampPQDIF& t) {
  double s = t.ToUnixSeconds();
  if (!std::isfinite(s) || std::fabs(s) > 1e13) return "";
  double whole = std::floor(s);
  time_t tt = time_t(whole);
  struct tm tm {};
  if (!gmtime_r(&tt, &tm)) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;
  long micro = std::lround((s - whole) * 1e6);
  if (micro > 0 && micro < 1000000) {
    std::snprintf(buf, sizeof buf, ".%06ld", micro);
    out += buf;
  }
  return out + "Z";
}

// The dictionary name is used when one is known, otherwise the GUID's own text.
std::string TagText(const Guid& tag) {
  std::string_view n = TagName(tag);
  return n == kUnrecognized ? tag.ToString() : std::string(n);
}

// The identifier name of a scalar's value where the dictionary knows one ("" otherwise).
std::string IdentifierOf(const CPQDIF_E_Scalar& s) {
  // GUID values are looked up by GUID alone. Any other value that reads as a 32-bit unsigned is
  // looked up by tag and value together, because the same number names different things under
  // different tags.
  if (s.GetPhysicalType() == ID_PHYS_TYPE_GUID) {
    Guid g;
    s.GetGuid(g);
    std::string_view n = GuidIdName(g);
    return n == kUnrecognized ? "" : std::string(n);
  }
  uint32_t v;
  if (s.GetUInt4(v)) {
    std::string_view n = IntIdName(s.GetTag(), v);
    return n == kUnrecognized ? "" : std::string(n);
  }
  return "";
}

// A value as JSON and as plain text.
struct Shown {
  // json is ready to embed in a JSON document, and text is for the indented tree.
  std::string json, text;
};

// p points at the raw bytes of one value of the given physical type. memcpy reads them without any
// alignment assumption. A timestamp is 4 bytes of days followed by 8 bytes of seconds, and a
// complex value prints as "1-j2" or "1+j2", with the sign carried outside the magnitude.
Shown ValueOf(int type, const uint8_t* p) {
  switch (type) {
    case ID_PHYS_TYPE_GUID: {
      Guid g;
      std::memcpy(g.b.data(), p, 16);
      return {JsonString(g.ToString()), g.ToString()};
    }
    case ID_PHYS_TYPE_TIMESTAMPPQDIF: {
      TimestampPQDIF t;
      std::memcpy(&t.days, p, 4);
      std::memcpy(&t.seconds, p + 4, 8);
      std::string utc = Utc(t);
      return {"{\"days\": " + std::to_string(t.days) + ", \"seconds\": " + Num(t.seconds) +
                  ", \"utc\": " + (utc.empty() ? "null" : JsonString(utc)) + "}",
              utc.empty() ? std::to_string(t.days) + "d " + Num(t.seconds) + "s" : utc};
    }
    case ID_PHYS_TYPE_COMPLEX8:
    case ID_PHYS_TYPE_COMPLEX16: {
      double re, im;
      if (type == ID_PHYS_TYPE_COMPLEX8) {
        float f[2];
        std::memcpy(f, p, 8);
        re = f[0], im = f[1];
      } else {
        std::memcpy(&re, p, 8);
        std::memcpy(&im, p + 8, 8);
      }
      return {"[" + Num(re) + ", " + Num(im) + "]", Num(re) + (im < 0 ? "-j" : "+j") + Num(std::fabs(im))};
    }
    default: {
      double v;
      // A type that cannot be read as a real number shows as null in JSON and "?" in text.
      if (!ValueAsReal(type, p, v)) return {"null", "?"};
      return {Num(v), Num(v)};
    }
  }
}

// Declared ahead because Children and Element call each other while walking the tree.
void Element(const CPQDIF_Element& e, bool json, int depth, std::string& out);

// In JSON the children form an array separated by commas. In text each child writes its own
// indented lines, so nothing is added between them.
void Children(const CPQDIF_E_Collection& c, bool json, int depth, std::string& out) {
  if (json) out += "[";
  bool first = true;
  for (auto& child : c.Children()) {
    if (json && !first) out += ", ";
    first = false;
    Element(*child, json, depth, out);
  }
  if (json) out += "]";
}

void Element(const CPQDIF_Element& e, bool json, int depth, std::string& out) {
  const std::string tag = TagText(e.GetTag());
  const std::string type(PhysicalTypeName(e.GetPhysicalType()));
  // The indent is two spaces per level and is used only by the text form.
  const std::string indent(size_t(depth) * 2, ' ');
  // Element types other than collection, scalar and vector add no output.
  switch (e.GetElementType()) {
    case ID_ELEMENT_TYPE_COLLECTION: {
      auto& c = static_cast<const CPQDIF_E_Collection&>(e);
      if (json) {
        out += "{\"tag\": " + JsonString(tag) +
               ", \"element\": \"collection\", \"count\": " + std::to_string(c.GetCount()) +
               ", \"children\": ";
        Children(c, json, depth + 1, out);
        out += "}";
      } else {
        out += indent + tag + " (" + std::to_string(c.GetCount()) + ")\n";
        Children(c, json, depth + 1, out);
      }
      break;
    }
    case ID_ELEMENT_TYPE_SCALAR: {
      auto& s = static_cast<const CPQDIF_E_Scalar&>(e);
      Shown v = ValueOf(s.GetPhysicalType(), s.RawValue());
      std::string id = IdentifierOf(s);
      if (json) {
        out += "{\"tag\": " + JsonString(tag) + ", \"element\": \"scalar\", \"type\": " + JsonString(type) +
               ", \"value\": " + v.json;
        if (!id.empty()) out += ", \"id\": " + JsonString(id);
        out += "}";
      } else {
        out += indent + tag + "  " + type + " = " + v.text + (id.empty() ? "" : " (" + id + ")") + "\n";
      }
      break;
    }
    case ID_ELEMENT_TYPE_VECTOR: {
      auto& v = static_cast<const CPQDIF_E_Vector&>(e);
      const size_t n = v.GetCount();
      const size_t size = size_t(PhysicalTypeSize(v.GetPhysicalType()));
      std::string text;
      bool isText = v.GetText(text);
      // Each value's bytes start at i * size, where size is the byte size of the vector's physical
      // type.
      auto list = [&](size_t from, size_t to, bool asJson) {
        std::string s;
        for (size_t i = from; i < to; ++i) {
          Shown x = ValueOf(v.GetPhysicalType(), v.GetData() + i * size);
          s += (i > from ? (asJson ? ", " : " ") : "") + (asJson ? x.json : x.text);
        }
        return s;
      };
      // shortened is computed once, and the JSON and text forms use it alike.
      const bool shortened = n > 2 * kShown;
      if (json) {
        out += "{\"tag\": " + JsonString(tag) + ", \"element\": \"vector\", \"type\": " + JsonString(type) +
               ", \"count\": " + std::to_string(n);
        if (isText) {
          out += ", \"text\": " + JsonString(text);
        } else if (shortened) {
          out +=
              ", \"first\": [" + list(0, kShown, true) + "], \"last\": [" + list(n - kShown, n, true) + "]";
        } else {
          out += ", \"values\": [" + list(0, n, true) + "]";
        }
        out += "}";
      } else {
        out += indent + tag + "  " + type + "[" + std::to_string(n) + "] = ";
        if (isText)
          out += "\"" + vesk::VisibleText(text) + "\"";
        else if (shortened)
          out += list(0, kShown, false) + " ... " + list(n - kShown, n, false);
        else
          out += list(0, n, false);
        out += "\n";
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

namespace {

// --json is the only option, so the command has no force flag and no messenger.
constexpr vesk::OptionSpec kOptions[] = {
    {"--json", "", "", "print one JSON document"},
};

}  // namespace

// Unlike the other commands, the exit code depends on completeness, as computed below.
const vesk::CommandSpec vesk::cli::kPqdifCommand{
    .name = "vesk pqdif",
    .operands = "FILE",
    .minOperands = 1,
    .maxOperands = 1,
    .synopsis = "FILE [--json]",
    .summary =
        "Shows each record of a PQDIF file and its element tree. Exit code 0: the file is complete;\n"
        "1: records were shown but not all of the file was read (see the warnings); 2: bad input.",
    .options = kOptions};

// Reads the file directly with the PQDIF flat-file controller rather than a Workspace, loads every
// record body, and prints the record list and each body's tree. It returns 0 only when opening
// succeeded and no warning was raised.
int vesk::cli::CmdPqdif(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kPqdifCommand, args, cl)) return *done;
  const std::string& path = cl.operands[0];
  const bool json = cl.Has("--json");

  // Looked at without opening it for reading: a FIFO would block the open.
  if (auto problem = vesk::FileProblem(path)) return Fail("pqdif: " + *problem);

  CPQDIF_PC_FlatFile file;
  file.SetFileName(path);
  // ok is kept rather than acted on at once, so the records that were read are still shown when
  // Open fails.
  const bool ok = file.Open();
  // With no records the first warning, if there is one, explains the failure.
  if (file.GetRecordCount() == 0) {
    std::string why = file.GetWarnings().empty() ? "not a PQDIF file" : file.GetWarnings().front();
    return Fail("pqdif: '" + path + "': " + why);
  }
  // Load every body first so that their warnings are complete.
  for (int i = 0; i < file.GetRecordCount(); ++i) file.GetRecordWithBody(i);
  // Every warning is something of the file that was not read: a body cut short, inflated in
  // part or refused, or a chain that ended early.
  const bool complete = ok && file.GetWarnings().empty();

  // Only algorithm 1 is named zlib. Every other value is shown as "none".
  const char* compression = file.GetCompressionAlgorithm() == 1 ? "zlib" : "none";
  std::string out;
  if (json) {
    out += "{\"file\": " + JsonString(path) + ", \"size\": " + std::to_string(file.GetFileSize()) +
           ", \"complete\": " + (complete ? "true" : "false") + ", \"compression\": \"" + compression +
           "\", \"warnings\": [";
    for (size_t w = 0; w < file.GetWarnings().size(); ++w)
      out += (w ? ", " : "") + JsonString(file.GetWarnings()[w]);
    out += "], \"records\": [";
  } else {
    out += vesk::VisibleText(path) + ": " + std::to_string(file.GetFileSize()) + " bytes, " +
           std::to_string(file.GetRecordCount()) + " records, record compression " + compression + "\n";
    for (auto& w : file.GetWarnings()) out += "warning: " + vesk::VisibleText(vesk::OneLine(w)) + "\n";
  }
  for (int i = 0; i < file.GetRecordCount(); ++i) {
    CPQDIFRecord* r = file.GetRecord(i);
    const RecordHeader& h = r->GetHeader();
    // Record 0 and container records are never counted as compressed. Other records count as
    // compressed only when the file uses algorithm 1.
    const bool compressed = i > 0 && r->GetTypeTag() != tagContainer && file.GetCompressionAlgorithm() == 1;
    const std::string type = TagText(h.typeTag);
    if (json) {
      out += std::string(i ? ", " : "") + "{\"index\": " + std::to_string(i) +
             ", \"offset\": " + std::to_string(r->GetOffset()) + ", \"type\": " + JsonString(type) +
             ", \"body_size\": " + std::to_string(h.bodySize) +
             ", \"compressed\": " + (compressed ? "true" : "false") +
             ", \"next_offset\": " + std::to_string(h.nextOffset) +
             ", \"checksum\": " + std::to_string(h.checksum) + ", \"body\": ";
      // An unreadable body is null in JSON and a one-line note in text, so every record still
      // appears.
      if (r->GetBody())
        Children(*r->GetBody(), true, 0, out);
      else
        out += "null";
      out += "}";
    } else {
      out += "\nrecord " + std::to_string(i) + " at offset " + std::to_string(r->GetOffset()) + ": " + type +
             ", body " + std::to_string(h.bodySize) + " bytes" + (compressed ? " compressed" : " stored") +
             ", next " + std::to_string(h.nextOffset) + "\n";
      if (r->GetBody())
        Children(*r->GetBody(), false, 1, out);
      else
        out += "  (body cannot be read)\n";
    }
  }
  if (json) out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Incomplete files exit with 1 even though all the records that could be read were printed.
  return complete ? 0 : 1;
}
