// Opening a folder, a FIFO or a device in the workspace: refused at once, saying what it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/Messenger.h"
#include "vesk32/readers/Workspace.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(Workspace, OpenPathSaysAFolderOrFifoIsNotAFile) {
  const fs::path dir = fs::temp_directory_path() / ("vesk_ws_nonregular_" + std::to_string(::getpid()));
  // Clearing anything left from an earlier run under the same process id keeps the directory
  // creation and mkfifo from meeting paths that already exist.
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.cfg");
  ASSERT_EQ(::mkfifo((dir / "pipe.cfg").c_str(), 0600), 0);

  struct Case {
    fs::path path;
    std::string text;
  };
  const Case cases[] = {
      {dir / "folder.cfg", (dir / "folder.cfg").string() + " is a directory"},
      {dir / "pipe.cfg", (dir / "pipe.cfg").string() + " is not a regular file"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh recording messenger and workspace, so the one-message check counts
    // only that open's report; ScopedMessenger routes messages to it for this iteration.
    RecordingMessenger rec;
    ScopedMessenger scope(rec);
    Workspace ws;
    int status = -1;
    EXPECT_EQ(ws.OpenPath(c.path.string(), &status), nullptr);
    ASSERT_EQ(rec.messages.size(), 1u) << c.path;
    EXPECT_EQ(rec.messages[0].caption, "Not a File");
    EXPECT_EQ(rec.messages[0].text, c.text);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk
