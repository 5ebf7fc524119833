/*
 * Decides whether a start that asks for the About box shows it: always the first time, recording
 * AboutShown=1, and later only while ShowAboutAtStart parses to a nonzero integer.
 */
#include "vesk32/app/StartupAbout.h"

#include "base/Numbers.h"

namespace vesk {

bool TakeStartupAbout(SettingsStore& settings) {
  const auto every = ParseInteger<int>(settings.GetString("Preferences", "ShowAboutAtStart", "0"));
  const bool shownBefore = settings.GetString("Settings", "AboutShown", "") == "1";
  if (shownBefore && !(every && *every != 0)) return false;
  if (!shownBefore) settings.SetString("Settings", "AboutShown", "1");
  return true;
}

}  // namespace vesk
