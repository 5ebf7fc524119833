#include "cli/ReaderCli.h"

#include "vesk32/stack/Messenger.h"

namespace vesk::cli {

std::optional<std::string> OpenForCli(Workspace& ws, const std::string& path) {
  RecordingMessenger rec;
  int status = 0;
  DataFile* r = nullptr;
  {
    ScopedMessenger scope(rec);
    r = ws.OpenPath(path, &status);
  }
  if (r) return std::nullopt;
  if (!rec.messages.empty()) return rec.messages.front().caption + ": " + rec.messages.front().text;
  if (status != kReaderOk) return ReaderStatusText(status, path);
  return "no reader for '" + path + "' (the extension names no supported file type)";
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
      const bool any = select([&](const LoadRow& r) {
        std::string shortName = r.names.name1;
        if (!r.names.name2.empty()) shortName.append(1, '-').append(r.names.name2);
        return r.text == text || r.names.FullName() == text || r.names.name1 == text || shortName == text;
      }) || select([&](const LoadRow& r) { return r.names.name2 == text; });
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

std::optional<std::string> LoadForCli(Workspace& ws, const std::string& path, const LoadChoice& choice) {
  if (auto reason = OpenForCli(ws, path)) return reason;
  std::optional<std::string> refused;
  ws.loadDialog = [&](LoadDialogModel& d) {
    refused = ApplyChoice(d, choice);
    return !refused;
  };
  ws.LoadCurrent();
  return refused;
}

}  // namespace vesk::cli
