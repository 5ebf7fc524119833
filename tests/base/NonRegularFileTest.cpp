// Paths that are not regular files: opening them never blocks and says what they are.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "base/ByteSource.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("vesk_nonregular_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(NonRegularFile, OpenReportsWhatThePathIsWithoutBlocking) {
  TempDir dir;
  const fs::path fifo = dir.path / "pipe.cfg", folder = dir.path / "folder.cfg", zero = dir.path / "zero.cfg",
                 regular = dir.path / "rec.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  std::error_code ec;
  fs::create_symlink("/dev/zero", zero, ec);
  if (ec) GTEST_SKIP() << "cannot make a symbolic link here: " << ec.message();
  std::ofstream(regular) << "data";

  struct Case {
    fs::path path;
    OpenError error;
    std::string text;  // what FileProblem says after the quoted path
  };
  const Case cases[] = {
      {fifo, OpenError::NotRegular, "is not a regular file"},
      {folder, OpenError::IsDirectory, "is a directory"},
      {zero, OpenError::NotRegular, "is not a regular file"},
  };
  for (const Case& c : cases) {
    // On another thread, so that an open that blocks on the FIFO fails the test instead of hanging it.
    auto opened = std::async(std::launch::async, [&] {
      OpenError error = OpenError::None;
      const bool got = DiskFileProvider().Open(c.path.string(), &error) != nullptr;
      return std::make_pair(got, error);
    });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.path << ": the open blocked";
      // Unblock the open by writing to the FIFO so the thread can end.
      std::ofstream(c.path) << "x";
      opened.wait();
      continue;
    }
    const auto [got, error] = opened.get();
    EXPECT_FALSE(got) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(FileProblem(c.path.string()), "'" + c.path.string() + "' " + c.text);
  }

  OpenError error = OpenError::None;
  auto src = DiskFileProvider().Open(regular.string(), &error);
  ASSERT_TRUE(src);
  EXPECT_EQ(src->text(), "data");
  EXPECT_EQ(FileProblem(regular.string()), std::nullopt);

  // A missing file gives the system's reason.
  EXPECT_EQ(FileProblem((dir.path / "missing.cfg").string()),
            "cannot open '" + (dir.path / "missing.cfg").string() + "': No such file or directory");
  EXPECT_FALSE(DiskFileProvider().Open((dir.path / "missing.cfg").string(), &error));
  EXPECT_EQ(error, OpenError::NotFound);
}

}  // namespace
}  // namespace vesk
