// The data folder and the recent-file list over the settings store.
#include <gtest/gtest.h>

#include "vesk32/app/DataFolder.h"
#include "vesk32/app/RecentFileList.h"

namespace vesk {
namespace {

// A working folder that only knows the folders it is told exist.
struct FakeFolders {
  std::string cwd = "/home/u/work";
  // The only folders change accepts; any other path returns false and leaves cwd as it was.
  std::vector<std::string> existing = {"/home/u/work", "/data/runs", "/"};
  WorkingFolder Get() {
    WorkingFolder wf;
    // Captures this, so the WorkingFolder must not outlive the FakeFolders it came from.
    wf.get = [this] { return cwd; };
    wf.change = [this](const std::string& f) {
      if (std::find(existing.begin(), existing.end(), f) == existing.end()) return false;
      cwd = f;
      return true;
    };
    return wf;
  }
};

// A stored PATH is used when the folder change succeeds and is stored back with a trailing slash
// ("/" stays as is); the change itself goes to the folder without that slash. A missing, empty or
// unreachable PATH falls back to the current folder plus a slash, which is stored.
TEST(DataFolder, EstablishesAndWritesBackThePath) {
  struct Case {
    const char* stored;  // nullptr: no value
    const char* result;
    const char* cwdAfter;
  };
  const Case cases[] = {
      {nullptr, "/home/u/work/", "/home/u/work"},
      {"/data/runs/", "/data/runs/", "/data/runs"},
      {"/data/runs", "/data/runs/", "/data/runs"},
      {"/data/gone/", "/home/u/work/", "/home/u/work"},  // a folder that no longer exists
      {"/", "/", "/"},
      {"", "/home/u/work/", "/home/u/work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    FakeFolders folders;
    MemorySettingsStore s;
    if (c.stored) s.SetString("General", "PATH", c.stored);
    EXPECT_EQ(EstablishDataFolder(s, folders.Get()), c.result);
    EXPECT_EQ(s.GetString("General", "PATH", "?"), c.result);
    EXPECT_EQ(folders.cwd, c.cwdAfter);
  }
}

// Without Settings/Directory, ApplyStartDirectory leaves the folder alone; RememberDataFolderOf
// keeps a file path's folder with its trailing slash and stores it as PATH.
TEST(DataFolder, StartDirectoryAndOpenedFileFolder) {
  FakeFolders folders;
  MemorySettingsStore s;
  ApplyStartDirectory(s, folders.Get());
  EXPECT_EQ(folders.cwd, "/home/u/work");
  s.SetString("Settings", "Directory", "/data/runs");
  ApplyStartDirectory(s, folders.Get());
  EXPECT_EQ(folders.cwd, "/data/runs");

  EXPECT_EQ(RememberDataFolderOf(s, "/data/runs/case1.pl4"), "/data/runs/");
  EXPECT_EQ(s.GetString("General", "PATH", ""), "/data/runs/");
}

// Re-adding /c moves it to the front instead of repeating it, and a fifth distinct path drops the
// oldest, /a. Remove(1) drops the second entry and Remove(7), past the end, changes nothing.
TEST(RecentFileList, KeepsFourMostRecentFirstAndRoundTrips) {
  RecentFileList list;
  for (const char* p : {"/a", "/b", "/c", "/d", "/e", "/c"}) list.Add(p);
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
  list.Remove(1);
  list.Remove(7);
  EXPECT_EQ(list.entries(), (std::vector<std::string>{"/c", "/d", "/b"}));

  MemorySettingsStore s;
  s.SetString("Settings", "File4", "/stale");
  list.Save(s);
  EXPECT_EQ(s.GetString("Settings", "File1", ""), "/c");
  // Save clears numbered slots beyond the list's length, so the stale File4 goes.
  EXPECT_FALSE(s.Has("Settings", "File4"));
  RecentFileList again;
  again.Load(s);
  EXPECT_EQ(again.entries(), list.entries());

  MemorySettingsStore messy;
  messy.SetString("Settings", "File1", "/x");
  messy.SetString("Settings", "File2", "");
  messy.SetString("Settings", "File3", "/x");
  messy.SetString("Settings", "File4", "/y");
  // Load skips empty values and repeats: /x, "", /x, /y give /x and /y.
  again.Load(messy);
  EXPECT_EQ(again.entries(), (std::vector<std::string>{"/x", "/y"}));
}

}  // namespace
}  // namespace vesk
