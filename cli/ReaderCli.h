#pragma once
// What `vesk info` and `vesk load` share: opening a file through a workspace with messages on
// stderr, and the load-dialog choices given on the command line.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Takes the choice options that the loading commands share (--select TEXT, --points FROM:TO) at
// args[i], moving i past the value. Returns false when args[i] is none of them; otherwise true
// with `error` set to the one-line reason (prefixed with `command`) when the value is bad.
bool TakeChoiceOption(std::string_view command, std::span<const std::string> args, std::size_t& i,
                      LoadChoice& choice, std::string& error);

// Selects in `dialog` what `choice` names; a TEXT matches a row whose listed text, full name,
// first name part or "name1-name2" equals it, or else every row whose second name part (the
// channel's own name) equals it. Returns the reason when a TEXT matches nothing or
// the point range is refused.
std::optional<std::string> ApplyChoice(LoadDialogModel& dialog, const LoadChoice& choice);

// The series and observations of a PQDIF file that `choice` names (series: a row's text, the
// channel's name, "channel/VALUETYPE" such as "Va RMS/AVG", the first or third name part or a full
// name). Returns the reason when a TEXT matches nothing.
std::optional<std::string> ChoosePqdif(const PQDIFDataFile& file, const LoadChoice& choice,
                                       PqdifSelection& sel);

// Opens `path` in `ws` and loads what `choice` names onto its stack, with no dialog; on failure
// returns the one-line reason.
std::optional<std::string> LoadForCli(Workspace& ws, const std::string& path, const LoadChoice& choice);

}  // namespace vesk::cli
