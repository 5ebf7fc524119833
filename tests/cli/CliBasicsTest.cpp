#include <gtest/gtest.h>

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
