#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "common/RunCli.h"

using vesk::test::RunCli;

TEST(Cli, HelpListsCommandsAndSucceeds) {
  auto r = RunCli("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("vesk load"), std::string::npos);
}

TEST(Cli, BadInputGivesOneLineReasonAndNonZeroExit) {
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
  const std::regex heading("^### `vesk ([a-z]+) (.*)`$");
  const std::regex option("(^|[ \\[(|])(--[a-z0-9-]+|-o)\\b");
  std::set<std::string> commands;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, heading)) continue;
    const std::string command = m[1];
    commands.insert(command);
    auto help = RunCli(command + " --help");
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_EQ(help.out.rfind("usage: vesk " + command + " ", 0), 0u) << help.out;
    const std::string synopsis = m[2];
    for (std::sregex_iterator it(synopsis.begin(), synopsis.end(), option), end; it != end; ++it) {
      const std::string name = (*it)[2];
      const bool described = help.out.find("  " + name + " ") != std::string::npos ||
                             help.out.find("  " + name + ", ") != std::string::npos ||
                             help.out.find(", " + name + " ") != std::string::npos;
      EXPECT_TRUE(described) << command << " --help lacks " << name << "\n" << help.out;
    }
  }
  for (const char* c : {"pqdif", "info", "load", "export", "plot", "run", "calc", "expr"})
    EXPECT_EQ(commands.count(c), 1u) << "README has no heading for vesk " << c;
}

TEST(Cli, HelpWinsOverTheRestOfTheLine) {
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
