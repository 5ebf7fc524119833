/*
 * Connects command-line options to file opening and loading. ChoiceFromCommandLine turns parsed
 * options into a LoadChoice. OpenForCli opens a path, or pastes standard input, while a
 * CliMessenger holds the reader's messages, then shows them on success or turns one into the
 * reason on failure. LoadCurrentForCli needs a current file and applies the choice, either through
 * ChoosePqdif for PQDIF series or by hooking the workspace's load dialog with ApplyChoice. While a
 * ReadingScope lives, CliMessenger answers yes/no questions by --force and counts warnings as
 * losses.
 */
#include "cli/ReaderCli.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "cli/Commands.h"
#include "pqdif/Dictionary.h"
#include "vesk32/readers/PQDIFDialogModel.h"
#include "vesk32/readers/PastedText.h"

namespace vesk::cli {

namespace {

// "10:20" gives from 10 and to 20; ":5", "5:" and "5" are refused. Other limits are left to the
// dialog range's Check in ApplyChoice.
bool ParseRange(const std::string& s, long long& from, long long& to) {
  std::size_t colon = s.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= s.size()) return false;
  const auto a = ParseInteger<long long>(s.substr(0, colon)),
             b = ParseInteger<long long>(s.substr(colon + 1));
  if (!a || !b) return false;
  from = *a;
  to = *b;
  return true;
}

constexpr const char* kNoSourceGroups =
    "this file has no source groups (--mode, --group, --fundamental, --base-frequency, --spectra and "
    "--scans are for harmonic simulation results)";

// "MAG,ANG,FREQ": three locale-free numbers.
bool ParseFundamental(const std::string& s, FundamentalChoice& f) {
  // b is the second comma and a third one is refused: "1,0,50" gives magnitude 1, angle 0 and 50
  // Hz. A missing first comma makes b npos as well.
  const std::size_t a = s.find(','), b = a == std::string::npos ? a : s.find(',', a + 1);
  if (b == std::string::npos || s.find(',', b + 1) != std::string::npos) return false;
  const auto mag = ParseDouble(s.substr(0, a)), ang = ParseDouble(s.substr(a + 1, b - a - 1)),
             freq = ParseDouble(s.substr(b + 1));
  if (!mag || !ang || !freq) return false;
  // The choice is filled in only when all three numbers parsed.
  f.replace = true;
  f.magnitude = *mag;
  f.angleDegrees = *ang;
  f.frequency = *freq;
  return true;
}

}  // namespace

std::optional<std::string> ChoiceFromCommandLine(const ParsedCommandLine& cl, LoadChoice& choice) {
  // Repeated options arrive as lists, each value to be matched separately later.
  choice.selects = cl.Values(kSelectOption.name);
  choice.observations = cl.Values(kObservationOption.name);
  if (const std::string* points = cl.Value(kPointsOption.name)) {
    if (!ParseRange(*points, choice.from, choice.to))
      return "option '--points' needs FROM:TO (two whole numbers), not '" + *points + "'";
    choice.hasPoints = true;
  }
  if (const std::string* mode = cl.Value(kModeOption.name)) {
    if (*mode == "individual")
      choice.mode = SourceMode::Individual;
    else if (*mode == "sum")
      choice.mode = SourceMode::Sum;
    else if (*mode == "rss")
      choice.mode = SourceMode::Rss;
    else
      return "option '--mode' needs individual, sum or rss, not '" + *mode + "'";
  }
  choice.groups = cl.Values(kGroupOption.name);
  if (const std::string* text = cl.Value(kFundamentalOption.name)) {
    FundamentalChoice f;
    if (!ParseFundamental(*text, f))
      return "option '--fundamental' needs MAG,ANG,FREQ (three numbers), not '" + *text + "'";
    if (auto msg = f.Check()) return *msg;
    choice.fundamental = f;
  }
  if (const std::string* text = cl.Value(kBaseFrequencyOption.name)) {
    const auto f = ParseDouble(*text);
    // !(*f > 0.0) also turns away NaN, and isfinite turns away infinity.
    if (!f || !(*f > 0.0) || !std::isfinite(*f))
      return "option '--base-frequency' needs a positive number of hertz, not '" + *text + "'";
    choice.baseFrequency = *f;
  }
  // With neither option, spectra stays unset, so the file's own setting is kept in ApplyHarmonic.
  if (cl.Has(kSpectraOption.name) && cl.Has(kScansOption.name))
    return std::string("--spectra and --scans exclude each other");
  if (cl.Has(kSpectraOption.name)) choice.spectra = true;
  if (cl.Has(kScansOption.name)) choice.spectra = false;
  return std::nullopt;
}

// A yes/no question is refused without --force, and the answer No stops the read. With --force it
// is printed and answered Yes, and it counts as a loss while a file is being read. Other messages
// count as losses only when they are warnings or errors given during reading.
MessageResult CliMessenger::Message(std::string_view caption, std::string_view text, MessageIcon icon,
                                    MessageButtons buttons) {
  // The program's own name adds nothing on a line that starts with "vesk:".
  std::string line = OneLine(text);
  if (!caption.empty() && caption != LoadString(kIdsShortName) && caption != LoadString(kIdsTitle))
    line = OneLine(caption) + ": " + line;
  if (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) {
    if (!force_) {
      // Only the first refused question is kept as the reason.
      if (!refused_) refused_ = line + " (not read; --force reads what there is)";
      return MessageResult::No;
    }
    Say({line + " (read on: --force)", reading_});
    return MessageResult::Yes;
  }
  Say({line, reading_ && (icon == MessageIcon::Exclamation || icon == MessageIcon::Stop)});
  return MessageResult::Ok;
}

void CliMessenger::Say(const Said& s) {
  // While holding, messages are queued as they are; losses are counted only when a message is
  // printed, so a message taken out of held is neither printed nor counted.
  if (holding_) {
    held.push_back(s);
    return;
  }
  if (s.loss) ++losses_;
  const std::string out = "vesk: " + command_ + ": " + VisibleText(s.line) + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
}

void CliMessenger::Release() {
  holding_ = false;
  // held is emptied before replaying, since Say is no longer holding and prints each message once,
  // in order.
  std::vector<Said> said = std::move(held);
  held.clear();
  for (const Said& s : said) Say(s);
}

int NothingLoaded(const CliMessenger& messenger, const std::string& reason) {
  // Exit code 2 when the messenger reports partial(); otherwise the reason is printed by Fail.
  return messenger.partial() ? 2 : Fail(reason);
}

namespace {

// Counts messages as losses while a file is being read.
class Reading {
 public:
  // Marks the messenger as reading for exactly the lifetime of this object, so messages count as
  // losses only inside that span.
  explicit Reading(CliMessenger& m) : m_(m) { m_.SetReading(true); }
  ~Reading() { m_.SetReading(false); }
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

 private:
  CliMessenger& m_;
};

// The CliMessenger in force (a quiet one when none is), installed and counting losses while a
// file is opened or loaded; a question refused earlier is forgotten.
class ReadingScope {
 public:
  // Members are initialised in declaration order: fallback_ exists before Installed() may return
  // it, and m_ is set before scope_ installs it and reading_ marks it.
  ReadingScope() : m_(Installed()), scope_(m_), reading_(m_) { m_.ClearRefused(); }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;
  CliMessenger& messenger() { return m_; }

 private:
  CliMessenger& Installed() {
    // When a CliMessenger is already current it is used again, so its --force setting and counts
    // carry over; otherwise the quiet fallback serves.
    auto* installed = dynamic_cast<CliMessenger*>(&CurrentMessenger());
    return installed ? *installed : fallback_;
  }

  CliMessenger fallback_{"", false};
  CliMessenger& m_;
  ScopedMessenger scope_;
  Reading reading_;
};

}  // namespace

namespace {

std::string ReadStandardInput() {
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  return text;
}

// The command line's paste: the text on standard input read as Edit/Paste reads the clipboard.
// Every curve of the text is on the stack afterwards (`listed`).
std::optional<std::string> PasteStandardInput(Workspace& ws, std::vector<StackObject*>& listed) {
  const std::string text = TextOfBytes(ReadStandardInput());
  // The scope starts after the input is read, so only messages from the paste itself go through
  // it.
  ReadingScope reading;
  if (!ws.PasteText(text, listed))
    return std::string(
        "standard input holds no text that can be read (a Vantro (PELSA) CSV export or columns of numbers)");
  // A refused question fails the paste even though text was read.
  if (reading.messenger().refused()) return "standard input: " + *reading.messenger().refused();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> OpenForCli(Workspace& ws, const std::string& path) {
  if (path == kStandardInput) {
    std::vector<StackObject*> listed;
    return PasteStandardInput(ws, listed);
  }
  // A folder, FIFO or device is refused before a reader opens it: opening a FIFO blocks.
  const std::string full = !path.empty() && path.front() != '/' && !ws.currentDirectory.empty()
                               ? ws.currentDirectory + path
                               : path;
  if (auto problem = FileProblem(full)) return problem;

  ReadingScope reading;
  CliMessenger& m = reading.messenger();
  // Reader messages are queued, so that on failure one of them can become the reason instead of
  // all of them being printed.
  m.held.clear();
  m.Hold();
  int status = 0;
  DataFile* r = ws.OpenPath(path, &status);
  const FormatDecision& decision = ws.lastOpen();
  const bool pqdif = decision.format && decision.format->typeId == kTypePqdif;
  if (r && !m.refused()) {
    // What the reader said on the way reaches the user.
    m.Release();
    return std::nullopt;
  }
  // On failure the queue is taken before Release, so these messages are not printed; Release then
  // only ends holding.
  std::vector<CliMessenger::Said> said = std::move(m.held);
  m.held.clear();
  m.Release();
  if (m.refused()) return "'" + path + "': " + *m.refused();
  // A PQDIF header read shows its warnings first and the reason it failed last.
  if (!said.empty()) return pqdif ? said.back().line : said.front().line;
  if (status != kReaderOk) return OneLine(ReaderStatusText(status, path, decision.note));
  if (decision.format)
    return "nothing to read in '" + path + "' (" + std::string(decision.format->what) + ")";
  return "no reader for '" + path + "' (neither its extension nor its content names a supported file type)";
}

namespace {

// The source groups and options of a harmonic simulation's dialog, from the command line.
std::optional<std::string> ApplyHarmonic(LoadDialogModel& dialog, const LoadChoice& choice) {
  // No harmonic options, or a group-list index past the lists, means the file has no source
  // groups. Group options are then refused, and a base frequency is refused unless the file takes
  // its spectra at the base frequency.
  if (!dialog.harmonic || dialog.harmonic->groupList >= dialog.lists.size()) {
    // A recorder's harmonic captures take the base frequency alone.
    if (choice.HasGroupOptions() || (choice.baseFrequency && !dialog.spectraAtBaseFrequency))
      return std::string(kNoSourceGroups);
    return std::nullopt;
  }
  HarmonicOptions& h = *dialog.harmonic;
  // A file that leaves spectra or scans to the user (Ztone) has its frequencies in hertz and no
  // averaging at the fundamental: a base frequency would change nothing.
  if (choice.baseFrequency && h.hasSolutionBox)
    return std::string("this file's frequencies stay in hertz (--base-frequency is for Veloran results)");
  if (choice.spectra && !h.hasSolutionBox)
    return std::string(
        "this file says itself whether it holds spectra or scans (--spectra and --scans are "
        "for Ztone results)");
  LoadList& groups = dialog.lists[h.groupList];
  // With no --group every group is selected. Otherwise each name must match at least one row by
  // text or name1, and every matching row is selected.
  if (choice.groups.empty()) {
    groups.SelectAll(false);
  } else {
    groups.SelectNone();
    for (const std::string& name : choice.groups) {
      bool any = false;
      for (LoadRow& r : groups.rows)
        if (r.text == name || r.names.name1 == name) r.selected = any = true;
      if (!any) return "no source group matches '" + name + "' (see 'vesk info FILE')";
    }
  }
  // Only options given overwrite the dialog's values; the fundamental is checked either way,
  // defaults included.
  if (choice.mode) h.mode = *choice.mode;
  if (choice.fundamental) h.fundamental = *choice.fundamental;
  if (choice.spectra) h.harmonicSolution = *choice.spectra;
  if (auto msg = h.fundamental.Check()) return *msg;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ApplyChoice(LoadDialogModel& dialog, const LoadChoice& choice,
                                       ChoiceMatches* matches) {
  // matches gets one list per --select value, each filled with the full names of the rows that
  // value chose.
  if (matches) matches->assign(choice.selects.size(), {});
  if (choice.selects.empty()) {
    dialog.SelectAll();
  } else {
    dialog.SelectNone();
    for (std::size_t k = 0; k < choice.selects.size(); ++k) {
      const std::string& text = choice.selects[k];
      // Exact keys first; a bare channel name (the second name part, "Va") when none of them match.
      auto select = [&](auto&& fits) {
        bool any = false;
        for (LoadList& l : dialog.lists)
          for (LoadRow& r : l.rows)
            if (l.quantities && fits(r)) {
              any = true;
              r.selected = !(dialog.greyConflicts && r.conflict);
              if (matches) (*matches)[k].push_back(r.names.FullName());
            }
        return any;
      };
      // The || means the name2 pass runs only when the exact pass found nothing: "Va" picks rows
      // whose name1 or text is "Va" if any exist, and otherwise every row whose channel part is
      // "Va".
      const bool any =
          select([&](const LoadRow& r) {
            std::string shortName = r.names.name1;
            if (!r.names.name2.empty()) shortName.append(1, '-').append(r.names.name2);
            return r.text == text || r.names.FullName() == text || r.names.name1 == text || shortName == text;
          }) ||
          select([&](const LoadRow& r) { return r.names.name2 == text; });
      if (!any) return "no quantity matches '" + text + "' (see 'vesk info FILE')";
    }
  }
  // --points needs a range, but the range's Check runs even without --points.
  if (choice.hasPoints) {
    if (!dialog.range) return std::string("this file has no point range");
    dialog.range->start = choice.from;
    dialog.range->end = choice.to;
  }
  if (dialog.range)
    if (auto msg = dialog.range->Check()) return *msg;
  return ApplyHarmonic(dialog, choice);
}

std::optional<std::string> ChoosePqdif(const PQDIFDataFile& file, const LoadChoice& choice,
                                       PqdifSelection& sel, ChoiceMatches* matches) {
  sel = PqdifSelection{};
  if (matches) matches->assign(choice.selects.size(), {});
  sel.sourceName = file.DefaultSourceName();
  const auto& obs = file.observations();
  if (choice.observations.empty()) {
    sel.observations = file.DefaultObservations();
  } else {
    for (const std::string& text : choice.observations) {
      bool any = false;
      // A value of digits only, under ten characters, is also an index into the observations,
      // counted from 0: "2" picks the third. Names and rows can match too; an index chosen twice
      // is kept once.
      const bool number = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
      for (std::size_t i = 0; i < obs.size(); ++i) {
        if ((number && text.size() < 10 && std::stoul(text) == i) || obs[i].name == text ||
            obs[i].Row() == text) {
          any = true;
          if (std::find(sel.observations.begin(), sel.observations.end(), i) == sel.observations.end())
            sel.observations.push_back(i);
        }
      }
      if (!any) return "no observation matches '" + text + "' (see 'vesk info FILE')";
    }
  }
  const auto& ds = file.descriptors();
  // A series fits on its entry text, channel name, name1 or name3 (names formed with obs.size() as
  // the observation), on "channel/type" or on its full name for any chosen observation. This is
  // why observations are chosen first.
  auto fits = [&](std::size_t d, const std::string& text) {
    const PqdifSeriesDescriptor& s = ds[d];
    CurveNames n0 = file.NamesOf(d, obs.size(), sel.sourceName);
    std::string valueType(pqdif::GuidIdName(s.valueType[1]));
    // 21 is the length of "ID_SERIES_VALUE_TYPE_", so a value type named ID_SERIES_VALUE_TYPE_X
    // makes the match text "channel/X".
    if (valueType.rfind("ID_SERIES_VALUE_TYPE_", 0) == 0) valueType.erase(0, 21);
    if (text == s.entryText || text == s.channelName || text == n0.name1 || text == n0.name3 ||
        text == s.channelName + "/" + valueType)
      return true;
    for (std::size_t o : sel.observations)
      if (file.NamesOf(d, o, sel.sourceName).FullName() == text) return true;
    return false;
  };
  if (choice.selects.empty()) {
    // With no --select, every series descriptor is loaded.
    for (std::size_t d = 0; d < ds.size(); ++d) sel.series.push_back(d);
  } else {
    for (std::size_t k = 0; k < choice.selects.size(); ++k) {
      const std::string& text = choice.selects[k];
      bool any = false;
      for (std::size_t d = 0; d < ds.size(); ++d)
        if (fits(d, text)) {
          any = true;
          if (std::find(sel.series.begin(), sel.series.end(), d) == sel.series.end()) sel.series.push_back(d);
          if (matches)
            for (std::size_t o : sel.observations)
              (*matches)[k].push_back(file.NamesOf(d, o, sel.sourceName).FullName());
        }
      if (!any) return "no quantity matches '" + text + "' (see 'vesk info FILE')";
    }
  }
  return std::nullopt;
}

std::optional<std::string> LoadCurrentForCli(Workspace& ws, const LoadChoice& choice, ChoiceMatches* matches,
                                             bool pqdifSeries) {
  if (!ws.current()) return std::string("no file is open");
  ReadingScope reading;
  CliMessenger& m = reading.messenger();
  // The PQDIF series path is taken only when asked for and the current file is a PQDIF file; every
  // other case goes through the load dialog.
  auto* pq = pqdifSeries ? dynamic_cast<PQDIFDataFile*>(ws.current()) : nullptr;
  if (pq) {
    if (choice.hasPoints) return std::string("this file has no point range");
    if (choice.HasHarmonic()) return std::string(kNoSourceGroups);
    PqdifSelection sel;
    if (auto reason = ChoosePqdif(*pq, choice, sel, matches)) return reason;
    ws.stack().BeginLoad();
    pq->LoadChosen(ws, sel);
  } else {
    if (!choice.observations.empty())
      return std::string("this file has no observations (--observation is for PQDIF files)");
    std::optional<std::string> refused;
    // The hook takes the dialog the load would show and applies the choice instead; returning
    // false cancels the load and keeps the reason in refused. It is cleared right after, because
    // it captures locals.
    ws.loadDialog = [&](LoadDialogModel& d) {
      refused = ApplyChoice(d, choice, matches);
      return !refused;
    };
    // The base frequency is overridden only for this load and restored afterwards.
    const double base = ws.baseFrequency;
    if (choice.baseFrequency) ws.baseFrequency = *choice.baseFrequency;
    ws.LoadCurrent();
    ws.baseFrequency = base;
    ws.loadDialog = nullptr;
    if (refused) return refused;
  }
  // A question refused while loading fails the load even when curves were loaded.
  if (m.refused()) return "'" + ws.current()->path + "': " + *m.refused();
  return std::nullopt;
}

std::optional<std::string> LoadForCli(Workspace& ws, const std::string& path, const LoadChoice& choice,
                                      ChoiceMatches* matches) {
  if (path == kStandardInput) {
    // The paste puts every curve of the text on the stack; those the choice leaves out go again.
    std::vector<StackObject*> listed;
    if (auto reason = PasteStandardInput(ws, listed)) return reason;
    if (!choice.observations.empty())
      return std::string("standard input has no observations (--observation is for PQDIF files)");
    LoadDialogModel d = ws.current()->BuildLoadDialog();
    d.greyConflicts = false;
    if (auto reason = ApplyChoice(d, choice, matches)) return reason;
    std::set<std::string> chosen;
    for (const LoadRow* r : d.Chosen()) chosen.insert(r->names.FullName());
    for (StackObject* c : listed)
      if (!chosen.count(c->fullName.str())) ws.stack().RemoveCurve(c);
    return std::nullopt;
  }
  // Any other path is opened, becomes the current file, and is then loaded with the same choice.
  if (auto reason = OpenForCli(ws, path)) return reason;
  return LoadCurrentForCli(ws, choice, matches);
}

}  // namespace vesk::cli
