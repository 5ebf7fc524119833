#include "vesk32/readers/Workspace.h"

#include <unistd.h>
#include <algorithm>
#include <filesystem>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"
#include "vesk32/readers/PastedText.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {

Workspace::Workspace() = default;
Workspace::~Workspace() = default;

void Workspace::AddRecent(const std::string& path) {
  recentFiles.erase(std::remove(recentFiles.begin(), recentFiles.end(), path), recentFiles.end());
  recentFiles.insert(recentFiles.begin(), path);
  if (recentFiles.size() > 16) recentFiles.resize(16);
}

void Workspace::MakeCurrent(std::unique_ptr<DataFile> reader, const std::string& path) {
  current_ = std::move(reader);
  currentDirectory = std::string(PathFolder(path));
  current_->SetFileName(path);
  titleName = std::string(PathFileName(path));
  settings["General/PATH"] = currentDirectory;
}

void Workspace::ReportOpenStatus(int status, const std::string& path, std::string_view note) {
  if (status == kReaderOk) return;
  CurrentMessenger().Beep(0);
  CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), ReaderStatusText(status, path, note),
                             MessageIcon::Exclamation);
}

DataFile* Workspace::OpenPath(const std::string& pathIn, int* status) {
  int dummy = 0;
  int& st = status ? *status : dummy;
  st = kReaderOk;
  // Complete a relative path from the working folder.
  std::string path = pathIn;
  if (!path.empty() && path.front() != '/') {
    std::string base = currentDirectory;
    if (base.empty()) {
      std::error_code ec;
      base = std::filesystem::current_path(ec).string();
      if (!base.empty() && base.back() != '/') base += '/';
    }
    path = base + path;
  }
  lastOpen_ = FormatDecision{};
  lastOpen_.path = path;
  OpenError err = OpenError::None;
  if (!CurrentFileProvider().Open(path, &err)) {
    // A folder or a device is there, just not something to read.
    if (err == OpenError::IsDirectory || err == OpenError::NotRegular)
      CurrentMessenger().Message(
          "Not a File", path + (err == OpenError::IsDirectory ? " is a directory" : " is not a regular file"),
          MessageIcon::Exclamation);
    else
      CurrentMessenger().Message(err == OpenError::NoAccess ? "No Access Permission" : "File Not Found", path,
                                 MessageIcon::Exclamation);
    return nullptr;
  }
  auto reader = CreateReader(path, kTypeByExtension, 0, &table_, &st, &settings, &lastOpen_);
  // A data file opens its record: the record's main file is what was opened.
  const std::string opened = reader ? reader->path : path;
  AddRecent(opened);
  if (!reader) {
    ShowIfText(st, path);
    return nullptr;
  }
  MakeCurrent(std::move(reader), opened);
  return current_.get();
}

std::size_t Workspace::InitialFilterIndex() const {
  auto get = [this](const char* key) -> std::uint32_t {
    auto it = settings.find(key);
    return it == settings.end() ? 0u : std::uint32_t(LeadingInteger(it->second));
  };
  return table_.IndexOf(get("General/FILTER"), get("General/SUBTYPE"));
}

std::size_t Workspace::InitialDialogRow() const {
  auto it = settings.find("Settings/OpenOnLastType");
  const bool lastType = it != settings.end() && LeadingInteger(it->second) == 1;
  return lastType ? 1 + InitialFilterIndex() : 0;
}

DataFile* Workspace::OpenFromDialog(const std::string& path, std::size_t row) {
  const std::string_view folder = PathFolder(path);
  if (!folder.empty()) {
    currentDirectory = std::string(folder);
    settings["General/PATH"] = currentDirectory;
  }
  if (row > 0) return OpenChosen(path, row - 1);
  // All supported files: the row of the extension, checked against the content as any row is.
  if (auto f = table_.MatchExtension(PathExtension(path)))
    return OpenChosen(path, table_.IndexOf(f->typeId, f->subtypeId));
  // No extension of ours: the content alone decides, and a file nothing claims is said so.
  OpenError err = OpenError::None;
  if (!CurrentFileProvider().Open(path, &err)) {
    CurrentMessenger().Message(err == OpenError::NoAccess ? "No Access Permission" : "File Not Found", path,
                               MessageIcon::Exclamation);
    return nullptr;
  }
  lastOpen_ = FormatDecision{};
  lastOpen_.path = path;
  int st = kReaderOk;
  auto reader = CreateReader(path, kTypeByExtension, 0, &table_, &st, &settings, &lastOpen_);
  const FileFormat* format = lastOpen_.format;
  if (!reader && st == kReaderOk && format) {
    if (format->action == FormatAction::RunMacro) {
      if (runMacro) runMacro(path);
      return nullptr;
    }
    if (format->action == FormatAction::ViewAsText) {
      if (viewAsText) viewAsText(path);
      return nullptr;
    }
  }
  if (!reader && st == kReaderOk && !format) st = kReaderNoReader;
  return AdoptOpened(std::move(reader), st, path);
}

bool Workspace::ShowIfText(int status, const std::string& path) {
  // A file named as a format of numbers that turned out to be prose goes to the file viewer.
  if (status != kReaderOk || !lastOpen_.format || lastOpen_.format->action != FormatAction::ViewAsText ||
      lastOpen_.claimed == lastOpen_.format)
    return false;
  if (viewAsText) viewAsText(path);
  return true;
}

// The end of every open from the dialog: the file joins the recent list whatever happened, a
// failure is reported, a reader becomes the current one.
DataFile* Workspace::AdoptOpened(std::unique_ptr<DataFile> reader, int status, const std::string& path) {
  const std::string opened = reader ? reader->path : path;
  AddRecent(opened);
  if (!reader) {
    ReportOpenStatus(status, path, lastOpen_.note);
    return nullptr;
  }
  MakeCurrent(std::move(reader), opened);
  return current_.get();
}

DataFile* Workspace::OpenChosen(const std::string& path, std::size_t filterIndex) {
  if (filterIndex >= table_.FilterCount()) filterIndex = 0;
  const FileFilter& f = table_.filters()[filterIndex];
  settings["General/FILTER"] = std::to_string(f.typeId);
  settings["General/SUBTYPE"] = std::to_string(f.subtypeId);
  lastOpen_ = FormatDecision{};
  lastOpen_.path = path;
  lastOpen_.claimed = lastOpen_.format = f.format;
  if (f.format->action == FormatAction::RunMacro) {
    if (runMacro) runMacro(path);
    return nullptr;
  }
  if (f.entry->viewAsText) {
    if (viewAsText) viewAsText(path);
    return nullptr;
  }
  int st = kReaderOk;
  auto reader = CreateReader(path, f.typeId, f.subtypeId, &table_, &st, &settings, &lastOpen_);
  if (!reader && ShowIfText(st, path)) return nullptr;
  return AdoptOpened(std::move(reader), st, path);
}

bool Workspace::RunLoadDialog(LoadDialogModel& dialog) {
  if (loadDialog) return loadDialog(dialog);
  dialog.SelectAll();
  return dialog.Accept();
}

int Workspace::LoadCurrent() {
  if (!current_) {
    ShowText(
        TextOf(2057,
               "Cannot load up the stack because there is no current file.  Use the File Open menu to select "
               "a current file."));
    return 0;
  }
  stack_.BeginLoad();
  // The load dialog runs an event loop; whatever happens in it, this reader stays until the end.
  const std::shared_ptr<DataFile> reader = current_;
  return reader->Load(*this);
}

bool Workspace::PasteText(std::string text, std::vector<StackObject*>& listed, bool* byNameLetter) {
  listed.clear();
  std::shared_ptr<PastableDataFile> reader = ReaderForPastedText(text);
  if (!reader) return false;
  stack_.BeginLoad();
  if (!reader->LoadFromText(*this, std::move(text), listed)) return false;
  if (byNameLetter) *byNameLetter = reader->GraphsByNameLetter();
  // The folder and the remembered path stay: the clipboard is no place to open files from.
  current_ = std::move(reader);
  titleName = std::string(kClipboardName);
  return true;
}

int Workspace::LoadNamed(std::string_view names) {
  if (!current_) return 0;
  stack_.BeginLoad();
  const std::shared_ptr<DataFile> reader = current_;
  return reader->LoadNamed(*this, names);
}

namespace {

// Passes everything on to `to` and counts the messages.
class CountingMessenger : public Messenger {
 public:
  explicit CountingMessenger(Messenger& to) : to_(to) {}
  int messages = 0;
  MessageResult Message(std::string_view caption, std::string_view text, MessageIcon icon,
                        MessageButtons buttons) override {
    ++messages;
    return to_.Message(caption, text, icon, buttons);
  }
  void Beep(int type) override { to_.Beep(type); }
  void ProgressBegin(std::string_view title, std::string_view text, std::uint64_t range) override {
    to_.ProgressBegin(title, text, range);
  }
  void ProgressSetText(std::string_view text) override { to_.ProgressSetText(text); }
  bool ProgressUpdate(std::uint64_t position) override { return to_.ProgressUpdate(position); }
  void ProgressEnd() override { to_.ProgressEnd(); }

 private:
  Messenger& to_;
};

}  // namespace

int Workspace::RefreshFromDisk() {
  std::vector<std::string> paths;
  for (StackObject* c : stack_.Snapshot()) {
    std::string p = c->path.str();
    if (RefreshTypeOf(p).first == 0) continue;
    if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
  }
  int total = 0;
  RefreshedCurves refreshed;
  CountingMessenger counting(CurrentMessenger());
  {
    ScopedMessenger scope(counting);
    for (const std::string& p : paths) {
      auto [typeId, subtypeId] = RefreshTypeOf(p);
      int st = 0;
      auto reader = CreateReader(p, typeId, subtypeId, nullptr, &st);
      if (reader) total += reader->Refresh(stack_, refreshed);
      // The curves of a file that shrank under the read keep their data; say why.
      if (st == kReaderFileChanged) ReportOpenStatus(st, p);
    }
  }
  if (total == 0) {
    // A file that could not be re-read was reported already; the list of file types would only
    // mislead.
    if (counting.messages == 0)
      CurrentMessenger().Message(
          "Stack Refresh",
          "No data was refreshed.\nThis function is only implemented for:\n\n\tEMTP / ATP "
          "files (*.pl4)\n\tEMTPDC files (*.inf)\n\tVeloran files (*.sho)\n\tKorvel files "
          "(*.sto, *.elt)",
          MessageIcon::Exclamation);
    return 0;
  }
  int redrawn = redrawDocuments ? redrawDocuments(refreshed) : 0;
  if (redrawn == 0)
    CurrentMessenger().Message(
        "Stack Refresh", "Data was refreshed from disk,\nbut no graphs or tables needed to be refreshed.",
        MessageIcon::Exclamation);
  return total;
}

}  // namespace vesk
