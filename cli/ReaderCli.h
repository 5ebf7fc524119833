#pragma once
// What `vesk info` and `vesk load` share: opening a file through a workspace with messages on
// stderr, and the load-dialog choices given on the command line.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/CommandLineOptions.h"
#include "vesk32/readers/PQDIFDataFile.h"
#include "vesk32/readers/Workspace.h"

namespace vesk::cli {

// Opens `path` in `ws`; on failure returns the one-line reason.
std::optional<std::string> OpenForCli(Workspace& ws, const std::string& path);

// The quantities and point range chosen on the command line.
struct LoadChoice {
  std::vector<std::string> selects;  // empty: every quantity
  bool hasPoints = false;
  long long from = 0, to = 0;
  // PQDIF observations by entry number (as `vesk info` lists them) or name; empty: the
  // observations the load dialog lists at start (trends and events, not harmonics).
  std::vector<std::string> observations;
};

// The choice options the loading commands share, for their option tables.
inline constexpr OptionSpec kSelectOption{
    "--select", "", "TEXT",
    "a quantity to load, by its listed text, full name, first name part, \"name1-name2\" or its "
    "channel's own name (all by default)",
    kRepeatable};
inline constexpr OptionSpec kPointsOption{"--points", "", "FROM:TO",
                                          "the points to read (whole numbers; not for PQDIF files)"};
inline constexpr OptionSpec kObservationOption{
    "--observation", "", "N|TEXT", "a PQDIF observation by index or name (default: trends and events)",
    kRepeatable};

// The choice the parsed --select, --points and --observation give (those in the command's
// table). Returns the reason when a value is bad.
std::optional<std::string> ChoiceFromCommandLine(const ParsedCommandLine& cl, LoadChoice& choice);

// What each --select TEXT chose, in the order of LoadChoice::selects: the full names of the
// quantities it matched (a command that works on particular curves finds them by these).
using ChoiceMatches = std::vector<std::vector<std::string>>;

// Selects in `dialog` what `choice` names; a TEXT matches a row whose listed text, full name,
// first name part or "name1-name2" equals it, or else every row whose second name part (the
// channel's own name) equals it. Returns the reason when a TEXT matches nothing or
// the point range is refused.
std::optional<std::string> ApplyChoice(LoadDialogModel& dialog, const LoadChoice& choice,
                                       ChoiceMatches* matches = nullptr);

// The series and observations of a PQDIF file that `choice` names (series: a row's text, the
// channel's name, "channel/VALUETYPE" such as "Va RMS/AVG", the first or third name part or a full
// name). Returns the reason when a TEXT matches nothing.
std::optional<std::string> ChoosePqdif(const PQDIFDataFile& file, const LoadChoice& choice,
                                       PqdifSelection& sel, ChoiceMatches* matches = nullptr);

// Opens `path` in `ws` and loads what `choice` names onto its stack, with no dialog; on failure
// returns the one-line reason. The selection every loading command uses: `matches` (optional)
// gets what each TEXT chose.
std::optional<std::string> LoadForCli(Workspace& ws, const std::string& path, const LoadChoice& choice,
                                      ChoiceMatches* matches = nullptr);

}  // namespace vesk::cli
