/*
 * Sets and remembers the data folder through the process working folder and the "General"/"PATH"
 * setting, with WorkingFolder wrapping the two working-folder calls as replaceable functions.
 * ApplyStartDirectory runs at start-up, EstablishDataFolder then settles the folder and writes it
 * back, and RememberDataFolderOf updates the setting from each opened file.
 */
#include "vesk32/app/DataFolder.h"

#include <filesystem>
#include <system_error>

namespace vesk {

WorkingFolder WorkingFolder::System() {
  WorkingFolder wf;
  // Returns an empty string, instead of throwing, when the current folder cannot be read.
  wf.get = [] {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
  };
  wf.change = [](const std::string& folder) {
    // An empty folder is refused without making a system call.
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    return !ec;
  };
  return wf;
}

void ApplyStartDirectory(const SettingsStore& settings, const WorkingFolder& wf) {
  std::string dir = settings.GetString("Settings", "Directory", "");
  // A failed change is ignored, so the working folder stays as it was.
  if (!dir.empty()) wf.change(dir);
}

std::string WithTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // After the stripping above, "/" stays "/", "" becomes "/", and "a//" becomes "a/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string EstablishDataFolder(SettingsStore& settings, const WorkingFolder& wf) {
  std::string folder = settings.GetString("General", "PATH", wf.get());
  // Strip the trailing separator, but keep the root itself.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // When the saved folder cannot be entered, the current working folder is used instead and
  // written back, replacing the setting.
  if (!wf.change(folder)) folder = wf.get();
  folder = WithTrailingSeparator(folder);
  settings.SetString("General", "PATH", folder);
  return folder;
}

std::string RememberDataFolderOf(SettingsStore& settings, const std::string& filePath) {
  std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
  // A bare file name has no parent path, so "./" is stored.
  std::string folder = parent.empty() ? std::string("./") : WithTrailingSeparator(parent.string());
  settings.SetString("General", "PATH", folder);
  return folder;
}

}  // namespace vesk
