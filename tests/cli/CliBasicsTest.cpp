/*
 * Runs the vesk command line through RunCli and checks its help and error rules. It checks that
 * --help exits 0, that a missing or unknown command fails with a reason, and that every option a
 * README heading names appears in that command's --help. It also checks that --help wins over the
 * rest of the line and that option mistakes give exit 2 with one exact line. Only the README test
 * reads a file, found through VESK_SOURCE_DIR.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/RunCli.h"

using vesk::test::RunCli;

TEST(Cli, HelpListsCommandsAndSucceeds) {
  auto r = RunCli("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("vesk load"), std::string::npos);
}

TEST(Cli, BadInputGivesOneLineReasonAndNonZeroExit) {
  // An empty line and an unknown word must both fail with some text; the exact wording is pinned
  // only for the unknown command below.
  for (const char* args : {"", "no-such-command"}) {
    auto r = RunCli(args, true);
    EXPECT_NE(r.exitCode, 0) << args;
    EXPECT_FALSE(r.out.empty()) << args;
  }
  auto r = RunCli("no-such-command", true);
  EXPECT_EQ(r.out, "vesk: unknown command 'no-such-command' (try 'vesk --help')\n");
}

// Every option a command's heading in the README names is one its --help describes, so the two
// cannot drift apart; and --help succeeds on stdout whatever else is on the line.
TEST(Cli, CommandHelpDescribesEveryOptionTheReadmeNames) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(in) << "README.md not found beside the sources";
  // Headings read "### `vesk COMMAND SYNOPSIS`"; options in a synopsis are "--name" or "-o" after a
  // blank, '[', '(' or '|'. (Plain scanning: GCC 12's <regex> trips its own warnings at -O1.)
  const std::string prefix = "### `vesk ";
  // A '-' starts a name only at the start or after one of those four characters, and the name runs
  // over lowercase letters, digits and '-'. For "FILE [-o OUT] [--points FROM:TO]" it yields "-o"
  // and "--points".
  auto optionsIn = [](const std::string& synopsis) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < synopsis.size(); ++i) {
      if (synopsis[i] != '-' ||
          (i > 0 && std::string_view(" [(|").find(synopsis[i - 1]) == std::string_view::npos))
        continue;
      std::size_t end = i + 1;
      while (end < synopsis.size() &&
             (std::islower(static_cast<unsigned char>(synopsis[end])) ||
              std::isdigit(static_cast<unsigned char>(synopsis[end])) || synopsis[end] == '-'))
        ++end;
      const std::string name = synopsis.substr(i, end - i);
      // A bare "--" and short names other than "-o", such as "-3", are dropped.
      if (name.rfind("--", 0) == 0 ? name.size() > 2 : name == "-o") names.push_back(name);
      i = end;
    }
    return names;
  };
  std::set<std::string> commands;
  for (std::string line; std::getline(in, line);) {
    // The heading needs at least one command character and the closing backtick after the prefix.
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 2 || line.back() != '`') continue;
    const std::string rest = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    const std::size_t blank = rest.find(' ');
    // A heading with no synopsis is skipped and its command is not recorded, so the check at the
    // end reports it.
    if (blank == std::string::npos) continue;
    const std::string command = rest.substr(0, blank);
    commands.insert(command);
    auto help = RunCli(command + " --help");
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_EQ(help.out.rfind("usage: vesk " + command + " ", 0), 0u) << help.out;
    for (const std::string& name : optionsIn(rest.substr(blank + 1))) {
      // An option counts as described when it stands as a column entry, after two spaces or ", "
      // and before a blank or a comma, as in "  -o, --output OUT ".
      const bool described = help.out.find("  " + name + " ") != std::string::npos ||
                             help.out.find("  " + name + ", ") != std::string::npos ||
                             help.out.find(", " + name + " ") != std::string::npos;
      EXPECT_TRUE(described) << command << " --help lacks " << name << "\n" << help.out;
    }
  }
  // Without this, README headings the loop failed to match would pass with no checks made.
  for (const char* c : {"pqdif", "info", "load", "export", "plot", "run", "calc", "expr"})
    EXPECT_EQ(commands.count(c), 1u) << "README has no heading for vesk " << c;
}

TEST(Cli, HelpWinsOverTheRestOfTheLine) {
  // The trailing -o has no value, which alone is an option error; --help must still win.
  auto r = RunCli("export --help -o", true);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.rfind("usage: vesk export FILE", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  -o, --output OUT "), std::string::npos) << r.out;
}

TEST(Cli, OptionErrorsAreTheSameForEveryCommand) {
  struct Case {
    std::string args;
    std::string line;  // the whole of stderr
  };
  const Case cases[] = {
      {"load --foo", "vesk: load: unknown option '--foo' (try 'vesk load --help')"},
      {"calc f.cfg --op FFT --bogus=1", "vesk: calc: unknown option '--bogus' (try 'vesk calc --help')"},
      {"load f.cfg --points", "vesk: load: option '--points' needs a value (FROM:TO)"},
      {"export f.cfg -o", "vesk: export: option '-o' needs a value (OUT)"},
      {"info", "vesk: info: no FILE given (try 'vesk info --help')"},
      {"pqdif a.pqd b.pqd", "vesk: pqdif: more than one FILE given ('b.pqd') (try 'vesk pqdif --help')"},
      {"export f.cfg", "vesk: export: missing option '-o OUT' (try 'vesk export --help')"},
      {"calc f.cfg --select A", "vesk: calc: missing option '--op NAME' (try 'vesk calc --help')"},
      {"expr --x 0:1:0.1 stray", "vesk: expr: unexpected argument 'stray' (try 'vesk expr --help')"},
      {"run a.tm --out d --out e", "vesk: run: option '--out' can be given only once"},
      {"load f.cfg --json=yes", "vesk: load: option '--json' takes no value"},
  };
  for (const Case& c : cases) {
    auto r = RunCli(c.args, true);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_EQ(r.out, c.line + "\n") << c.args;
  }
}
