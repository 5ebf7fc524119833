/*
 * Turns an argument list into a ParsedCommandLine by checking each word against a command's option
 * table, and lays that same table out as help text. ParseCommandLine reads the arguments once,
 * recording operands and options in order, then checks operand counts and required options; the
 * first problem ends it with a one-line message. The ParsedCommandLine lookups search the given
 * list by long name, so an alias and its long name count as one option.
 */
#include "base/CommandLineOptions.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr std::size_t kHelpWidth = 100;  // columns of the --help text

// Matches the word against each option's long name or non-empty alias, so an empty alias never
// matches; the first entry in table order wins.
const OptionSpec* Find(const CommandSpec& command, std::string_view word) {
  for (const OptionSpec& o : command.options)
    if (word == o.name || (!o.alias.empty() && word == o.alias)) return &o;
  return nullptr;
}

std::string Quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

std::string TryHelp(const CommandSpec& command) {
  return " (try '" + std::string(command.name) + " --help')";
}

// The option as a user would write it: its short alias when it has one.
std::string Spelled(const OptionSpec& o) {
  // With alias "-o" and value name "OUT" this gives "-o OUT"; with no alias it gives "--output
  // OUT".
  std::string s(o.alias.empty() ? o.name : o.alias);
  if (o.TakesValue()) s.append(1, ' ').append(o.valueName);
  return s;
}

}  // namespace

bool ParsedCommandLine::Has(std::string_view option) const {
  return std::any_of(given.begin(), given.end(), [&](const Given& g) { return g.option == option; });
}

const std::string* ParsedCommandLine::Value(std::string_view option) const {
  // Walks from the back so a repeated option yields its latest value; the pointer refers into
  // given and stays valid only while given is unchanged.
  for (auto it = given.rbegin(); it != given.rend(); ++it)
    if (it->option == option) return &it->value;
  return nullptr;
}

std::vector<std::string> ParsedCommandLine::Values(std::string_view option) const {
  std::vector<std::string> out;
  for (const Given& g : given)
    if (g.option == option) out.push_back(g.value);
  return out;
}

std::optional<std::string> ParseCommandLine(const CommandSpec& command, std::span<const std::string> args,
                                            ParsedCommandLine& out) {
  // Cleared first so nothing from an earlier parse into the same object survives, even when an
  // error returns midway.
  out = ParsedCommandLine{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" has size 1 and so is an operand; after "--", every argument is an operand,
    // "--help" included.
    const bool isOption = !optionsEnded && a.size() > 1 && a[0] == '-';
    if (!isOption) {
      out.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Help returns at once: later arguments are not read and the operand and required-option
    // checks are skipped, though an error in an earlier argument has already returned.
    if (a == "--help" || a == "-h") {
      out.help = true;
      return std::nullopt;
    }
    // --name=value for long options.
    std::string_view word = a;
    std::optional<std::string> inlineValue;
    // Only words starting with "--" are split at their first '='; "-o=x" is looked up whole and so
    // is reported as unknown.
    if (a.rfind("--", 0) == 0) {
      if (const std::size_t eq = a.find('='); eq != std::string::npos) {
        word = std::string_view(a).substr(0, eq);
        inlineValue = a.substr(eq + 1);
      }
    }
    const OptionSpec* o = Find(command, word);
    if (!o) return "unknown option " + Quoted(word) + TryHelp(command);
    const std::string name(o->name);
    // Repeats are checked by long name, so "-o a --output b" is refused; the message quotes the
    // word as written.
    if (!o->Repeatable() && out.Has(name)) return "option " + Quoted(word) + " can be given only once";
    ParsedCommandLine::Given g{name, {}};
    if (o->TakesValue()) {
      if (inlineValue) {
        g.value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // Takes the next argument as it stands and skips over it, so "--points -3:4" gives the
        // value "-3:4".
        g.value = args[++i];
      } else {
        return "option " + Quoted(word) + " needs a value (" + std::string(o->valueName) + ")";
      }
    } else if (inlineValue) {
      return "option " + Quoted(word) + " takes no value";
    }
    out.given.push_back(std::move(g));
  }

  const std::string operand(command.operands);
  const int count = int(out.operands.size());
  // A maxOperands of 0 refuses any operand; a negative one such as -1 passes both checks and sets
  // no limit.
  if (command.maxOperands == 0 && count > 0)
    return "unexpected argument " + Quoted(out.operands[0]) + TryHelp(command);
  if (command.maxOperands > 0 && count > command.maxOperands) {
    // The message quotes the first surplus operand: with maxOperands 1 and operands "a b" it reads
    // "more than one FILE given ('b')".
    return (command.maxOperands == 1
                ? "more than one " + operand + " given"
                : "more than " + std::to_string(command.maxOperands) + " " + operand + " arguments given") +
           " (" + Quoted(out.operands[std::size_t(command.maxOperands)]) + ")" + TryHelp(command);
  }
  if (count < command.minOperands) return "no " + operand + " given" + TryHelp(command);
  // Required options are checked in table order and only the first missing one is reported,
  // written with its alias and placeholder.
  for (const OptionSpec& o : command.options)
    if (o.Required() && !out.Has(o.name)) return "missing option " + Quoted(Spelled(o)) + TryHelp(command);
  return std::nullopt;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string text = "usage: " + std::string(command.name);
  if (!command.synopsis.empty()) text.append(1, ' ').append(command.synopsis);
  text += "\n";
  if (!command.summary.empty()) text += "\n" + std::string(command.summary) + "\n";

  struct Line {
    std::string left;
    std::string_view help;
  };
  std::vector<Line> lines;
  for (const OptionSpec& o : command.options) {
    std::string left =
        o.alias.empty() ? std::string(o.name) : std::string(o.alias) + ", " + std::string(o.name);
    if (o.TakesValue()) left.append(1, ' ').append(o.valueName);
    lines.push_back({std::move(left), o.help});
  }
  // The built-in help entry goes last and counts toward the column width; it has no OptionSpec,
  // which is why k is bounded below.
  lines.push_back({"-h, --help", "show this help and exit"});
  std::size_t width = 0;
  for (const Line& l : lines) width = std::max(width, l.left.size());
  text += "\noptions:\n";
  // Help text starts at this column: two blanks, the widest left part, two more blanks; a widest
  // left part of 14 puts it at column 18.
  const std::size_t indent = 2 + width + 2;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const Line& l = lines[k];
    std::string help(l.help);
    if (k < command.options.size()) {
      const OptionSpec& o = command.options[k];
      if (o.Required()) help += " (required)";
      if (o.Repeatable()) help += " (repeatable)";
    }
    text += "  " + l.left + std::string(width - l.left.size() + 2, ' ');
    // Long help wraps at word breaks under its own column.
    std::size_t column = indent;
    std::size_t b = 0;
    while (b < help.size()) {
      std::size_t e = help.find(' ', b);
      if (e == std::string::npos) e = help.size();
      const std::size_t word = e - b;
      // The first word on a line is always written, even past kHelpWidth; any later word that
      // would end past it starts a new line indented to the help column.
      if (column > indent && column + 1 + word > kHelpWidth) {
        text += "\n" + std::string(indent, ' ');
        column = indent;
      } else if (column > indent) {
        text += ' ';
        ++column;
      }
      text.append(help, b, word);
      column += word;
      b = e + 1;
    }
    text += "\n";
  }
  return text;
}

}  // namespace vesk
