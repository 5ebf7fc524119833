#pragma once
// One option parser for every command-line program and sub-command (`vesk load`, `tabulon`...).
// A command is described by a table: its name, the operands it takes, and its options (name,
// optional short alias, value placeholder, repeatable, required, help). The parser gives the
// same errors for every command and the same `--help` text layout.
//
//   constexpr vesk::OptionSpec kOptions[] = {
//       {"--select", "", "TEXT", "a quantity to load (all by default)", vesk::kRepeatable},
//       {"--output", "-o", "OUT", "the file to write", vesk::kRequired},
//       {"--json", "", "", "print one JSON document"},
//   };
//   constexpr vesk::CommandSpec kCommand{.name = "vesk load", .operands = "FILE", .minOperands = 1,
//                                        .maxOperands = 1, .synopsis = "FILE [--select TEXT]... -o OUT",
//                                        .summary = "Loads the chosen quantities.", .options = kOptions};
//   vesk::ParsedCommandLine cl;
//   if (auto error = vesk::ParseCommandLine(kCommand, args, cl)) { print "vesk: load: " + *error; exit 2; }
//   if (cl.help) { print vesk::CommandHelp(kCommand); exit 0; }
//   for (const std::string& s : cl.Values("--select")) ...
//
// Rules: `--name VALUE` and `--name=VALUE` both give a value (the next argument is taken as it
// stands, even when it starts with '-', so negative numbers need no quoting); `--` ends the
// options; a lone `-` is an operand; `-h` and `--help` ask for the help text. Options without a
// value placeholder are flags.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum OptionFlags : unsigned {
  kRepeatable = 1u,  // may be given more than once; every value is kept, in order
  kRequired = 2u,    // the command cannot run without it
};

struct OptionSpec {
  std::string_view name;       // "--points"
  std::string_view alias;      // "-o" or empty
  std::string_view valueName;  // "FROM:TO"; empty for a flag
  std::string_view help;       // one line
  unsigned flags = 0;          // OptionFlags

  bool TakesValue() const { return !valueName.empty(); }
  bool Repeatable() const { return (flags & kRepeatable) != 0; }
  bool Required() const { return (flags & kRequired) != 0; }
};

struct CommandSpec {
  std::string_view name;      // "vesk load", "tabulon": the start of every message
  std::string_view operands;  // "FILE", "INPUT"; empty when the command takes none
  int minOperands = 0;
  int maxOperands = 0;        // -1: no limit
  std::string_view synopsis;  // what follows the name on the usage line
  std::string_view summary;   // what the command does (may span lines)
  std::span<const OptionSpec> options;
};

// What a command line gave, by the option's long name.
class ParsedCommandLine {
 public:
  bool help = false;
  std::vector<std::string> operands;

  bool Has(std::string_view option) const;
  // The last value given (null when the option was not given).
  const std::string* Value(std::string_view option) const;
  // Every value given, in order (empty when none).
  std::vector<std::string> Values(std::string_view option) const;

  struct Given {
    std::string option;  // the long name
    std::string value;   // empty for a flag
  };
  std::vector<Given> given;  // in command-line order
};

// Parses `args` (the arguments after the command word) into `out`. Returns the one-line reason
// when they do not fit the table, without the program's prefix: "unknown option '--foo' (try
// 'vesk load --help')", "option '--points' needs a value (FROM:TO)", "no FILE given (...)".
// With `-h`/`--help` it stops there with out.help set and checks nothing else.
std::optional<std::string> ParseCommandLine(const CommandSpec& command, std::span<const std::string> args,
                                            ParsedCommandLine& out);

// "usage: NAME SYNOPSIS", the summary, and one line per option with its help.
std::string CommandHelp(const CommandSpec& command);

}  // namespace vesk
