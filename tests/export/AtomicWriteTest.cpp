// Exports never leave a truncated file or destroy the file they replace: a write that fails
// midway (here: the file size limit) leaves the old target and no temporary file behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <functional>

#include "ExportTestUtil.h"
#include "vesk32/export/AtomicFile.h"
#include "vesk32/export/ComtradeExport.h"
#include "vesk32/export/PqdifExport.h"
#include "vesk32/export/TextExport.h"

namespace vesk {
namespace {

using test::MakeWave;
using test::Pointers;

// Runs `work` in a child process whose files may not grow beyond `limit` bytes; gives the
// child's exit code (0: the work reported success).
template <typename F>
int WithFileSizeLimit(rlim_t limit, F&& work) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    ::_exit(work() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::unique_ptr<PlotableStackObject>> BigCurves() {
  std::vector<double> t, y;
  for (int k = 0; k < 200000; ++k) {
    t.push_back(k * 1e-5);
    y.push_back(std::sin(k * 0.01) * 1000.123);
  }
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  v.push_back(MakeWave("big", "", kQtyVoltage, t, y));
  return v;
}

TEST(AtomicWrite, AFailedExportLeavesTheOldFilesAndNoTemporaryFile) {
  auto v = BigCurves();
  auto curves = Pointers(v);
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::function<bool(const std::string&)> run;
  } cases[] = {
      {"text",
       {"out.txt"},
       [&](const std::string& d) { return WriteCurveText(d + "/out.txt", curves, '\t', {}).ok; }},
      {"csv",
       {"out.csv"},
       [&](const std::string& d) { return WriteCurveText(d + "/out.csv", curves, ',', {}).ok; }},
      {"comtrade",
       {"out.cfg", "out.dat", "out.hdr"},
       [&](const std::string& d) { return WriteComtrade(d + "/out.cfg", curves, {}).ok; }},
      {"pqdif", {"out.pqd"}, [&](const std::string& d) { return WritePqdif(d + "/out.pqd", curves, {}).ok; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    for (const auto& f : c.files) test::WriteFile(dir / f, "old " + f);
    // 64 kB: every small file fits, the data does not.
    EXPECT_EQ(WithFileSizeLimit(1 << 16, [&] { return c.run(dir.path.string()); }), 1);
    EXPECT_EQ(dir.Names(), c.files);
    for (const auto& f : c.files) EXPECT_EQ(test::ReadFile(dir / f), "old " + f);
    // Without the limit the same export replaces them.
    ASSERT_TRUE(c.run(dir.path.string()));
    EXPECT_EQ(dir.Names(), c.files);
    for (const auto& f : c.files) EXPECT_NE(test::ReadFile(dir / f), "old " + f);
  }
}

TEST(AtomicWrite, AComtradeSetIsReplacedWholeOrNotAtAll) {
  auto v = BigCurves();
  auto curves = Pointers(v);
  const std::vector<std::string> trio = {"out.cfg", "out.dat", "out.hdr"};
  // The renames go .dat, .hdr, .cfg: each one failing in turn must leave the old set.
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
    test::ScratchDir dir;
    for (const auto& f : trio) test::WriteFile(dir / f, "old " + f);
    atomic_file_testing::FailRenameNumber(failing, EIO);
    ExportResult r = WriteComtrade(dir / "out.cfg", curves, {});
    atomic_file_testing::FailRenameNumber(0, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(dir.Names(), trio);
    for (const auto& f : trio) EXPECT_EQ(test::ReadFile(dir / f), "old " + f);
  }
  // A record that did not exist before is not left half made either.
  test::ScratchDir dir;
  atomic_file_testing::FailRenameNumber(3, EIO);
  EXPECT_FALSE(WriteComtrade(dir / "out.cfg", curves, {}).ok);
  atomic_file_testing::FailRenameNumber(0, 0);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(AtomicWrite, ReplacingKeepsTheMode) {
  test::ScratchDir dir;
  const std::string target = dir / "a.txt";
  test::WriteFile(target, "old");
  ::chmod(target.c_str(), 0640);
  {
    AtomicFile f(target);
    ASSERT_TRUE(f.Open());
    EXPECT_TRUE(f.Write("new"));
    EXPECT_EQ(test::ReadFile(target), "old");  // not before the commit
    ASSERT_TRUE(f.Commit()) << f.Error();
  }
  EXPECT_EQ(test::ReadFile(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicWrite, ReadOnlyFilesAreNotReplaced) {
  test::ScratchDir dir;
  const std::string target = dir / "a.txt";
  test::WriteFile(target, "new");
  ::chmod(target.c_str(), 0440);
  if (::access(target.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore file modes";
  AtomicFile ro(target);
  EXPECT_FALSE(ro.Open());
  EXPECT_TRUE(ro.OpenFailed());
  EXPECT_EQ(test::ReadFile(target), "new");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.txt"});
}

TEST(AtomicWrite, AnAbandonedFileIsRemoved) {
  test::ScratchDir dir;
  {
    AtomicFile f(dir / "gone.csv");
    ASSERT_TRUE(f.Open());
    f.Write("partial");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.csv"));
  }
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
}  // namespace vesk
