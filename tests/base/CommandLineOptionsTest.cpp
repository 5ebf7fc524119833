// The option parser every command line shares: a table of argument lists with what each gives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/CommandLineOptions.h"

namespace vesk {
namespace {

// The fields are long name, alias, value name, help text and flags, as the help lines below show;
// an empty value name makes --json a flag.
constexpr OptionSpec kOptions[] = {
    {"--select", "", "TEXT", "a quantity", kRepeatable},
    {"--points", "", "FROM:TO", "a point range"},
    {"--output", "-o", "OUT", "the file to write", kRequired},
    {"--json", "", "", "print JSON"},
};
// The two 1s allow exactly one FILE; OperandLimits uses 0, 0 for none and -1 for no upper limit.
constexpr CommandSpec kCommand{"vesk load", "FILE",  1, 1, "FILE -o OUT [--select TEXT]...",
                               "Loads.",    kOptions};

struct Given {
  std::string option, value;
  bool operator==(const Given&) const = default;
};

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string error;                  // empty: parses
  std::vector<std::string> operands;  // when it parses
  std::vector<Given> given;           // when it parses, in order
  bool help = false;
};

TEST(CommandLineOptions, ArgumentListsAndWhatTheyGive) {
  // Only errors about the command line as a whole end with this hint; errors about one option's
  // value do not.
  const std::string tryHelp = " (try 'vesk load --help')";
  const Case cases[] = {
      {"operand and a required option",
       {"rec.cfg", "-o", "out.csv"},
       "",
       {"rec.cfg"},
       {{"--output", "out.csv"}}},
      {"long name, inline value, flag, repeats in order",
       {"--select", "VA", "rec.cfg", "--output=out.csv", "--select=IB", "--json"},
       "",
       {"rec.cfg"},
       {{"--select", "VA"}, {"--output", "out.csv"}, {"--select", "IB"}, {"--json", ""}}},
      {"a value that looks like an option is still the value",
       {"rec.cfg", "-o", "x", "--select", "-1"},
       "",
       {"rec.cfg"},
       {{"--output", "x"}, {"--select", "-1"}}},
      {"after -- every word is an operand", {"-o", "x", "--", "--json"}, "", {"--json"}, {{"--output", "x"}}},
      {"a lone - is an operand", {"-", "-o", "x"}, "", {"-"}, {{"--output", "x"}}},
      {"a fault before --help is still reported",
       {"--bogus", "--help"},
       "unknown option '--bogus'" + tryHelp,
       {},
       {}},
      {"help alone", {"-h"}, "", {}, {}, true},
      {"help before a fault", {"--help", "--bogus"}, "", {}, {}, true},
      {"unknown option", {"rec.cfg", "-o", "x", "--foo"}, "unknown option '--foo'" + tryHelp, {}, {}},
      {"unknown option with a value", {"--foo=1", "rec.cfg"}, "unknown option '--foo'" + tryHelp, {}, {}},
      {"missing value at the end",
       {"rec.cfg", "-o", "x", "--points"},
       "option '--points' needs a value (FROM:TO)",
       {},
       {}},
      {"missing value by alias", {"rec.cfg", "-o"}, "option '-o' needs a value (OUT)", {}, {}},
      {"flag given a value", {"rec.cfg", "-o", "x", "--json=yes"}, "option '--json' takes no value", {}, {}},
      {"a single option twice",
       {"rec.cfg", "-o", "x", "--output", "y"},
       "option '--output' can be given only once",
       {},
       {}},
      {"no operand", {"-o", "x"}, "no FILE given" + tryHelp, {}, {}},
      {"two operands", {"a.cfg", "b.cfg", "-o", "x"}, "more than one FILE given ('b.cfg')" + tryHelp, {}, {}},
      {"required option missing", {"rec.cfg", "--json"}, "missing option '-o OUT'" + tryHelp, {}, {}},
  };
  for (const Case& c : cases) {
    ParsedCommandLine cl;
    const auto error = ParseCommandLine(kCommand, c.args, cl);
    // value_or("") turns a successful parse into the empty string that marks a case as parsing.
    EXPECT_EQ(error.value_or(""), c.error) << c.what;
    if (error) continue;
    EXPECT_EQ(cl.help, c.help) << c.what;
    // A help request stops checking before operands and values.
    if (c.help) continue;
    EXPECT_EQ(cl.operands, c.operands) << c.what;
    std::vector<Given> given;
    // Keeps only option and value so the defaulted comparison of Given applies.
    for (const auto& g : cl.given) given.push_back({g.option, g.value});
    EXPECT_EQ(given, c.given) << c.what;
  }
}

TEST(CommandLineOptions, ValuesByLongName) {
  ParsedCommandLine cl;
  const std::vector<std::string> args = {"f", "--select", "a", "-o", "x", "--select", "b"};
  // An empty optional means no error.
  ASSERT_FALSE(ParseCommandLine(kCommand, args, cl));
  EXPECT_EQ(cl.Values("--select"), (std::vector<std::string>{"a", "b"}));
  ASSERT_NE(cl.Value("--select"), nullptr);
  // Value gives the last of repeated values, and null when the option was not given.
  EXPECT_EQ(*cl.Value("--select"), "b");     // the last one
  ASSERT_NE(cl.Value("--output"), nullptr);  // given by its alias, found by its name
  EXPECT_EQ(*cl.Value("--output"), "x");
  EXPECT_EQ(cl.Value("--points"), nullptr);
  EXPECT_TRUE(cl.Values("--points").empty());
  EXPECT_FALSE(cl.Has("--json"));
}

TEST(CommandLineOptions, OperandLimits) {
  constexpr CommandSpec none{"vesk expr", "", 0, 0, "", "", kOptions};
  // Max -1 lets any number of operands through; here three.
  constexpr CommandSpec many{"tabulon", "INPUT", 0, -1, "", "", kOptions};
  ParsedCommandLine cl;
  const std::vector<std::string> stray = {"-o", "x", "stray"};
  EXPECT_EQ(ParseCommandLine(none, stray, cl).value_or(""),
            "unexpected argument 'stray' (try 'vesk expr --help')");
  const std::vector<std::string> inputs = {"-o", "x", "a.txt", "b.txt", "c.txt"};
  EXPECT_FALSE(ParseCommandLine(many, inputs, cl));
  EXPECT_EQ(cl.operands.size(), 3u);
}

TEST(CommandLineOptions, HelpListsEveryOptionWithItsMarks) {
  const std::string help = CommandHelp(kCommand);
  EXPECT_EQ(help.rfind("usage: vesk load FILE -o OUT [--select TEXT]...\n", 0), 0u) << help;
  EXPECT_NE(help.find("\nLoads.\n"), std::string::npos) << help;
  // Aligned columns: the longest left part sets where every help text starts.
  EXPECT_NE(help.find("  --select TEXT     a quantity (repeatable)\n"), std::string::npos) << help;
  EXPECT_NE(help.find("  -o, --output OUT  the file to write (required)\n"), std::string::npos) << help;
  EXPECT_NE(help.find("  --json            print JSON\n"), std::string::npos) << help;
  // --help is listed although kOptions lacks it.
  EXPECT_NE(help.find("  -h, --help        show this help and exit\n"), std::string::npos) << help;
}

TEST(CommandLineOptions, LongHelpWrapsUnderItsColumn) {
  static constexpr OptionSpec options[] = {
      {"--select", "", "TEXT",
       "a quantity to load, by its listed text, its full name, its first name part, name1-name2 or the "
       "channel's own name; all of them when none is given",
       kRepeatable},
  };
  static constexpr CommandSpec command{"vesk load", "FILE", 1, 1, "FILE", "", options};
  const std::string help = CommandHelp(command);
  const std::size_t column = help.find("a quantity");
  ASSERT_NE(column, std::string::npos);
  // The help text's offset within its own line.
  const std::size_t indent = column - (help.rfind('\n', column) + 1);
  std::istringstream lines(help);
  bool continued = false;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 100u) << line;
    // A line whose first non-space character sits at that offset is a wrapped continuation.
    if (line.find_first_not_of(' ') == indent) continued = true;
  }
  EXPECT_TRUE(continued) << help;
  // Nothing is lost in the wrapping.
  EXPECT_NE(help.find("given (repeatable)\n"), std::string::npos) << help;
}

}  // namespace
}  // namespace vesk
