// The command line on files that lost data, paths that are not regular files, names that would
// act on the terminal or break JSON, and messages that must stay one line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Utf8Text.h"
#include "common/Json.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& name) {
    path = fs::temp_directory_path() / ("vesk_cli_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

struct CliRun {
  int exitCode = -1;  // 124: killed by the time guard
  std::string out, err;
  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// Runs `vesk ARGS` under a time guard, with stdout and stderr apart.
CliRun Vesk(const std::string& args, const fs::path& dir) {
  const fs::path errFile = dir / "stderr.txt";
  const std::string command =
      "timeout 20 \"" + std::string(VESK_CLI_PATH) + "\" " + args + " 2>" + Quoted(errFile) + " </dev/null";
  CliRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 65536> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  return r;
}

// A COMTRADE record of 6 samples of one analog and one status channel; `station` and `channel`
// go into the .cfg as they stand.
void WriteRecord(const fs::path& cfg, const std::string& dat, const std::string& station = "ST",
                 const std::string& channel = "VA") {
  std::ofstream(cfg, std::ios::binary) << station << ",9,1999\n2,1A,1D\n1," << channel
                                       << ",A,BUS,V,0.5,0,0,-99,99,1,1,P\n1,TRIP,0\n50\n1\n1000,6\n"
                                          "01/02/2020,10:00:00\n01/02/2020,10:00:00\nASCII\n1\n";
  fs::path datPath = cfg;
  datPath.replace_extension(".dat");
  std::ofstream(datPath, std::ios::binary) << dat;
}

const std::string kFullDat = "1,0,2,0\n2,0,4,0\n3,0,-6,1\n4,0,8,1\n5,0,10,0\n6,0,12,0\n";

TEST(CliLostData, ShortDataFileLoadsOnlyWithForceAndThenExitsThree) {
  TempDir dir("lost");
  const fs::path cfg = dir.path / "rec.cfg", csv = dir.path / "out.csv";
  WriteRecord(cfg, "1,0,2,0\n2,0,4,0\n");

  // Without --force: nothing loaded, nothing written, the reader's question as the one reason.
  CliRun load = Vesk("load " + Quoted(cfg) + " --json", dir.path);
  EXPECT_EQ(load.exitCode, 2);
  EXPECT_EQ(load.out, "");
  ASSERT_EQ(load.errLines().size(), 1u) << load.err;
  EXPECT_EQ(load.err.rfind("vesk: load: '", 0), 0u) << load.err;
  EXPECT_NE(load.err.find("--force"), std::string::npos) << load.err;

  CliRun exported = Vesk("export " + Quoted(cfg) + " -o " + Quoted(csv), dir.path);
  EXPECT_EQ(exported.exitCode, 2);
  EXPECT_EQ(exported.out, "");
  EXPECT_EQ(exported.errLines().size(), 1u) << exported.err;
  EXPECT_FALSE(fs::exists(csv));

  // With --force: what is there is used, the loss is said on stderr, and the exit code says so.
  CliRun forcedExport = Vesk("export " + Quoted(cfg) + " --force -o " + Quoted(csv), dir.path);
  EXPECT_EQ(forcedExport.exitCode, 3) << forcedExport.err;
  EXPECT_TRUE(fs::exists(csv));
  ASSERT_FALSE(forcedExport.errLines().empty());
  for (const std::string& line : forcedExport.errLines())
    EXPECT_EQ(line.rfind("vesk: export: ", 0), 0u) << line;
  EXPECT_NE(forcedExport.err.find("(read on: --force)"), std::string::npos) << forcedExport.err;

  CliRun forcedLoad = Vesk("load " + Quoted(cfg) + " --force --json", dir.path);
  EXPECT_EQ(forcedLoad.exitCode, 3) << forcedLoad.err;
  std::string error;
  const test::Json j = test::Json::Parse(forcedLoad.out, &error);
  ASSERT_TRUE(error.empty()) << error << "\n" << forcedLoad.out;
  ASSERT_EQ(j["curves"].size(), 2u);
  EXPECT_EQ(j["curves"][0]["points"].num(), 2);
}

// An empty data file has nothing to read, --force or not: one line with the numbers, exit 2, and
// no file written.
TEST(CliLostData, EmptyDataFileIsRefusedInOneLine) {
  TempDir dir("empty");
  const fs::path cfg = dir.path / "rec.cfg", csv = dir.path / "out.csv";
  WriteRecord(cfg, "");
  for (const char* force : {"", " --force"}) {
    SCOPED_TRACE(force);
    for (const std::string& command : {"load " + Quoted(cfg) + force + " --json",
                                      "export " + Quoted(cfg) + force + " -o " + Quoted(csv)}) {
      CliRun r = Vesk(command, dir.path);
      EXPECT_EQ(r.exitCode, 2) << r.err;
      EXPECT_EQ(r.out, "");
      ASSERT_EQ(r.errLines().size(), 1u) << r.err;
      EXPECT_NE(r.err.find("holds 0 of the 6 samples"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(csv));
    }
  }
}

TEST(CliLostData, WholeRecordExitsZeroWithOrWithoutForce) {
  TempDir dir("whole");
  // The whole record: exit 0 and nothing on stderr, with or without --force.
  const fs::path cfg = dir.path / "rec.cfg";
  WriteRecord(cfg, kFullDat);
  for (const char* force : {"", " --force"}) {
    CliRun whole = Vesk("load " + Quoted(cfg) + force + " --json", dir.path);
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
  }
}

TEST(CliNonRegularFile, RefusedAtOnceSayingWhatThePathIs) {
  TempDir dir("nonregular");
  const fs::path fifo = dir.path / "pipe.cfg", folder = dir.path / "folder.cfg", zero = dir.path / "zero.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  std::error_code ec;
  fs::create_symlink("/dev/zero", zero, ec);
  if (ec) GTEST_SKIP() << "cannot make a symbolic link here: " << ec.message();

  struct Case {
    fs::path path;
    const char* what;
  };
  const Case cases[] = {
      {fifo, "is not a regular file"},
      {folder, "is a directory"},
      {zero, "is not a regular file"},
  };
  for (const Case& c : cases) {
    for (const std::string command : {"info", "load", "pqdif", "export", "calc"}) {
      SCOPED_TRACE(command + " " + c.path.string());
      std::string args = command + " " + Quoted(c.path);
      if (command == "export") args += " -o " + Quoted(dir.path / "out.csv");
      if (command == "calc") args += " --select VA --op FFT";
      CliRun r = Vesk(args, dir.path);
      EXPECT_EQ(r.exitCode, 2);  // 124 when it hung on the FIFO
      EXPECT_EQ(r.out, "");
      ASSERT_EQ(r.errLines().size(), 1u) << r.err;
      EXPECT_NE(r.err.find("'" + c.path.string() + "' " + c.what), std::string::npos) << r.err;
    }
  }

  // A record whose data file is a FIFO is refused by the reader's own open, without blocking.
  const fs::path cfg = dir.path / "rec.cfg";
  WriteRecord(cfg, "");
  fs::remove(dir.path / "rec.dat");
  ASSERT_EQ(::mkfifo((dir.path / "rec.dat").c_str(), 0600), 0);
  CliRun r = Vesk("load " + Quoted(cfg) + " --json", dir.path);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.out, "");
}

bool HasControlBytes(const std::string& text, bool allowLineBreaks) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (allowLineBreaks && (c == '\n' || c == '\r' || c == '\t')) continue;
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;  // a C1 control as UTF-8
  }
  return false;
}

TEST(CliOutputSafety, EscapeSequencesFromAFileNeverReachTheTerminal) {
  TempDir dir("escapes");
  const fs::path cfg = dir.path / "rec.cfg";
  // Retitles the terminal, clears it and turns the text red; the channel name holds a C1 CSI.
  const std::string station = "ST\x1B]0;pwned\x07\x1B[2J";
  const std::string channel =
      "V\x1B[31mA\xC2\x9B"
      "0m";
  WriteRecord(cfg, kFullDat, station, channel);

  CliRun info = Vesk("info " + Quoted(cfg), dir.path);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_FALSE(HasControlBytes(info.out, true)) << info.out;
  EXPECT_NE(info.out.find("V\\x1B[31mA\\u009B0m"), std::string::npos) << info.out;
  EXPECT_TRUE(IsValidUtf8(info.out));

  CliRun csv = Vesk("load " + Quoted(cfg) + " --csv", dir.path);
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_FALSE(HasControlBytes(csv.out, true)) << csv.out;

  // JSON lines: the names come back whole through a parser.
  CliRun lines = Vesk("load " + Quoted(cfg), dir.path);
  ASSERT_EQ(lines.exitCode, 0) << lines.err;
  EXPECT_FALSE(HasControlBytes(lines.out, true)) << lines.out;
  std::string error;
  const test::Json first = test::Json::Parse(lines.out.substr(0, lines.out.find('\n')), &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_NE(first["name2"].str().find(channel.substr(0, 6)), std::string::npos) << first["name2"].str();

  // A reason that quotes a name from the command line is escaped as well.
  CliRun bad = Vesk("load " + Quoted(cfg) + " --select \"$(printf 'X\\033[31m')\"", dir.path);
  EXPECT_EQ(bad.exitCode, 2);
  ASSERT_EQ(bad.errLines().size(), 1u) << bad.err;
  EXPECT_FALSE(HasControlBytes(bad.err, true)) << bad.err;
  EXPECT_NE(bad.err.find("X\\x1B[31m"), std::string::npos) << bad.err;
}

TEST(CliOutputSafety, FileNamesThatAreNotUtf8GiveValidJson) {
  TempDir dir("latin1");
  const fs::path cfg = dir.path /
                       "r\xFF"
                       "ec.cfg";
  WriteRecord(cfg, kFullDat);
  const std::string decoded = (dir.path /
                               "r\xC3\xBF"
                               "ec.cfg")
                                  .string();  // byte 0xFF as Latin-1

  CliRun info = Vesk("info " + Quoted(cfg) + " --json", dir.path);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_TRUE(IsValidUtf8(info.out));
  std::string error;
  const test::Json j = test::Json::Parse(info.out, &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(j["file"].str(), decoded);

  CliRun load = Vesk("load " + Quoted(cfg) + " --json", dir.path);
  ASSERT_EQ(load.exitCode, 0) << load.err;
  EXPECT_TRUE(IsValidUtf8(load.out));
  EXPECT_TRUE(test::Json::Parse(load.out, &error).isObject()) << error;

  // Through our PQDIF writer and `vesk pqdif`, whose JSON has the file name too.
  const fs::path pqd = dir.path /
                       "r\xFF"
                       "ec.pqd";
  ASSERT_EQ(Vesk("export " + Quoted(cfg) + " -o " + Quoted(pqd), dir.path).exitCode, 0);
  CliRun walk = Vesk("pqdif " + Quoted(pqd) + " --json", dir.path);
  EXPECT_TRUE(IsValidUtf8(walk.out));
  const test::Json w = test::Json::Parse(walk.out, &error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(w["file"].str(), (dir.path / "r\xC3\xBF"
                                         "ec.pqd")
                                 .string());

  // Text output shows the byte as an escape and stays valid UTF-8.
  CliRun text = Vesk("info " + Quoted(cfg), dir.path);
  EXPECT_TRUE(IsValidUtf8(text.out));
  EXPECT_NE(text.out.find("r\\xFFec.cfg"), std::string::npos) << text.out;
}

TEST(CliErrors, EveryReasonIsOneLineWithTheSystemsReason) {
  TempDir dir("oneline");
  const fs::path cfg = dir.path / "rec.cfg";
  // Two channels with the same names: the second is refused with a message of two lines.
  std::ofstream(cfg, std::ios::binary) << "ST,9,1999\n2,2A,0D\n1,VA,A,BUS,V,0.5,0,0,-99,99,1,1,P\n"
                                          "1,VA,A,BUS,V,0.5,0,0,-99,99,1,1,P\n50\n1\n1000,2\n"
                                          "01/02/2020,10:00:00\n01/02/2020,10:00:00\nASCII\n1\n";
  std::ofstream(dir.path / "rec.dat", std::ios::binary) << "1,0,2,3\n2,0,4,5\n";
  CliRun dup = Vesk("load " + Quoted(cfg) + " --json", dir.path);
  // The refused quantity is data not loaded: the one it kept is printed, and the exit code says so.
  EXPECT_EQ(dup.exitCode, 3);
  ASSERT_FALSE(dup.errLines().empty());
  for (const std::string& line : dup.errLines()) EXPECT_EQ(line.rfind("vesk: load: ", 0), 0u) << dup.err;

  const fs::path whole = dir.path / "whole.cfg";
  WriteRecord(whole, kFullDat);

  struct Case {
    std::string args;
    std::string reason;  // part of the one line
  };
  const Case cases[] = {
      {"info " + Quoted(dir.path / "missing.cfg"), "No such file or directory"},
      {"pqdif " + Quoted(dir.path / "missing.pqd"), "No such file or directory"},
      {"run " + Quoted(dir.path / "missing.tm"), "No such file or directory"},
      {"export " + Quoted(whole) + " -o " + Quoted(dir.path / "no-folder" / "out.csv"),
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    CliRun r = Vesk(c.args, dir.path);
    EXPECT_EQ(r.exitCode, 2) << c.args;
    ASSERT_EQ(r.errLines().size(), 1u) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << "\n" << r.err;
  }
}

}  // namespace
}  // namespace vesk
