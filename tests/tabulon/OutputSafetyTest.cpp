// The converter's outputs (the PQDIF file and the saved configuration) never write through a
// link planted beside them, and a write the system refuses is reported in one line with the
// system's reason, leaving the old file and nothing else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "tabulon/Conversion.h"
#include "tabulon/ConverterConfig.h"
#include "tabulon/ConverterMessages.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A per-process, per-tag scratch directory, emptied when created and removed when destroyed.
// operator/ joins a file name onto it, and Names lists the entries in sorted order so whole
// listings can be compared exactly.
struct Scratch {
  fs::path path;
  explicit Scratch(const std::string& tag) {
    path = fs::temp_directory_path() / ("tabulon_out_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
  std::string operator/(const std::string& n) const { return (path / n).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(path)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
};

// Reads the whole file in binary mode. A missing file yields an empty string.
std::string Read(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Two series: a time column with units 2 and no characteristic, and a value column named "Va".
ConverterConfig WaveConfig() {
  ConverterConfig c;
  SeriesEntry t;
  t.name = "Time";
  t.valueType = pqdif::ID_SERIES_VALUE_TYPE_TIME;
  t.characteristics = pqdif::ID_QC_NONE;
  t.units = 2;
  SeriesEntry v;
  v.name = "Va";
  v.valueType = pqdif::ID_SERIES_VALUE_TYPE_VAL;
  c.series = {t, v};
  return c;
}

// Rows of noise that do not compress to nothing.
std::string BigInput() {
  // A linear congruential sequence. Unsigned arithmetic wraps modulo 2^32, so the values are fixed
  // from run to run. Each of the 40000 rows holds a small exponent-form time and a value below
  // 100000.
  std::string s;
  unsigned x = 12345;
  for (int i = 0; i < 40000; ++i) {
    x = x * 1103515245u + 12345u;
    s += std::to_string(i) + "e-4 " + std::to_string(x % 100000) + "\n";
  }
  return s;
}

TEST(ConverterOutput, LinksAtTheOldTemporaryNameAreNotFollowed) {
  struct Case {
    const char* what;
    std::string output;
    std::function<bool(const std::string& out, const std::string& in)> write;
  } const cases[] = {
      {"conversion", "out.pqd",
       [](const std::string& out, const std::string& in) {
         ConverterConfig c = WaveConfig();
         ConverterMessageLog log;
         return Convert(c, {in}, out, log).written;
       }},
      {"configuration", "tabulon.cfg",
       [](const std::string& out, const std::string&) {
         std::string error;
         return SaveConverterConfig(out, WaveConfig(), error);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir(std::string("links_") + c.output), elsewhere(std::string("victim_") + c.output);
    const std::string victim = elsewhere / "victim", in = dir / "in.txt";
    Put(victim, "precious");
    Put(in, "0 1\n0.001 2\n");
    const std::string out = dir / c.output;
    Put(out, "old");
    // A symbolic link to a file in another directory is placed at the output name plus ".tmp-" and
    // the process id. The writer must replace the output without writing through it: the victim
    // keeps "precious", the output becomes a regular file with new contents, and the link is left
    // as it was.
    const std::string planted = out + ".tmp-" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);

    ASSERT_TRUE(c.write(out, in));
    EXPECT_TRUE(Read(victim) == "precious") << "the link's destination was written";
    struct stat st {};
    ASSERT_EQ(::lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(Read(out), "old");
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Exactly three entries remain, so no other temporary file was left beside the output.
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"in.txt", c.output, fs::path(planted).filename().string()}));
  }
}

TEST(ConverterOutput, AFullDiskIsOneLineWithTheReasonAndTheOldFileStays) {
  Scratch dir("full");
  const std::string in = dir / "in.txt", out = dir / "out.pqd";
  Put(in, BigInput());
  Put(out, "old");
  ConverterConfig c = WaveConfig();
  ConverterMessageLog log;
  // Writes through the atomic file fail with ENOSPC once the given count is passed. The call with
  // zeros comes right after the conversion, before any assertion, so the failure does not reach
  // later writes.
  atomic_file_testing::FailWritesAfter(2000, ENOSPC);
  ConversionResult r = Convert(c, {in}, out, log);
  atomic_file_testing::FailWritesAfter(0, 0);
  EXPECT_FALSE(r.written);
  ASSERT_FALSE(log.Messages().empty());
  const std::string& text = log.Messages().back().text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  // A rfind at position 0 returning 0 means the message starts with this prefix.
  EXPECT_EQ(text.rfind("Could not write the file \"" + out + "\": ", 0), 0u) << text;
  EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
  EXPECT_TRUE(Read(out) == "old") << "the old output was replaced";
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "out.pqd"}));

  // The same for a saved configuration.
  Put(dir / "tabulon.cfg", "old");
  std::string error;
  atomic_file_testing::FailWritesAfter(10, ENOSPC);
  EXPECT_FALSE(SaveConverterConfig(dir / "tabulon.cfg", WaveConfig(), error));
  atomic_file_testing::FailWritesAfter(0, 0);
  // For the configuration, the disk-full reason is given in the file's own words rather than as
  // strerror text.
  EXPECT_NE(error.find("The disk is full."), std::string::npos) << error;
  EXPECT_EQ(Read(dir / "tabulon.cfg"), "old");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "out.pqd", "tabulon.cfg"}));
}

// The system's own refusal (a file size limit, EFBIG), in a child process so that the limit
// does not reach the test program.
TEST(ConverterOutput, AFileSizeLimitIsReportedWithTheSystemsReason) {
  Scratch dir("efbig");
  const std::string in = dir / "in.txt", out = dir / "out.pqd";
  Put(in, BigInput());
  Put(out, "old");
  int pipeFd[2];
  ASSERT_EQ(::pipe(pipeFd), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipeFd[0]);
    // With SIGXFSZ ignored, passing the size limit makes the write fail with EFBIG instead of
    // killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    // A 4096-byte limit on files the child writes.
    rlimit lim{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    ConverterConfig c = WaveConfig();
    ConverterMessageLog log;
    bool written = Convert(c, {in}, out, log).written;
    // The report is '1' or '0' for whether the output was written, followed by the last logged
    // message.
    std::string report = (written ? "1" : "0") + (log.Messages().empty() ? "" : log.Messages().back().text);
    (void)!::write(pipeFd[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFd[1]);
  std::string report;
  char buf[512];
  // Reads until end of file. The parent closed its own write end, so the read returns 0 once the
  // child exits.
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) report.append(buf, size_t(n));
  ::close(pipeFd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], '0') << report;
  const std::string text = report.substr(1);
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_NE(text.find(std::strerror(EFBIG)), std::string::npos) << text;
  EXPECT_TRUE(Read(out) == "old") << "the old output was replaced";
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"in.txt", "out.pqd"}));
}

TEST(ConverterOutput, EchoedMessagesAreOneLine) {
  struct Case {
    const char* text;
    const char* line;
  } const cases[] = {
      {"Could not open the file \"a b\"\nThe file could not be located.",
       "TABULON: Could not open the file \"a b\": The file could not be located."},
      {"Please define at least one series (use the Series tab).\nPlease enter an Author on the Notes tab.\n",
       "TABULON: Please define at least one series (use the Series tab). Please enter an Author on the Notes "
       "tab."},
      {"Missing values around line 2 (ignoring comments) of 'x'\r\n",
       "TABULON: Missing values around line 2 "
       "(ignoring comments) of 'x'"},
  };
  // As the cases show, each line starts with "TABULON: ". A trailing LF or CRLF is dropped, the
  // break after the file-open line becomes ": ", and a break after a sentence's full stop becomes
  // a space.
  for (const Case& c : cases) EXPECT_EQ(ConverterMessageLog::OneLine(kConverterCaption, c.text), c.line);
}

}  // namespace
}  // namespace vesk
