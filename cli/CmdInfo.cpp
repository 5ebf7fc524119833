// `vesk info FILE [--json]`: the reader chosen for a file and its catalogue, every quantity with
// the names its curve would get; for PQDIF files also the observations (what --observation picks),
// for harmonic simulation results the source groups (what --group picks) and the load options.
// The format says whether the extension or the content chose it, with a note when the content
// overruled the extension or the file opened its record's main file.
#include <cstdio>

#include "base/Utf8Text.h"
#include "cli/Commands.h"
#include "cli/CurveJson.h"
#include "cli/ReaderCli.h"
#include "vesk32/readers/FileFormat.h"
#include "vesk32/readers/PQDIFDataFile.h"

namespace {

// Both entries are flags without a value: the shared force option and --json, which switches the
// output from text lines to a single JSON document.
constexpr vesk::OptionSpec kOptions[] = {
    vesk::cli::kForceOption,
    {"--json", "", "", "print one JSON document"},
};

}  // namespace

// Exactly one operand is accepted, so cl.operands[0] below always exists once ParseArgs has let
// the command go on.
const vesk::CommandSpec vesk::cli::kInfoCommand{
    .name = "vesk info",
    .operands = "FILE",
    .minOperands = 1,
    .maxOperands = 1,
    .synopsis = "FILE [--force] [--json]",
    .summary =
        "Shows the reader chosen for FILE, its facts, and every quantity with the names its curve would "
        "get.\n"
        "FILE '-' reads the text on standard input as the viewer's Edit/Paste reads the clipboard.",
    .options = kOptions};

// Opens FILE in a fresh Workspace, asks the reader for the model its load dialog would show, and
// prints that model with the reader's facts and the format decision, either as JSON or as text.
// The exit code comes from the messenger, so warnings raised while opening can change it.
int vesk::cli::CmdInfo(Args args) {
  ParsedCommandLine cl;
  // A returned value means ParseArgs has already finished the command itself, and that value is
  // the exit code.
  if (auto done = ParseArgs(kInfoCommand, args, cl)) return *done;
  const std::string& file = cl.operands[0];
  const bool json = cl.Has("--json");
  // The messenger is named after the command and told whether --force was given. Its state decides
  // the exit code returned at the end.
  CliMessenger messenger("info", cl.Has(kForceOption.name));
  ScopedMessenger scope(messenger);
  Workspace ws;
  // OpenForCli yields a reason only on failure, and nothing is printed in that case.
  if (auto reason = OpenForCli(ws, file)) return Fail(*reason);
  DataFile& r = *ws.current();
  // The dialog model supplies the quantity lists, the point range and the harmonic options without
  // any dialog being shown.
  LoadDialogModel d = r.BuildLoadDialog();
  const FormatDecision& decision = ws.lastOpen();
  // With no format in the decision the key stays empty, and the text output then prints an empty
  // format.
  std::string formatKey(decision.format ? decision.format->key : std::string_view{});
  if (file == kStandardInput) {
    // Pasted text has no file to decide by: the format is the one of the reader it found.
    const auto none = ByteSource::FromMemory(std::string_view{});
    // Each readable format builds a reader over an empty source only so that its reader name can
    // be compared. If several formats share the name, the last one in FileFormats() wins.
    for (const FileFormat& f : FileFormats())
      if (f.readable() && f.make(*none)->ReaderName() == r.ReaderName()) formatKey = std::string(f.key);
  }

  std::string out;
  if (json) {
    out = "{\"file\": " + JsonString(r.path) + ", \"reader\": " + JsonString(r.ReaderName()) +
          ", \"dialog\": {\"template\": " + std::to_string(d.templateId) +
          ", \"title\": " + JsonString(d.title) + "}";
    out += ", \"format\": {\"key\": " + JsonString(formatKey) +
           ", \"by_content\": " + (decision.byContent ? "true" : "false") +
           ", \"confidence\": " + std::to_string(decision.confidence) + "}";
    // An empty note becomes JSON null rather than an empty string.
    out += ", \"note\": " + (decision.note.empty() ? std::string("null") : JsonString(decision.note));
    out += ", \"facts\": {";
    bool first = true;
    // The flag puts a comma before every fact after the first, which keeps the object valid for
    // zero or more facts.
    for (const auto& [k, v] : r.Facts()) {
      out += (first ? "" : ", ") + JsonString(k) + ": " + JsonString(v);
      first = false;
    }
    out += "}, \"point_range\": ";
    // Readers without a point range give null here, so the key is always present.
    if (d.range)
      out += "{\"total\": " + std::to_string(d.range->total) +
             ", \"max_time\": " + JsonNumber(d.range->maxTime) +
             ", \"time_step\": " + JsonNumber(d.range->timeStep) +
             ", \"start\": " + std::to_string(d.range->start) + ", \"end\": " + std::to_string(d.range->end) +
             "}";
    else
      out += "null";
    out += ", \"lists\": [";
    for (std::size_t li = 0; li < d.lists.size(); ++li) {
      const LoadList& l = d.lists[li];
      out += std::string(li ? "," : "") + "\n  {\"control\": " + std::to_string(l.controlId) +
             ", \"title\": " + JsonString(l.title) +
             ", \"source_groups\": " + (l.quantities ? "false" : "true") + ", \"quantities\": [";
      for (std::size_t i = 0; i < l.rows.size(); ++i) {
        const LoadRow& q = l.rows[i];
        out += std::string(i ? "," : "") + "\n    {\"row\": " + JsonString(q.text) +
               ", \"name1\": " + JsonString(q.names.name1) + ", \"name2\": " + JsonString(q.names.name2) +
               ", \"name3\": " + JsonString(q.names.name3) + ", \"name4\": " + JsonString(q.names.name4) +
               ", \"source\": " + JsonString(q.names.source) +
               ", \"type\": " + JsonString(q.names.typeLabel) +
               ", \"full_name\": " + JsonString(q.names.FullName()) + "}";
      }
      out += "]}";
    }
    out += "]";
    out += ", \"harmonic\": ";
    // The three modes are fixed text. Only spectra_or_scans depends on the file.
    if (d.harmonic)
      out += std::string("{\"modes\": [\"individual\", \"sum\", \"rss\"], \"spectra_or_scans\": ") +
             (d.harmonic->hasSolutionBox ? "true" : "false") + "}";
    else
      out += "null";
    // Only PQDIF readers add the observations key. Every other reader's JSON ends after harmonic.
    if (const auto* pq = dynamic_cast<const PQDIFDataFile*>(&r)) {
      out += ", \"observations\": [";
      const auto& obs = pq->observations();
      for (std::size_t i = 0; i < obs.size(); ++i) {
        const PqdifObservationEntry& o = obs[i];
        // Any kind that is neither trend nor harmonic is reported as "event".
        const char* kind = o.kind == kPqdifKindTrend      ? "trend"
                           : o.kind == kPqdifKindHarmonic ? "harmonic"
                                                          : "event";
        out += std::string(i ? "," : "") + "\n  {\"index\": " + std::to_string(i) +
               ", \"row\": " + JsonString(o.Row()) + ", \"name\": " + JsonString(o.name) +
               ", \"start\": " + (o.hasStart ? JsonString(PqdifDateTimeText(o.start)) : std::string("null")) +
               ", \"kind\": " + JsonString(kind) + ", \"category\": " + JsonString(o.category) +
               ", \"number\": " + JsonString(o.numberText) +
               ", \"data_source\": " + std::to_string(o.dataSource) +
               ", \"default\": " + (o.kind != kPqdifKindHarmonic ? "true" : "false") + "}";
      }
      out += "]";
    }
    out += "}\n";
  } else {
    // Names and facts come from the file: escape sequences in them must not reach the terminal.
    const auto v = [](std::string_view text) { return VisibleText(text); };
    out = "file: " + v(r.path) + "\nreader: " + r.ReaderName() + "\n";
    // The format key is printed even when it is empty, with "(by content)" added only when the
    // content chose the reader.
    out += "file format: " + formatKey + (decision.byContent ? " (by content)" : "") + "\n";
    if (!decision.note.empty()) out += "note: " + v(OneLine(decision.note)) + "\n";
    for (const auto& [key, value] : r.Facts()) out += v(key) + ": " + v(value) + "\n";
    // The points line appears only when the dialog has a point range.
    if (d.range)
      out += "points: " + std::to_string(d.range->total) + " (max time " + d.range->MaxTimeText() + " s)\n";
    for (const LoadList& l : d.lists) {
      out += v(l.title) + " (" + std::to_string(l.rows.size()) + ")\n";
      // A source group makes no curve of its own: its name is all there is to show.
      for (const LoadRow& q : l.rows)
        out += "  " + v(q.text) + (l.quantities ? "\t" + v(q.names.FullName()) : std::string()) + "\n";
    }
    if (d.harmonic)
      out +=
          std::string("load options: --mode individual|sum|rss, --group NAME, --fundamental MAG,ANG,FREQ") +
          (d.harmonic->hasSolutionBox ? ", --spectra | --scans (default --scans)" : ", --base-frequency HZ") +
          "\n";
    if (const auto* pq = dynamic_cast<const PQDIFDataFile*>(&r)) {
      out += "Observations (" + std::to_string(pq->observations().size()) + ")\n";
      for (std::size_t i = 0; i < pq->observations().size(); ++i)
        out += "  " + std::to_string(i) + "\t" + v(pq->observations()[i].Row()) + "\n";
    }
  }
  // All output is built first and written once, so a failure earlier in the command prints nothing
  // to standard output.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return ExitCode(messenger);
}
