// Files handed over by other copies: the queue that keeps them until the viewer is free, the
// one-line answer on the wire, and the checks made before a file is accepted.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/TempFolder.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/ShellRequestQueue.h"

namespace vesk {
namespace {

using Admission = ShellRequestQueue::Admission;

TEST(ShellRequestQueue, WaitsWhileBusyThenGivesRequestsInOrder) {
  ShellRequestQueue q;
  q.Enter();  // a dialog
  q.Enter();  // a message box over it
  EXPECT_EQ(q.Submit("/d/a.cfg"), Admission::Queued);
  EXPECT_EQ(q.Submit("/d/b.pl4"), Admission::Queued);
  EXPECT_FALSE(q.TakeNext());  // nothing while busy
  EXPECT_FALSE(q.Leave());     // the box closes: the dialog still runs
  EXPECT_FALSE(q.TakeNext());
  EXPECT_TRUE(q.Leave());  // back to idle with requests waiting: the caller drains
  EXPECT_EQ(q.TakeNext(), "/d/a.cfg");
  // Handling one is busy too: the next waits for its end.
  q.Enter();
  EXPECT_FALSE(q.TakeNext());
  EXPECT_EQ(q.Submit("/d/c.sho"), Admission::Queued);
  EXPECT_TRUE(q.Leave());
  EXPECT_EQ(q.TakeNext(), "/d/b.pl4");
  EXPECT_EQ(q.TakeNext(), "/d/c.sho");
  EXPECT_FALSE(q.TakeNext());
  // Idle with nothing waiting: no drain; an unbalanced leave does not wrap the depth.
  q.Enter();
  EXPECT_FALSE(q.Leave());
  EXPECT_FALSE(q.Leave());
  EXPECT_FALSE(q.busy());
  EXPECT_EQ(q.depth(), 0u);
}

TEST(ShellRequestQueue, MergesTheSameFileAndRefusesBeyondItsBound) {
  ShellRequestQueue q(3);
  q.Enter();
  struct Case {
    const char* path;
    Admission expected;
  };
  const Case cases[] = {
      {"/d/a.cfg", Admission::Queued},
      {"/d/a.cfg", Admission::Merged},
      {"/d/./a.cfg", Admission::Merged},  // the same file written another way
      {"/d//a.cfg", Admission::Merged},
      {"/d/A.cfg", Admission::Queued},  // file names are case-sensitive here
      {"/e/a.cfg", Admission::Queued},
      {"/f/a.cfg", Admission::Full},
      {"/e/a.cfg", Admission::Merged},  // a waiting file is still merged when full
  };
  for (const Case& c : cases) EXPECT_EQ(q.Submit(c.path), c.expected) << c.path;
  EXPECT_EQ(q.pending(), 3u);
  EXPECT_TRUE(q.Leave());
  EXPECT_EQ(q.TakeNext(), "/d/a.cfg");
  // Taken: the same file may be asked for again, and there is room once more.
  EXPECT_EQ(q.Submit("/d/a.cfg"), Admission::Queued);
  EXPECT_EQ(q.TakeNext(), "/d/A.cfg");
  EXPECT_EQ(q.TakeNext(), "/e/a.cfg");
  EXPECT_EQ(q.TakeNext(), "/d/a.cfg");
}

TEST(ShellRequestQueue, DefaultBoundHoldsSixtyFour) {
  ShellRequestQueue q;
  q.Enter();
  for (int i = 0; i < 64; ++i) ASSERT_EQ(q.Submit("/d/f" + std::to_string(i)), Admission::Queued) << i;
  EXPECT_EQ(q.Submit("/d/f64"), Admission::Full);
  EXPECT_EQ(q.pending(), 64u);
}

TEST(ShellAnswer, RoundTripsAsOneLine) {
  struct Case {
    ShellAnswer answer;
    std::string wire;
    std::string reasonBack;
  };
  const Case cases[] = {
      {{true, {}}, "1\n", ""},
      {{false, "file not found"}, "0 file not found\n", "file not found"},
      {{false, {}}, "0\n", ""},
      // A reason never breaks the line.
      {{false, "bad\nname\x1b[2J"}, "0 bad?name?[2J\n", "bad?name?[2J"},
  };
  for (const Case& c : cases) {
    const std::string wire = EncodeShellAnswer(c.answer);
    EXPECT_EQ(wire, c.wire);
    auto back = ParseShellAnswer(wire);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->accepted, c.answer.accepted);
    EXPECT_EQ(back->reason, c.reasonBack);
  }
  // The bare byte earlier copies answer with, and what is no answer at all.
  ASSERT_TRUE(ParseShellAnswer("1"));
  EXPECT_TRUE(ParseShellAnswer("1")->accepted);
  ASSERT_TRUE(ParseShellAnswer("0"));
  EXPECT_FALSE(ParseShellAnswer("0")->accepted);
  EXPECT_FALSE(ParseShellAnswer(""));
  EXPECT_FALSE(ParseShellAnswer("yes\n"));
}

TEST(ShellOpenRefusal, SaysWhyAFileCannotBeHandedOver) {
  test::TempFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string ok = (dir / "a.cfg").string();
  std::ofstream(ok) << "x";
  const std::string fifo = (dir / "pipe.cfg").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir / "zero.cfg").string();
  ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;  // empty: accepted
  };
  const Case cases[] = {
      {ok, ""},
      {(dir / "missing.cfg").string(), "file not found"},
      {(dir / "a.cfg" / "below").string(), "file not found"},
      {dir.path().string(), "is a directory"},
      {fifo, "is not a regular file"},  // looked at, never opened: no hang
      {link, "is not a regular file"},
      {"a.cfg", "not an absolute path"},
      {"", "not an absolute path"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellOpenRefusal(c.path), c.reason) << c.path;

  const std::string closed = (dir / "closed.cfg").string();
  std::ofstream(closed) << "x";
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  if (::access(closed.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights that read any file";
  EXPECT_EQ(ShellOpenRefusal(closed).rfind("cannot be read: ", 0), 0u) << ShellOpenRefusal(closed);
}

}  // namespace
}  // namespace vesk
