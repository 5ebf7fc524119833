// `vesk run MACRO.tm [--out DIR] [--size WxH]`: runs a macro file without a window. Lines:
//   open PATH                  the current file
//   load NAMES                 the named quantities of the current file onto the stack
//   loadfiles PATTERN NAMES    every file matching PATTERN (wild cards), NAMES from each
//   quickgraph(all, N)         graphs of every curve on the stack with layout N (0..4)
// With --out every quick graph is written as DIR/<macro name>-<k>.png and its path printed.
// The first bad line stops the run with "MACRO:LINE: reason" and a non-zero exit.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "base/Utf8Text.h"
#include "cli/Commands.h"
#include "cli/GraphCli.h"
#include "cli/ReaderCli.h"
#include "vesk32/app/MacroFile.h"
#include "vesk32/app/QuickGraphPlan.h"
#include "vesk32/graphs/GraphDocument.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace {

namespace fs = std::filesystem;
using Reason = std::optional<std::string>;

std::string FirstWordLower(std::string_view line) {
  std::size_t b = 0;
  auto sep = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n' || c == '('; };
  while (b < line.size() && sep(line[b])) ++b;
  std::size_t e = b;
  while (e < line.size() && !sep(line[e])) ++e;
  std::string w(line.substr(b, e - b));
  std::transform(w.begin(), w.end(), w.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return w;
}

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : names) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

class HeadlessMacro {
 public:
  HeadlessMacro(std::string macroPath, std::string outDir, vesk::cli::ImageSize size)
      : macroPath_(std::move(macroPath)), outDir_(std::move(outDir)), size_(size) {
    macroFolder_ = fs::path(macroPath_).parent_path();
    stem_ = fs::path(macroPath_).stem().string();
  }

  // Runs every line; the first failure comes back as "LINE: reason".
  Reason Run(std::string_view text) {
    int number = 0;
    while (!text.empty()) {
      const std::size_t eol = text.find('\n');
      std::string_view line = text.substr(0, eol);
      text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
      ++number;
      if (Reason r = RunLine(line)) return std::to_string(number) + ": " + *r;
    }
    return std::nullopt;
  }

 private:
  Reason RunLine(std::string_view line) {
    const vesk::MacroCommand c = vesk::ParseMacroLine(line);
    using Kind = vesk::MacroCommand::Kind;
    switch (c.kind) {
      case Kind::None: {
        // Lines that are no command are skipped, but a command that cannot be read is a mistake.
        const std::string word = FirstWordLower(line);
        if (word == "open") return "open needs a file path";
        if (word == "loadfiles") return "loadfiles needs a file pattern and quantity names";
        if (word == "quickgraph") return "quickgraph must read quickgraph(all, N) with a whole number N";
        return std::nullopt;
      }
      case Kind::Open:
        return Open(c.path);
      case Kind::Load:
        if (!ws_.current()) return "load: no file is open (an 'open' line must come first)";
        return Load(c.names);
      case Kind::LoadFiles:
        return LoadFiles(c.path, c.names);
      case Kind::QuickGraph:
        return QuickGraph(c.layout);
    }
    return std::nullopt;
  }

  // A relative path is taken from the working folder, else from the macro's folder.
  std::string Resolve(const std::string& path) const {
    std::error_code ec;
    const fs::path p(path);
    if (p.is_relative() && !fs::exists(p, ec) && !macroFolder_.empty() && fs::exists(macroFolder_ / p, ec))
      return (macroFolder_ / p).string();
    return path;
  }

  Reason Open(const std::string& path) {
    if (auto reason = vesk::cli::OpenForCli(ws_, Resolve(path))) return "open: " + *reason;
    return std::nullopt;
  }

  Reason Load(const std::string& names) {
    const std::vector<std::string> list = SplitNames(names);
    if (list.empty()) return std::string("load: no quantity names given");
    // A reader with its own form of names loads as the viewer's macros do; loading nothing is
    // then the only sign of a name the file does not have.
    if (const std::string form = ws_.current()->NamedLoadForm(); !form.empty()) {
      if (ws_.LoadNamed(names) == 0)
        return "load: nothing was loaded for '" + names + "' (this file takes " + form + ")";
      return std::nullopt;
    }
    // Through the load dialog with the names of `vesk load --select`, for every reader alike,
    // so that a name the file does not have is reported instead of passed over.
    vesk::cli::LoadChoice choice;
    choice.selects = list;
    if (Reason refused = vesk::cli::LoadCurrentForCli(ws_, choice, nullptr, false))
      return "load: " + *refused;
    return std::nullopt;
  }

  Reason LoadFiles(const std::string& pattern, const std::string& names) {
    std::string resolved = pattern;
    std::vector<std::string> files = vesk::ExpandFilePattern(pattern);
    if (files.empty() && fs::path(pattern).is_relative() && !macroFolder_.empty())
      files = vesk::ExpandFilePattern((macroFolder_ / pattern).string());
    if (files.empty()) return "loadfiles: no file matches '" + pattern + "'";
    int opened = 0;
    for (const std::string& f : files) {
      if (auto reason = vesk::cli::OpenForCli(ws_, f)) {
        // Wild cards may catch files of other kinds: those are passed over, as the viewer does.
        std::fprintf(stderr, "vesk: run: skipped '%s': %s\n", vesk::VisibleText(f).c_str(),
                     vesk::VisibleText(*reason).c_str());
        continue;
      }
      ++opened;
      if (Reason r = Load(names)) return "loadfiles: '" + f + "': " + r->substr(6);
    }
    if (opened == 0) return "loadfiles: none of the files matching '" + pattern + "' could be opened";
    return std::nullopt;
  }

  Reason QuickGraph(int layout) {
    if (layout < 0 || layout > vesk::kLayoutOnePerCurve)
      return "quickgraph: layout " + std::to_string(layout) + " is not one of 0..4";
    std::vector<vesk::StackObject*> curves;
    std::vector<std::string> name2s;
    for (vesk::StackObject* c : ws_.stack().Snapshot())
      if (dynamic_cast<vesk::PlotableStackObject*>(c)) {
        curves.push_back(c);
        name2s.push_back(c->name2.str());
      }
    if (curves.empty()) return std::string("quickgraph: no curve on the stack to graph");
    for (const vesk::GraphRequest& request : vesk::PlanQuickGraph(name2s, layout, false)) {
      std::vector<vesk::StackObject*> chosen;
      for (std::size_t i : request.curves) chosen.push_back(curves[i]);
      vesk::GraphDocument doc{vesk::PreferenceSettings{}};
      vesk::GraphSelection selection;
      selection.layout = static_cast<vesk::GraphLayout>(request.layout);
      doc.Init(selection, chosen);
      ++graphs_;
      if (outDir_.empty()) continue;
      const std::string path =
          (fs::path(outDir_) / (stem_ + "-" + std::to_string(graphs_) + ".png")).string();
      if (auto reason = vesk::cli::WriteGraph(doc, path, size_)) return "quickgraph: " + *reason;
      std::printf("%s\n", vesk::VisibleText(path).c_str());
    }
    return std::nullopt;
  }

  vesk::Workspace ws_;
  std::string macroPath_, outDir_, stem_;
  fs::path macroFolder_;
  vesk::cli::ImageSize size_;
  int graphs_ = 0;
};

}  // namespace

namespace {

constexpr vesk::OptionSpec kOptions[] = {
    vesk::cli::kForceOption,
    {"--out", "", "DIR", "write each quick graph as DIR/<macro name>-<k>.png and print its path"},
    {"--size", "", "WxH", "the size of those images in pixels (default 640x480)"},
};

}  // namespace

const vesk::CommandSpec vesk::cli::kRunCommand{
    .name = "vesk run",
    .operands = "MACRO.tm",
    .minOperands = 1,
    .maxOperands = 1,
    .synopsis = "MACRO.tm [--force] [--out DIR] [--size WxH]",
    .summary =
        "Runs a macro file without a window: open PATH, load NAMES, loadfiles PATTERN NAMES and\n"
        "quickgraph(all, N); other lines are skipped. The first bad line stops the run.",
    .options = kOptions};

int vesk::cli::CmdRun(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kRunCommand, args, cl)) return *done;
  const std::string& macro = cl.operands[0];
  const std::string outDir = cl.Value("--out") ? *cl.Value("--out") : std::string();
  ImageSize size;
  if (const std::string* v = cl.Value("--size"); v && !ParseImageSize(*v, size))
    return Fail("run: --size needs WxH in pixels (16..20000 each)");
  if (!outDir.empty()) {
    if (!CanDrawGraphs())
      return Fail("run: --out needs the chart component (build with the GUI to draw graphs)");
    std::error_code ec;
    if (!fs::is_directory(outDir, ec)) return Fail("run: '" + outDir + "' is not a folder");
  }
  // A FIFO or folder named as the macro is refused before it is opened (a FIFO would block).
  if (auto problem = FileProblem(macro)) return Fail("run: " + *problem);
  std::ifstream in(macro, std::ios::binary);
  if (!in) return Fail("run: cannot read the macro file '" + macro + "': " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();

  CliMessenger messenger("run", cl.Has(kForceOption.name));
  ScopedMessenger scope(messenger);
  HeadlessMacro run(macro, outDir, size);
  if (Reason r = run.Run(text.str())) return Fail("run: " + macro + ":" + *r);
  return ExitCode(messenger);
}
