#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/TempFolder.h"
#include "base/IniStore.h"
#include "vesk32/app/IniSettingsStore.h"

namespace vesk {
namespace {

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const char* kMixedFile =
    "\xEF\xBB\xBF; written by hand\r\n"
    "[General]\r\n"
    "PATH = /home/u/data/ \r\n"
    "\r\n"
    "FILTER=3\r\n"
    "filter=99\r\n"
    "# a comment\n"
    "odd line without equals\n"
    "[Preferences]\n"
    "HighestHarmonic=40 harmonics\n"
    "BaseFrequency=50.5\n"
    "Quoted=\"  spaced  \"\n"
    "Broken=abc\n"
    "[Unknown Section]\n"
    "Keep=me\n";

TEST(IniStore, TolerantReader) {
  IniStore ini;
  ini.Parse(kMixedFile);
  struct Case {
    const char *section, *key, *want;
  } strings[] = {
      {"General", "PATH", "/home/u/data/"},  // blanks around key and value trimmed
      {"general", "path", "/home/u/data/"},  // sections and keys without regard to case
      {"General", "FILTER", "3"},            // the first of repeated keys
      {"Preferences", "Quoted", "  spaced  "},
      {"Unknown Section", "Keep", "me"},
      {"General", "missing", "fallback"},
      {"Nowhere", "PATH", "fallback"},
  };
  for (const auto& c : strings) EXPECT_EQ(ini.GetString(c.section, c.key, "fallback"), c.want) << c.key;
  struct IntCase {
    const char* key;
    long fallback, want;
  } ints[] = {{"HighestHarmonic", 25, 40}, {"Broken", 25, 25}, {"Missing", 7, 7}, {"BaseFrequency", 1, 50}};
  for (const auto& c : ints) EXPECT_EQ(ini.GetInt("Preferences", c.key, c.fallback), c.want) << c.key;
  EXPECT_DOUBLE_EQ(ini.GetDouble("Preferences", "BaseFrequency", 60), 50.5);
  EXPECT_DOUBLE_EQ(ini.GetDouble("Preferences", "Broken", 60), 60);
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"General", "Preferences", "Unknown Section"}));
  EXPECT_EQ(ini.Keys("General"), (std::vector<std::string>{"PATH", "FILTER", "filter"}));
}

TEST(IniStore, EditsKeepEverythingElseInPlace) {
  IniStore ini;
  ini.Parse(
      "; top comment\n"
      "[General]\n"
      "PATH=/a/\n"
      "Other=1\n"
      "\n"
      "[Preferences]\n"
      "; colours below\n"
      "color_text=0\n");
  ini.SetString("general", "path", "/b/");                   // existing key, other case: replaced in place
  ini.SetInt("General", "SaveGraphType", 2);                 // new key: after the last line of its section
  ini.SetDouble("Preferences", "WmfX", 152.4);               // "%lg"
  ini.SetString("IEEE519Table", "PCCVolts", "13800");        // new section at the end
  ini.SetString("General", "Evil", "x\n[Injected]\r\ny=1");  // a value stays on its line
  EXPECT_TRUE(ini.Remove("General", "Other"));
  EXPECT_FALSE(ini.Remove("General", "Other"));
  EXPECT_EQ(ini.ToString(),
            "; top comment\n"
            "[General]\n"
            "PATH=/b/\n"
            "SaveGraphType=2\n"
            "Evil=x [Injected]  y=1\n"
            "\n"
            "[Preferences]\n"
            "; colours below\n"
            "color_text=0\n"
            "WmfX=152.4\n"
            "\n"
            "[IEEE519Table]\n"
            "PCCVolts=13800\n");
  IniStore again;
  again.Parse(ini.ToString());
  EXPECT_EQ(again.ToString(), ini.ToString());
  EXPECT_EQ(again.Sections().size(), 3u);
}

TEST(IniStore, SavesAtomicallyAndLoadsBack) {
  test::TempFolder tmp;
  const auto path = tmp / "sub" / "VESK.INI";
  IniStore ini(path);
  ASSERT_TRUE(ini.Load());  // missing file: empty store
  EXPECT_TRUE(ini.Sections().empty());
  ini.SetString("General", "PATH", "/data/");
  ini.SetInt("Preferences", "HighestHarmonic", 31);
  std::string error;
  ASSERT_TRUE(ini.Save(&error)) << error;  // creates the folder
  EXPECT_EQ(ReadFile(path), "[General]\nPATH=/data/\n\n[Preferences]\nHighestHarmonic=31\n");
  EXPECT_EQ(FolderEntries(tmp / "sub"), std::vector<std::string>{"VESK.INI"});  // no temporary left

  ini.SetInt("Preferences", "HighestHarmonic", 7);
  ASSERT_TRUE(ini.Save());
  IniStore back(path);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetInt("Preferences", "HighestHarmonic", 0), 7);
  EXPECT_EQ(back.GetString("General", "PATH", ""), "/data/");
  EXPECT_EQ(FolderEntries(tmp / "sub"), std::vector<std::string>{"VESK.INI"});
}

TEST(IniStore, FailedSaveLeavesTheOldFile) {
  test::TempFolder tmp;
  // The target name is taken by a folder: the rename fails after the temporary was written.
  const auto blocked = tmp / "VESK.INI";
  std::filesystem::create_directory(blocked);
  WriteFile(blocked / "inside.txt", "old");
  IniStore a(blocked);
  a.SetString("General", "PATH", "/x/");
  std::string error;
  EXPECT_FALSE(a.Save(&error));
  EXPECT_NE(error.find("VESK.INI"), std::string::npos);
  EXPECT_EQ(ReadFile(blocked / "inside.txt"), "old");
  EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{"VESK.INI"});  // temporary removed

  // The folder cannot be made because a file has its name: the file stays as it was.
  const auto file = tmp / "plain";
  WriteFile(file, "keep me");
  IniStore b(file / "VESK.INI");
  b.SetString("General", "PATH", "/x/");
  EXPECT_FALSE(b.Save(&error));
  EXPECT_EQ(ReadFile(file), "keep me");

  // A path that cannot be read leaves the store as it was.
  IniStore c(blocked);
  c.SetString("General", "PATH", "/kept/");
  EXPECT_FALSE(c.Load(&error));
  EXPECT_EQ(c.GetString("General", "PATH", ""), "/kept/");
}

TEST(IniStore, SettingsPathResolution) {
  struct Case {
    const char *xdg, *home, *want;
  } cases[] = {
      {"/x/cfg", "/home/u", "/x/cfg/vesk/VESK.INI"},
      {nullptr, "/home/u", "/home/u/.config/vesk/VESK.INI"},
      {"", "/home/u", "/home/u/.config/vesk/VESK.INI"},
      {"relative/cfg", "/home/u", "/home/u/.config/vesk/VESK.INI"},  // not absolute: ignored
  };
  for (const auto& c : cases) EXPECT_EQ(IniStore::ResolvePath(c.xdg, c.home).string(), c.want);

  test::TempFolder tmp;
  IniStore::SetPathOverride(tmp / "VESK.INI");
  EXPECT_EQ(IniStore::DefaultPath(), tmp / "VESK.INI");
  IniStore::SetPathOverride(std::nullopt);
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
  EXPECT_EQ(IniStore::DefaultPath(), tmp.path() / "vesk" / "VESK.INI");
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(IniSettingsStore, WritesTheFileOnlyWhenAValueChanges) {
  // Each write replaces the file (a new inode): an unchanged value must not, since the shell
  // sets the data folder at every start.
  test::TempFolder tmp;
  const auto path = tmp / "VESK.INI";
  IniSettingsStore store(path);
  auto inode = [&]() -> ino_t {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  ASSERT_TRUE(store.SetString("General", "PATH", "/data/"));
  const auto first = inode();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(store.SetString("General", "PATH", "/data/"));
  EXPECT_EQ(inode(), first);
  EXPECT_EQ(store.GetString("General", "PATH", ""), "/data/");
  ASSERT_TRUE(store.SetString("General", "PATH", "/other/"));
  EXPECT_NE(inode(), first);
  EXPECT_EQ(store.GetString("General", "PATH", ""), "/other/");
  // An empty value is a value too: it is written once, then kept.
  ASSERT_TRUE(store.SetString("General", "EMPTY", ""));
  const auto withEmpty = inode();
  ASSERT_TRUE(store.SetString("General", "EMPTY", ""));
  EXPECT_EQ(inode(), withEmpty);
  IniStore ini(path);
  ASSERT_TRUE(ini.Load());
  EXPECT_TRUE(ini.Has("General", "EMPTY"));

  // Several keys: one write when any changed, none when all are as stored.
  ASSERT_TRUE(store.SetStrings("Window", {{"Geometry", "g1"}, {"State", "s1"}}));
  const auto both = inode();
  EXPECT_NE(both, withEmpty);
  ASSERT_TRUE(store.SetStrings("Window", {{"Geometry", "g1"}, {"State", "s1"}}));
  EXPECT_EQ(inode(), both);
  ASSERT_TRUE(store.SetStrings("Window", {{"Geometry", "g1"}, {"State", "s2"}}));
  EXPECT_NE(inode(), both);
  EXPECT_EQ(store.GetString("Window", "Geometry", ""), "g1");
  EXPECT_EQ(store.GetString("Window", "State", ""), "s2");
  EXPECT_EQ(store.GetString("General", "PATH", ""), "/other/");
}

}  // namespace
}  // namespace vesk
