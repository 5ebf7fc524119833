// The one way the project replaces a file: nothing is written through a planted link, a failed
// or killed write leaves the old file and no stray file, modes are kept, and a set of files is
// replaced as a whole or not at all.
#include "base/AtomicFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A scratch folder per test: mkdtemp replaces the trailing XXXXXX in place, so the pattern is
// copied into a writable, NUL-terminated buffer; when mkdtemp fails the path stays empty.
struct Dir {
  fs::path path;
  Dir() {
    std::string pattern = (fs::temp_directory_path() / "vesk-atomic-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path = ::mkdtemp(buf.data()) ? fs::path(buf.data()) : fs::path();
  }
  // The error_code overload keeps the destructor from throwing, even for an empty path or a
  // read-only file left inside.
  ~Dir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Returns a string rather than a path so the result goes straight to c_str for the POSIX calls
  // and to the helpers below.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  // Lists only the top level, links included by their own names even when dangling; sorting makes
  // the result independent of directory order, so tests can compare the whole folder with an exact
  // list.
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(path)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates any existing file; the temporary stream is closed at the end of the statement, so the
// bytes are written before the next line runs.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// lstat examines the link itself, not what it points to.
bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Uses lstat, so a link to a regular file does not count as regular.
bool IsRegular(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Probes by really opening an unnamed file in the folder; it vanishes on close. Where the headers
// have no O_TMPFILE the answer is false and the dependent test skips.
bool FolderHasUnnamedFiles(const std::string& dir) {
#ifdef O_TMPFILE
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
#else
  (void)dir;
  return false;
#endif
}

// Both ways of making the temporary file: unnamed where the file system allows, and the named
// fallback (forced).
struct TempMode {
  const char* name;
  bool forceNamed;
};
// Every looped test below runs its cases once per entry.
constexpr TempMode kModes[] = {{"unnamed", false}, {"named", true}};

// Sets the switch for its lifetime, and on exit resets every test hook this file uses, so an
// ASSERT that returns early from one iteration leaves no forced mode, failure or suffix list
// active for the next case or test.
struct ModeScope {
  explicit ModeScope(bool named) { atomic_file_testing::ForceNamedTemporary(named); }
  ~ModeScope() {
    atomic_file_testing::ForceNamedTemporary(false);
    atomic_file_testing::FailWritesAfter(0, 0);
    atomic_file_testing::FailRenameNumber(0, 0);
    atomic_file_testing::UseNameSuffixes({});
  }
};

TEST(AtomicFile, LinksPlantedAtTemporaryNamesAreNotFollowed) {
  for (const TempMode& m : kModes) {
    SCOPED_TRACE(m.name);
    ModeScope scope(m.forceNamed);
    Dir dir, elsewhere;
    const std::string victim = elsewhere / "victim";
    Put(victim, "precious");
    const std::string target = dir / "out.pqd";
    Put(target, "old");
    // The names writers used to pick (guessable from the pid) and the exact hidden names this
    // helper will try first, each a link to the victim; one more dangling link.
    const std::vector<std::string> planted = {"out.pqd.tmp-" + std::to_string(::getpid()),
                                              ".out.pqd.part-AAAAAAAAAAAA", ".out.pqd.part-BBBBBBBBBBBB",
                                              ".out.pqd.old-AAAAAAAAAAAA"};
    // The test means nothing without the links, hence ASSERT.
    for (const auto& p : planted) ASSERT_EQ(::symlink(victim.c_str(), (dir / p).c_str()), 0);
    // This link dangles: following it would create new-file in the other folder, which the check
    // below rules out.
    ASSERT_EQ(::symlink((elsewhere / "new-file").c_str(), (dir / ".out.pqd.part-CCCCCCCCCCCC").c_str()), 0);
    // Fixes the suffixes the helper draws, in order, so every name it tries first is one of the
    // planted links.
    atomic_file_testing::UseNameSuffixes({"AAAAAAAAAAAA", "BBBBBBBBBBBB", "CCCCCCCCCCCC"});

    AtomicFile f(target);
    ASSERT_TRUE(f.Open()) << f.Error();
    ASSERT_TRUE(f.Write("new bytes"));
    ASSERT_TRUE(f.Commit()) << f.Error();

    EXPECT_EQ(Read(victim), "precious");
    EXPECT_FALSE(fs::exists(elsewhere / "new-file"));
    EXPECT_TRUE(IsRegular(target));
    EXPECT_EQ(Read(target), "new bytes");
    for (const auto& p : planted) EXPECT_TRUE(IsLink(dir / p)) << p;
    // Four planted links, the dangling one and the target make six; any further name would be a
    // leftover temporary.
    EXPECT_EQ(dir.Names().size(), planted.size() + 2);  // the links, the dangling one, the target
  }
}

TEST(AtomicFile, ATargetThatIsALinkIsReplacedByAFileAndItsDestinationKept) {
  Dir dir;
  const std::string dest = dir / "real.cfg", link = dir / "out.cfg";
  Put(dest, "kept");
  ASSERT_EQ(::symlink(dest.c_str(), link.c_str()), 0);
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(link, "new", &error)) << error;
  EXPECT_TRUE(IsRegular(link));
  EXPECT_EQ(Read(link), "new");
  EXPECT_EQ(Read(dest), "kept");
}

TEST(AtomicFile, AFailedOrAbandonedWriteLeavesTheTargetAndNothingElse) {
  struct Case {
    const char* what;
    bool targetExists;
    // Case 2 leaves the block without Commit or Discard, so only the destructor runs.
    int how;  // 0: the disk fills up, 1: Discard, 2: destroyed without Commit
  };
  const Case cases[] = {{"disk full over an old file", true, 0}, {"disk full, no old file", false, 0},
                        {"discarded over an old file", true, 1}, {"discarded, no old file", false, 1},
                        {"abandoned over an old file", true, 2}, {"abandoned, no old file", false, 2}};
  for (const TempMode& m : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.what);
      ModeScope scope(m.forceNamed);
      Dir dir;
      const std::string target = dir / "data.csv";
      if (c.targetExists) Put(target, "old contents");
      {
        AtomicFile f(target);
        ASSERT_TRUE(f.Open()) << f.Error();
        // With writes failing after 1,000,000 bytes, the fourth 300000-byte chunk (1,200,000 in
        // all) crosses the limit, well within the eight tried.
        const std::string chunk(300000, 'x');
        if (c.how == 0) {
          atomic_file_testing::FailWritesAfter(1000000, ENOSPC);
          bool ok = true;
          for (int i = 0; i < 8 && ok; ++i) ok = f.Write(chunk);
          // Commit is tried only if every Write succeeded, so the ENOSPC may surface from either
          // Write or Commit.
          ok = ok && f.Commit();
          EXPECT_FALSE(ok);
          EXPECT_EQ(f.ErrorNumber(), ENOSPC);
          EXPECT_NE(f.Error().find(std::strerror(ENOSPC)), std::string::npos) << f.Error();
          EXPECT_EQ(f.Error().find('\n'), std::string::npos) << f.Error();
        } else {
          // Flush puts the chunk into the temporary file first, so the case checks that a written
          // temporary is still removed.
          ASSERT_TRUE(f.Write(chunk) && f.Flush());
          if (c.how == 1) f.Discard();
        }
      }
      // The block above has closed, so the destructor has run by now.
      if (c.targetExists) {
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"data.csv"});
        EXPECT_EQ(Read(target), "old contents");
      } else {
        EXPECT_TRUE(dir.Names().empty());
      }
    }
  }
}

TEST(AtomicFile, AWriterKilledMidwayLeavesOnlyTheOldFile) {
  Dir dir;
  if (!FolderHasUnnamedFiles(dir.path.string()))
    GTEST_SKIP() << "the file system of " << dir.path << " has no unnamed temporary files";
  const std::string target = dir / "big.pqd";
  Put(target, "old");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child writes and then waits; the parent kills it before any Commit.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    AtomicFile f(target);
    // 3 << 20 is 3,145,728 bytes.
    bool ok = f.Open() && f.Write(std::string(3 << 20, 'y')) && f.Flush();
    char c = ok ? '1' : '0';
    (void)!::write(ready[1], &c, 1);
    // Pauses forever so the child never reaches its destructor or a Commit.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  // The child has 3 MB written and waits before its commit.
  EXPECT_EQ(c, '1');
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Confirms the child died from the signal rather than exiting.
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.pqd"});
  EXPECT_EQ(Read(target), "old");
}

TEST(AtomicFile, ModesOfNewAndReplacedFiles) {
  struct Case {
    const char* what;
    mode_t umask;
    // Any mode given is applied with chmod after the old file is written.
    int oldMode;  // -1: no old file
    mode_t expected;
  } const cases[] = {
      {"new file, umask 022", 022, -1, 0644},
      {"new file, umask 077", 077, -1, 0600},
      {"new file, umask 027", 027, -1, 0640},
      {"replaced file keeps its mode", 022, 0604, 0604},
      {"replaced executable keeps its mode", 077, 0755, 0755},
  };
  for (const TempMode& m : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.what);
      ModeScope scope(m.forceNamed);
      Dir dir;
      const std::string target = dir / "f.txt";
      if (c.oldMode >= 0) {
        Put(target, "old");
        ::chmod(target.c_str(), mode_t(c.oldMode));
      }
      // The umask is process-wide, so it is changed only around the call and restored at once; ok
      // is asserted afterwards so a failure cannot skip the restore.
      mode_t saved = ::umask(c.umask);
      std::string error;
      bool ok = WriteFileAtomically(target, "new", &error);
      ::umask(saved);
      ASSERT_TRUE(ok) << error;
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits. A
      // new file gets 0666 with the umask bits removed (022 gives 0644), while a replaced file
      // keeps its old mode even where the umask would remove bits.
      EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
  }
}

TEST(AtomicFile, TargetsThatMayNotBeReplaced) {
  Dir dir;
  const std::string ro = dir / "ro.txt", folder = dir / "folder";
  Put(ro, "keep");
  ::chmod(ro.c_str(), 0444);
  fs::create_directory(folder);
  struct Case {
    const char* what;
    std::string path;
    bool skipWithRoot;
  } const cases[] = {
      {"read-only file", ro, true},
      {"folder", folder, false},
      {"not a regular file", "/dev/null", false},
      {"missing folder", dir / "no/such/file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // When the read-only file is still writable, as for root, the case cannot fail to open and is
    // skipped.
    if (c.skipWithRoot && ::access(ro.c_str(), W_OK) == 0) continue;  // root ignores modes
    AtomicFile f(c.path);
    EXPECT_FALSE(f.Open());
    EXPECT_TRUE(f.OpenFailed());
    EXPECT_EQ(f.Error().find('\n'), std::string::npos);
  }
  EXPECT_EQ(Read(ro), "keep");
  // No failed Open may create anything or change the read-only file.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder", "ro.txt"}));
}

// A trio like a COMTRADE record: .dat, .hdr, .cfg, committed in that order.
struct Trio {
  Dir dir;
  std::vector<std::string> names{"rec.dat", "rec.hdr", "rec.cfg"};
  std::string Path(std::size_t i) const { return dir / names[i]; }
};

TEST(AtomicFile, ASetIsReplacedAsAWholeOrNotAtAll) {
  struct Case {
    const char* what;
    std::vector<bool> oldExists;
    // FailRenameNumber(n, EIO) below makes the n-th rename fail with EIO.
    int failRename;  // 0: none; n: the n-th rename fails
    // The folder is made after all three files are open, so Open succeeds and the failure comes
    // only at CommitAll; a folder with a file inside cannot be replaced by a rename.
    bool directoryAtThird;
  } const cases[] = {
      {"success over an old set", {true, true, true}, 0, false},
      {"success, partly new", {true, false, true}, 0, false},
      {"third rename fails", {true, true, true}, 3, false},
      {"first rename fails", {true, true, true}, 1, false},
      {"third rename fails, second file was new", {true, false, true}, 3, false},
      {"third target became a non-empty folder", {true, true, false}, 0, true},
  };
  for (const TempMode& m : kModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.what);
      ModeScope scope(m.forceNamed);
      Trio t;
      std::vector<std::string> before;
      for (std::size_t i = 0; i < 3; ++i)
        if (c.oldExists[i]) {
          Put(t.Path(i), "old " + t.names[i]);
          before.push_back(t.names[i]);
        }
      // a, b and d stand for .dat, .hdr and .cfg, in the order CommitAll is given them.
      AtomicFile a(t.Path(0)), b(t.Path(1)), d(t.Path(2));
      AtomicFile* files[] = {&a, &b, &d};
      for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(files[i]->Open()) << files[i]->Error();
        files[i]->Write("new " + t.names[i]);
      }
      if (c.directoryAtThird) {
        fs::create_directory(t.Path(2));
        Put(t.Path(2) + "/inside", "x");
        // The folder counts as present before the commit, so it must still be there afterwards.
        before.push_back(t.names[2]);
      }
      if (c.failRename) atomic_file_testing::FailRenameNumber(c.failRename, EIO);
      std::string error;
      const bool ok = AtomicFile::CommitAll(files, error);
      const bool expectOk = c.failRename == 0 && !c.directoryAtThird;
      EXPECT_EQ(ok, expectOk) << error;
      // Sorted to match Names.
      std::sort(before.begin(), before.end());
      if (expectOk) {
        EXPECT_EQ(t.dir.Names(), (std::vector<std::string>{"rec.cfg", "rec.dat", "rec.hdr"}));
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Read(t.Path(i)), "new " + t.names[i]);
      } else {
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // Exactly the names present before: a file new to the set must be gone again and no
        // temporary may remain, even when a later rename failed after earlier ones succeeded.
        EXPECT_EQ(t.dir.Names(), before);
        for (std::size_t i = 0; i < 3; ++i) {
          if (c.oldExists[i]) {
            EXPECT_EQ(Read(t.Path(i)), "old " + t.names[i]);
          }
        }
        if (c.directoryAtThird) {
          EXPECT_EQ(Read(t.Path(2) + "/inside"), "x");
        }
      }
    }
  }
}

// Writing at 4 first leaves bytes 0 to 3 for the header; Tell gives 4 + 4 = 8, and Seek(8) returns
// to the end so "!" appends, making the 9 bytes checked below.
TEST(AtomicFile, SeekFillsInAHeaderBehindTheData) {
  Dir dir;
  const std::string target = dir / "h.bin";
  AtomicFile f(target);
  ASSERT_TRUE(f.Open());
  ASSERT_TRUE(f.Seek(4));
  ASSERT_TRUE(f.Write("body"));
  EXPECT_EQ(f.Tell(), 8u);
  ASSERT_TRUE(f.Seek(0));
  ASSERT_TRUE(f.Write("HEAD"));
  ASSERT_TRUE(f.Seek(8));
  ASSERT_TRUE(f.Write("!"));
  ASSERT_TRUE(f.Commit()) << f.Error();
  EXPECT_EQ(Read(target), "HEADbody!");
}

TEST(AtomicFile, WriteFileAtomicallyCreatesTheFolder) {
  Dir dir;
  const std::string target = dir / "a/b/c.ini";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(target, "[x]\n", &error)) << error;
  EXPECT_EQ(Read(target), "[x]\n");
  Put(dir / "plain", "file");
  // plain is a file, so the folder plain cannot be made and the call must fail with a message.
  EXPECT_FALSE(WriteFileAtomically(dir / "plain/c.ini", "y", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vesk
