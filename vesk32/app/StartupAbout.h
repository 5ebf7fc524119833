#pragma once
// The About box at start-up: a first start shows it, later starts only when the user asked for
// it every time ("Preferences"/"ShowAboutAtStart"=1), so that it stops covering the workspace.
#include "vesk32/app/SettingsStore.h"

namespace vesk {

// For a start whose command line asks for the About box: whether to show it. Notes in
// "Settings"/"AboutShown" that it was shown.
bool TakeStartupAbout(SettingsStore& settings);

}  // namespace vesk
