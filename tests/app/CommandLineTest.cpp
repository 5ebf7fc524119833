/*
 * Table-driven checks of how a raw command line is classified, how arguments are joined and
 * relative paths resolved, and which shell open requests are accepted. Each case passes one input
 * string to the function under test and compares every field of the result with the expected
 * values, while SCOPED_TRACE names the failing input.
 */
#include "vesk32/app/CommandLine.h"

#include <gtest/gtest.h>

#include "vesk32/app/ShellOpenRequest.h"

namespace vesk {
namespace {

TEST(CommandLine, ClassifiesTheRawText) {
  using K = CommandLineKind;
  // One expected classification: the kind, whether the About box shows, and the path taken from
  // the text (empty when none).
  struct Case {
    const char* raw;
    K kind;
    bool about;
    const char* path;
  };
  // Switches start with '/' or '-', ignore letter case and match by prefix ("/RegServerNow" is
  // Register). An absolute path such as "/nfs/n.pl4" stays a data file. Only a ".tm" ending, in
  // any case, makes a macro ("a.tmx" and a bare "tm" do not). Surrounding quotes are removed. Only
  // an empty or blank line and an unknown switch show About.
  const Case cases[] = {
      {"", K::Empty, true, ""},
      {"   ", K::Empty, true, ""},
      {"/n", K::NoAbout, false, ""},
      {"-N", K::NoAbout, false, ""},
      {"/nologo please", K::NoAbout, false, ""},
      {"/r", K::PasteClipboard, false, ""},
      {"-R", K::PasteClipboard, false, ""},
      {"/x", K::OtherSwitch, true, ""},
      {"-", K::OtherSwitch, true, ""},
      {"/regserver", K::Register, false, ""},
      {"-REGISTER", K::Register, false, ""},
      {"/RegServerNow", K::Register, false, ""},
      {"/unregserver", K::Unregister, false, ""},
      {"--register", K::Register, false, ""},
      {"--n", K::NoAbout, false, ""},
      {"/data/run/case1.TM", K::Macro, false, "/data/run/case1.TM"},
      {"case.tm", K::Macro, false, "case.tm"},
      {"/data/a.pl4", K::DataFile, false, "/data/a.pl4"},  // an absolute path is no switch
      {"/nfs/n.pl4", K::DataFile, false, "/nfs/n.pl4"},
      {"/regserver/x.pl4", K::DataFile, false, "/regserver/x.pl4"},
      {"\"/data/with blank/a.cfg\"", K::DataFile, false, "/data/with blank/a.cfg"},
      {"a.tmx", K::DataFile, false, "a.tmx"},
      {"tm", K::DataFile, false, "tm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    CommandLineAction a = ClassifyCommandLine(c.raw);
    EXPECT_EQ(a.showAbout, c.about);
    EXPECT_EQ(a.path, c.path);
    // Only Register and Unregister end the program.
    EXPECT_EQ(a.endsProgram, c.kind == K::Register || c.kind == K::Unregister);
    EXPECT_EQ(a.kind, c.kind);
  }
}

TEST(CommandLine, JoinsArgumentsAndResolvesRelativePaths) {
  // Arguments are joined with one blank, so a path split by the shell at its space comes back
  // whole.
  EXPECT_EQ(RawCommandLine({"/home/u/my", "file.pl4"}), "/home/u/my file.pl4");
  EXPECT_EQ(AbsolutePath("runs/a.pl4", "/home/u"), "/home/u/runs/a.pl4");
  // ".." climbs out of the base folder: "/home/u/x" plus "../a.pl4" gives "/home/u/a.pl4".
  EXPECT_EQ(AbsolutePath("../a.pl4", "/home/u/x"), "/home/u/a.pl4");
  EXPECT_EQ(AbsolutePath("/abs/a.pl4", "/home/u"), "/abs/a.pl4");
}

TEST(ShellOpenRequest, AcceptsOnlyTheOpenCommand) {
  struct Case {
    const char* command;
    bool accepted;
    const char* path;
  };
  // Only the exact lower-case form [open("...")] with nothing before it is accepted. A quote
  // inside the path is kept, and an empty path is still accepted.
  const Case cases[] = {
      {"[open(\"/data/a.pl4\")]", true, "/data/a.pl4"},
      {"[open(\"/data/with blank/b.tm\")]", true, "/data/with blank/b.tm"},
      {"[open(\"/data/quote\"d.pqd\")]", true, "/data/quote\"d.pqd"},
      {"[open(\"\")]", true, ""},
      {"[open(\"/data/a.pl4", false, ""},
      {"[open(/data/a.pl4)]", false, ""},
      {"[OPEN(\"/data/a.pl4\")]", false, ""},
      {"[print(\"/data/a.pl4\")]", false, ""},
      {" [open(\"/data/a.pl4\")]", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto path = ParseShellOpenRequest(c.command);
    // ASSERT rather than EXPECT, so a rejected case never reads the empty optional.
    ASSERT_EQ(path.has_value(), c.accepted);
    if (path) {
      EXPECT_EQ(*path, c.path);
    }
  }
  // A request built by MakeShellOpenRequest parses back to the same path, blank included.
  EXPECT_EQ(ParseShellOpenRequest(MakeShellOpenRequest("/x/y z.sho")), "/x/y z.sho");
}

}  // namespace
}  // namespace vesk
