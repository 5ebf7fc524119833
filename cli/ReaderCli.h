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
#include "base/Messenger.h"
#include "vesk32/readers/LoadDialogModel.h"
#include "vesk32/readers/PQDIFDataFile.h"
#include "vesk32/readers/Workspace.h"

namespace vesk::cli {

// The exit code of a command that did its work with what could be read of a file that lost data
// (a reader said what it could not read, or --force read on past a question).
inline constexpr int kExitPartial = 3;

inline constexpr OptionSpec kForceOption{
    "--force", "", "",
    "read on where a file lacks data (e.g. a data file shorter than its configuration says): what "
    "can be read is used, each loss is one line on stderr and the exit code is 3"};

// What the commands that read files show of the readers' messages. A question whether to read on
// past lost data is answered No, which abandons the load, unless `force`; then it is answered
// Yes and counts as a loss, as does every exclamation or stop message. Each message is one
// line on stderr, "vesk: COMMAND: text", with control characters escaped.
class CliMessenger : public Messenger {
 public:
  CliMessenger(std::string command, bool force) : command_(std::move(command)), force_(force) {}

  MessageResult Message(std::string_view caption, std::string_view text, MessageIcon icon,
                        MessageButtons buttons) override;
  void Beep(int) override {}
  void ProgressBegin(std::string_view, std::string_view, std::uint64_t) override {}
  void ProgressSetText(std::string_view) override {}
  bool ProgressUpdate(std::uint64_t) override { return true; }
  void ProgressEnd() override {}

  bool force() const { return force_; }
  // A loss was reported: the command ends with kExitPartial.
  bool partial() const { return losses_ > 0; }
  // The question answered No (one line), which abandoned what was being read.
  const std::optional<std::string>& refused() const { return refused_; }
  void ClearRefused() { refused_.reset(); }
  // Messages count as losses only while a file is opened or loaded (OpenForCli, LoadForCli).
  void SetReading(bool reading) { reading_ = reading; }
  // While held, messages are kept in `held` (not printed) so that a failed open can make one of
  // them its reason; Release prints and counts them.
  void Hold() { holding_ = true; }
  void Release();
  struct Said {
    std::string line;  // "caption: text" on one line
    bool loss;
  };
  std::vector<Said> held;

 private:
  void Say(const Said& s);

  std::string command_;
  bool force_;
  bool holding_ = false;
  bool reading_ = false;
  int losses_ = 0;
  std::optional<std::string> refused_;
};

// The exit code of a command that did its work: kExitPartial when a loss was reported, else 0.
inline int ExitCode(const CliMessenger& messenger) {
  return messenger.partial() ? kExitPartial : 0;
}

// The end of a command whose load gave no curve: the reader's own reason, already on stderr,
// stands alone (exit 2); otherwise `reason` is the one line.
int NothingLoaded(const CliMessenger& messenger, const std::string& reason);

// The path that stands for standard input: its text is read as Edit/Paste reads the clipboard.
inline constexpr std::string_view kStandardInput = "-";

// Opens `path` in `ws`; on failure returns the one-line reason. Under a CliMessenger a question
// answered No is a failure; what the reader said on a successful open reaches stderr.
std::optional<std::string> OpenForCli(Workspace& ws, const std::string& path);

// The quantities and point range chosen on the command line.
struct LoadChoice {
  std::vector<std::string> selects;  // empty: every quantity
  bool hasPoints = false;
  long long from = 0, to = 0;
  // PQDIF observations by entry number (as `vesk info` lists them) or name; empty: the
  // observations the load dialog lists at start (trends and events, not harmonics).
  std::vector<std::string> observations;
  // Harmonic simulation results: how the source groups make curves, which groups (empty: every
  // group), the fundamental to put in place of the calculated one, and spectra or scans where
  // the file leaves that to the user (Ztone). Unset: as the dialog starts.
  std::optional<SourceMode> mode;
  std::vector<std::string> groups;
  std::optional<FundamentalChoice> fundamental;
  std::optional<bool> spectra;
  std::optional<double> baseFrequency;  // hertz; unset: the workspace's
  // Whether any of the five above was given (they need a file with source groups).
  bool HasGroupOptions() const { return mode || !groups.empty() || fundamental || spectra; }
  bool HasHarmonic() const { return HasGroupOptions() || baseFrequency; }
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

// The options for harmonic simulation results (files with source groups).
inline constexpr OptionSpec kModeOption{
    "--mode", "", "MODE",
    "harmonic results: individual (one curve per source group, the default), sum (the complex sum "
    "of the chosen groups) or rss (their root sum square)"};
inline constexpr OptionSpec kGroupOption{
    "--group", "", "NAME", "harmonic results: a source group to load (all by default)", kRepeatable};
inline constexpr OptionSpec kFundamentalOption{
    "--fundamental", "", "MAG,ANG,FREQ",
    "harmonic results: replace the calculated fundamental by MAG at ANG degrees at the frequency "
    "FREQ in hertz (or the last within 0.1 % of it)"};
inline constexpr OptionSpec kBaseFrequencyOption{"--base-frequency", "", "HZ",
                                                 "Veloran results and FlukeView 41 files: the system's "
                                                 "fundamental frequency, the base of the harmonic order "
                                                 "(default 60; the viewer takes it from its preferences)"};
inline constexpr OptionSpec kSpectraOption{
    "--spectra", "", "", "Ztone results: load spectra (the dialog's \"Harmonic Mode Solution\")"};
inline constexpr OptionSpec kScansOption{"--scans", "", "",
                                         "Ztone results: load frequency scans (the default)"};

// The choice the parsed --select, --points, --observation and harmonic options give (those in
// the command's table). Returns the reason when a value is bad; a refused fundamental gives the
// load dialog's message.
std::optional<std::string> ChoiceFromCommandLine(const ParsedCommandLine& cl, LoadChoice& choice);

// What each --select TEXT chose, in the order of LoadChoice::selects: the full names of the
// quantities it matched (a command that works on particular curves finds them by these).
using ChoiceMatches = std::vector<std::vector<std::string>>;

// Selects in `dialog` what `choice` names; a TEXT matches a row of a quantity list whose listed
// text, full name, first name part or "name1-name2" equals it, or else every row whose second
// name part (the channel's own name) equals it. Source groups are chosen by --group alone (every
// group by default) and the harmonic options set. Returns the reason when a TEXT or group
// matches nothing, the point range is refused or harmonic options meet a file without groups.
std::optional<std::string> ApplyChoice(LoadDialogModel& dialog, const LoadChoice& choice,
                                       ChoiceMatches* matches = nullptr);

// The series and observations of a PQDIF file that `choice` names (series: a row's text, the
// channel's name, "channel/VALUETYPE" such as "Va RMS/AVG", the first or third name part or a full
// name). Returns the reason when a TEXT matches nothing.
std::optional<std::string> ChoosePqdif(const PQDIFDataFile& file, const LoadChoice& choice,
                                       PqdifSelection& sel, ChoiceMatches* matches = nullptr);

// Loads what `choice` names from the current file of `ws` onto its stack, with no dialog; on
// failure (a name that matches nothing, a question answered No) returns the one-line reason.
// `pqdifSeries` false takes a PQDIF file's quantities from its load list as for other files
// (macros name them so).
std::optional<std::string> LoadCurrentForCli(Workspace& ws, const LoadChoice& choice,
                                             ChoiceMatches* matches = nullptr, bool pqdifSeries = true);

// Opens `path` in `ws` and loads what `choice` names onto its stack, with no dialog; on failure
// returns the one-line reason. The selection every loading command uses: `matches` (optional)
// gets what each TEXT chose.
std::optional<std::string> LoadForCli(Workspace& ws, const std::string& path, const LoadChoice& choice,
                                      ChoiceMatches* matches = nullptr);

}  // namespace vesk::cli
