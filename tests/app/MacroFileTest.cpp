/*
 * Tests the macro runner: ParseMacroLine turns one text line into a MacroCommand of kind Open,
 * Load, LoadFiles, QuickGraph or None, and RunMacroText and RunMacroFile pass the lines to a
 * MacroHost in order. FakeHost stands in for the host and writes its state-changing calls into a
 * log, so most tests compare the whole ordered log. It lets an open succeed only for listed paths
 * and counts loads as curves. TempDir makes a real folder for the wildcard and file-reading cases
 * and removes it afterwards.
 */
#include "vesk32/app/MacroFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Records what a macro asks for; files named in `openable` open, others fail.
class FakeHost : public MacroHost {
 public:
  // Paths OpenPath accepts; any other path fails and leaves `current` as it was, which is how a
  // failed open keeps the previous file.
  std::vector<std::string> openable;
  std::vector<std::string> log;
  // The last path opened successfully; empty means no file is open, and HasFile reports exactly
  // that.
  std::string current;
  // Incremented by each LoadNamed so CurveCount tells the runner whether a quick graph has
  // anything to draw; a test may also preset it.
  std::size_t curves = 0;

  bool OpenPath(const std::string& path) override {
    bool ok = std::find(openable.begin(), openable.end(), path) != openable.end();
    log.push_back((ok ? "open " : "open-failed ") + path);
    if (ok) current = path;
    return ok;
  }
  bool HasFile() const override { return !current.empty(); }
  // Logs the names string as received together with the open file, so the log shows which file
  // each load went to.
  void LoadNamed(const std::string& names) override {
    log.push_back("load " + current + " [" + names + "]");
    curves += 1;
  }
  std::size_t CurveCount() const override { return curves; }
  void QuickGraphAll(int layout) override { log.push_back("graph " + std::to_string(layout)); }
  // The expected logs show this right after a successful `open`, but only once, after the last
  // load, for a `loadfiles` line.
  void AfterMacroOpen() override { log.push_back("title " + current); }
  void MacroFinished(const std::string& macroPath) override { log.push_back("done " + macroPath); }
};

class TempDir {
 public:
  TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable buffer, which t.data()
    // gives since C++17.
    std::string t = (fs::temp_directory_path() / "vesk-macro-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path, ec);
  }
  // The temporary stream writes one byte and closes at the end of the statement, so the file
  // exists with content.
  void Touch(const std::string& name) const { std::ofstream(fs::path(path) / name) << "x"; }
  std::string path;
};

// Keywords match in any case, trailing spaces and \r are dropped, a path may hold blanks or be
// quoted, a comma may follow the keyword, and a bare or partial keyword ("opener") gives None with
// empty fields.
TEST(MacroFile, ParsesEachCommand) {
  using K = MacroCommand::Kind;
  struct Case {
    const char* line;
    K kind;
    const char* path;
    const char* names;
    int layout;
  };
  const Case cases[] = {
      {"open c:/runs/case1.sho", K::Open, "c:/runs/case1.sho", "", 0},
      {"OPEN  /runs/with blank/case1.sho \r", K::Open, "/runs/with blank/case1.sho", "", 0},
      {"open \"/runs/q.sho\"", K::Open, "/runs/q.sho", "", 0},
      {"open", K::None, "", "", 0},
      {"load V1 V2 I3", K::Load, "", "V1 V2 I3", 0},
      {"Load,V1,V2\r", K::Load, "", "V1,V2", 0},
      {"loadfiles /runs/*.sho V1 I3", K::LoadFiles, "/runs/*.sho", "V1 I3", 0},
      {"loadfiles \"/my runs/*.sho\" V1", K::LoadFiles, "/my runs/*.sho", "V1", 0},
      {"loadfiles", K::None, "", "", 0},
      {"quickgraph(all,0)", K::QuickGraph, "", "", 0},
      {"QuickGraph ( ALL , 4 )", K::QuickGraph, "", "", 4},
      {"quickgraph(some,0)", K::None, "", "", 0},
      {"quickgraph(all,x)", K::None, "", "", 0},
      {"quickgraph(all)", K::None, "", "", 0},
      {"; a comment", K::None, "", "", 0},
      {"", K::None, "", "", 0},
      {"opener /x", K::None, "", "", 0},
  };
  for (const Case& c : cases) {
    // Labels any failing expectation with the macro line being parsed.
    SCOPED_TRACE(c.line);
    MacroCommand m = ParseMacroLine(c.line);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.path, c.path);
    EXPECT_EQ(m.names, c.names);
    EXPECT_EQ(m.layout, c.layout);
  }
}

// Lines end in either \r\n or \n; after missing.sho fails, `load I4` still goes to case1.sho, and
// quickgraph runs because two curves were loaded.
TEST(MacroFile, RunsLinesInOrderAndKeepsThePreviousFileWhenAnOpenFails) {
  FakeHost host;
  host.openable = {"/runs/case1.sho"};
  RunMacroText("open /runs/case1.sho\r\nload V1 V2 I3\r\nopen /runs/missing.sho\nload I4\nquickgraph(all,0)",
               host, "/m.tm");
  EXPECT_EQ(host.log, (std::vector<std::string>{
                          "open /runs/case1.sho", "title /runs/case1.sho", "load /runs/case1.sho [V1 V2 I3]",
                          "open-failed /runs/missing.sho", "load /runs/case1.sho [I4]", "graph 0", "done /m.tm"}));
}

// With no file open the load is skipped, and with CurveCount at zero the quickgraph is too, so
// only MacroFinished is logged.
TEST(MacroFile, LoadWithoutFileAndGraphWithoutCurvesDoNothing) {
  FakeHost host;
  RunMacroText("load V1\nquickgraph(all,4)\n", host, "m.tm");
  EXPECT_EQ(host.log, (std::vector<std::string>{"done m.tm"}));
}

TEST(MacroFile, AVeryLongPathWorks) {
  FakeHost host;
  // Over 600 characters; the whole path must reach OpenPath unchanged.
  std::string path = "/runs/" + std::string(600, 'a') + "/case.sho";
  host.openable = {path};
  RunMacroText("open " + path + "\n", host, "m.tm");
  ASSERT_GE(host.log.size(), 1u);
  EXPECT_EQ(host.log[0], "open " + path);
}

// Only entries that are regular files and end in lower-case .sho match, so d.SHO, c.txt and the
// sub.sho folder stay out; a opens before b though b was made first.
TEST(MacroFile, LoadFilesOpensEveryMatchInNameOrder) {
  TempDir dir;
  for (const char* f : {"b.sho", "a.sho", "c.txt", "d.SHO"}) dir.Touch(f);
  fs::create_directory(fs::path(dir.path) / "sub.sho");  // a folder never matches
  FakeHost host;
  host.openable = {dir.path + "/a.sho", dir.path + "/b.sho"};
  RunMacroText("loadfiles " + dir.path + "/*.sho V1\n", host, "m.tm");
  EXPECT_EQ(host.log, (std::vector<std::string>{"open " + dir.path + "/a.sho", "load " + dir.path + "/a.sho [V1]",
                                                "open " + dir.path + "/b.sho", "load " + dir.path + "/b.sho [V1]",
                                                "title " + dir.path + "/b.sho", "done m.tm"}));
}

// ? matches one character, so r10.pl4 misses r?.pl4; a pattern without wildcards returns the file
// itself; no match or a missing folder gives an empty list.
TEST(MacroFile, ExpandsPatterns) {
  TempDir dir;
  for (const char* f : {"r1.pl4", "r2.pl4", "r10.pl4", ".hidden.pl4"}) dir.Touch(f);
  EXPECT_EQ(ExpandFilePattern(dir.path + "/r?.pl4"),
            (std::vector<std::string>{dir.path + "/r1.pl4", dir.path + "/r2.pl4"}));
  // r1, r2 and r10; .hidden.pl4 is skipped by *.
  EXPECT_EQ(ExpandFilePattern(dir.path + "/*.pl4").size(), 3u);  // no hidden file
  EXPECT_EQ(ExpandFilePattern(dir.path + "/r10.pl4"), (std::vector<std::string>{dir.path + "/r10.pl4"}));
  EXPECT_TRUE(ExpandFilePattern(dir.path + "/none*.pl4").empty());
  EXPECT_TRUE(ExpandFilePattern(dir.path + "/missing/*.pl4").empty());
}

// An unreadable macro returns false yet still reports MacroFinished; a readable one, even with an
// upper-case .TM extension, returns true.
TEST(MacroFile, AnUnreadableMacroStillFinishes) {
  FakeHost host;
  EXPECT_FALSE(RunMacroFile("/nonexistent/folder/x.tm", host));
  EXPECT_EQ(host.log, (std::vector<std::string>{"done /nonexistent/folder/x.tm"}));

  TempDir dir;
  std::string macro = dir.path + "/m.TM";
  std::ofstream(macro) << "open /r.sho\nquickgraph(all,1)\n";
  host.log.clear();
  host.openable = {"/r.sho"};
  // Preset so quickgraph has curves to draw although no load line ran.
  host.curves = 2;
  EXPECT_TRUE(RunMacroFile(macro, host));
  EXPECT_EQ(host.log, (std::vector<std::string>{"open /r.sho", "title /r.sho", "graph 1", "done " + macro}));
}

}  // namespace
}  // namespace vesk
