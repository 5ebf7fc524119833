#include "cli/ReaderCli.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "pqdif/Dictionary.h"
#include "vesk32/readers/PQDIFDialogModel.h"
#include "base/Messenger.h"
#include "base/Numbers.h"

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

bool TakeChoiceOption(std::string_view command, std::span<const std::string> args, std::size_t& i,
                      LoadChoice& choice, std::string& error) {
  const std::string& a = args[i];
  const std::string prefix = std::string(command) + ": ";
  if (a == "--select") {
    if (i + 1 >= args.size()) error = prefix + "--select needs a TEXT";
    else choice.selects.push_back(args[++i]);
    return true;
  }
  if (a == "--points") {
    if (i + 1 >= args.size() || !ParseRange(args[i + 1], choice.from, choice.to)) {
      error = prefix + "--points needs FROM:TO (two whole numbers)";
    } else {
      choice.hasPoints = true;
      ++i;
    }
    return true;
  }
  return false;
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

std::optional<std::string> ApplyChoice(LoadDialogModel& dialog, const LoadChoice& choice) {
  if (choice.selects.empty()) {
    dialog.SelectAll();
  } else {
    dialog.SelectNone();
    for (const std::string& text : choice.selects) {
      // Exact keys first; a bare channel name (the second name part, "Va") when none of them match.
      auto select = [&](auto&& matches) {
        bool any = false;
        for (LoadList& l : dialog.lists)
          for (LoadRow& r : l.rows)
            if (matches(r)) {
              any = true;
              r.selected = !(dialog.greyConflicts && r.conflict);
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
                                       PqdifSelection& sel) {
  sel = PqdifSelection{};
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
  auto matches = [&](std::size_t d, const std::string& text) {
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
    for (const std::string& text : choice.selects) {
      bool any = false;
      for (std::size_t d = 0; d < ds.size(); ++d)
        if (matches(d, text)) {
          any = true;
          if (std::find(sel.series.begin(), sel.series.end(), d) == sel.series.end()) sel.series.push_back(d);
        }
      if (!any) return "no quantity matches '" + text + "' (see 'vesk info FILE')";
    }
  }
  return std::nullopt;
}

std::optional<std::string> LoadForCli(Workspace& ws, const std::string& path, const LoadChoice& choice) {
  if (auto reason = OpenForCli(ws, path)) return reason;
  if (auto* pq = dynamic_cast<PQDIFDataFile*>(ws.current())) {
    if (choice.hasPoints) return std::string("this file has no point range");
    PqdifSelection sel;
    if (auto reason = ChoosePqdif(*pq, choice, sel)) return reason;
    ws.stack().BeginLoad();
    pq->LoadChosen(ws, sel);
    return std::nullopt;
  }
  if (!choice.observations.empty())
    return std::string("this file has no observations (--observation is for PQDIF files)");
  std::optional<std::string> refused;
  ws.loadDialog = [&](LoadDialogModel& d) {
    refused = ApplyChoice(d, choice);
    return !refused;
  };
  ws.LoadCurrent();
  return refused;
}

}  // namespace vesk::cli
