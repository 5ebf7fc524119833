#include "cli/ReaderCli.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "pqdif/Dictionary.h"
#include "vesk32/readers/PQDIFDialogModel.h"

namespace vesk::cli {

namespace {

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

}  // namespace

std::optional<std::string> ChoiceFromCommandLine(const ParsedCommandLine& cl, LoadChoice& choice) {
  choice.selects = cl.Values(kSelectOption.name);
  choice.observations = cl.Values(kObservationOption.name);
  if (const std::string* points = cl.Value(kPointsOption.name)) {
    if (!ParseRange(*points, choice.from, choice.to))
      return "option '--points' needs FROM:TO (two whole numbers), not '" + *points + "'";
    choice.hasPoints = true;
  }
  return std::nullopt;
}

std::optional<std::string> OpenForCli(Workspace& ws, const std::string& path) {
  RecordingMessenger rec;
  int status = 0;
  DataFile* r = nullptr;
  {
    ScopedMessenger scope(rec);
    r = ws.OpenPath(path, &status);
  }
  const FormatDecision& decision = ws.lastOpen();
  const bool pqdif = decision.format && decision.format->typeId == kTypePqdif;
  if (r) {
    // The header read's warnings still reach the user.
    if (pqdif)
      for (const auto& m : rec.messages) CurrentMessenger().Message(m.caption, m.text, m.icon, m.buttons);
    return std::nullopt;
  }
  // A PQDIF header read shows its warnings first and the reason it failed last.
  if (!rec.messages.empty()) {
    const auto& m = pqdif ? rec.messages.back() : rec.messages.front();
    return m.caption + ": " + m.text;
  }
  if (status != kReaderOk) {
    // One line: the note follows the status text after a blank instead of a line break.
    std::string text = ReaderStatusText(status, path, decision.note);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  }
  if (decision.format)
    return "nothing to read in '" + path + "' (" + std::string(decision.format->what) + ")";
  return "no reader for '" + path + "' (neither its extension nor its content names a supported file type)";
}

std::optional<std::string> ApplyChoice(LoadDialogModel& dialog, const LoadChoice& choice,
                                       ChoiceMatches* matches) {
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
            if (fits(r)) {
              any = true;
              r.selected = !(dialog.greyConflicts && r.conflict);
              if (matches) (*matches)[k].push_back(r.names.FullName());
            }
        return any;
      };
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
  if (choice.hasPoints) {
    if (!dialog.range) return std::string("this file has no point range");
    dialog.range->start = choice.from;
    dialog.range->end = choice.to;
  }
  if (dialog.range)
    if (auto msg = dialog.range->Check()) return *msg;
  return std::nullopt;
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
  auto fits = [&](std::size_t d, const std::string& text) {
    const PqdifSeriesDescriptor& s = ds[d];
    CurveNames n0 = file.NamesOf(d, obs.size(), sel.sourceName);
    std::string valueType(pqdif::GuidIdName(s.valueType[1]));
    if (valueType.rfind("ID_SERIES_VALUE_TYPE_", 0) == 0) valueType.erase(0, 21);
    if (text == s.entryText || text == s.channelName || text == n0.name1 || text == n0.name3 ||
        text == s.channelName + "/" + valueType)
      return true;
    for (std::size_t o : sel.observations)
      if (file.NamesOf(d, o, sel.sourceName).FullName() == text) return true;
    return false;
  };
  if (choice.selects.empty()) {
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

std::optional<std::string> LoadForCli(Workspace& ws, const std::string& path, const LoadChoice& choice,
                                      ChoiceMatches* matches) {
  if (auto reason = OpenForCli(ws, path)) return reason;
  if (auto* pq = dynamic_cast<PQDIFDataFile*>(ws.current())) {
    if (choice.hasPoints) return std::string("this file has no point range");
    PqdifSelection sel;
    if (auto reason = ChoosePqdif(*pq, choice, sel, matches)) return reason;
    ws.stack().BeginLoad();
    pq->LoadChosen(ws, sel);
    return std::nullopt;
  }
  if (!choice.observations.empty())
    return std::string("this file has no observations (--observation is for PQDIF files)");
  std::optional<std::string> refused;
  ws.loadDialog = [&](LoadDialogModel& d) {
    refused = ApplyChoice(d, choice, matches);
    return !refused;
  };
  ws.LoadCurrent();
  return refused;
}

}  // namespace vesk::cli
