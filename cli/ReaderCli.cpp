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
      bool any = false;
      for (LoadList& l : dialog.lists)
        for (std::size_t i = 0; i < l.rows.size(); ++i) {
          const LoadRow& r = l.rows[i];
          std::string shortName = r.names.name1 + (r.names.name2.empty() ? "" : "-" + r.names.name2);
          if (r.text == text || r.names.FullName() == text || r.names.name1 == text || shortName == text) {
            any = true;
            l.rows[i].selected = !(dialog.greyConflicts && r.conflict);
          }
        }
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
