#pragma once
// The data folder: where the file dialog starts and what "General"/"PATH" remembers.
#include <functional>
#include <string>

#include "vesk32/app/SettingsStore.h"

namespace vesk {

// The working-folder calls the rule needs, replaceable in tests.
struct WorkingFolder {
  std::function<std::string()> get;                  // the current working folder
  std::function<bool(const std::string&)> change;    // make it the working folder; false on failure
  static WorkingFolder System();
};

// At start-up: "Settings"/"Directory", when present and not empty, becomes the working folder.
void ApplyStartDirectory(const SettingsStore& settings, const WorkingFolder& wf);

// Establishes the data folder: "General"/"PATH" (default: the working folder) without its
// trailing separator is made the working folder; when that fails the working folder is kept.
// The result with a trailing separator is written back to "General"/"PATH" and returned.
std::string EstablishDataFolder(SettingsStore& settings, const WorkingFolder& wf);

// Writes the folder of an opened file to "General"/"PATH" (with a trailing separator) and
// returns it.
std::string RememberDataFolderOf(SettingsStore& settings, const std::string& filePath);

// `folder` with exactly one trailing separator.
std::string WithTrailingSeparator(std::string folder);

}  // namespace vesk
