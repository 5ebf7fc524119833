#include "vesk32/app/FileAssociations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vesk32/app/DesktopIntegration.h"

namespace vesk {
namespace {

constexpr std::string_view kUs = "vesk32.desktop";
const std::string kPl4(MimeTypeOfExtension("pl4"));

TEST(FileAssociations, ReadsTheDefaultApplication) {
  MimeAppsList list;
  list.Parse("[Default Applications]\n" + kPl4 + "=VESK32.desktop;other.desktop;\n" +
             "application/x-vesk-sho=other.desktop;vesk32.desktop;\n"
             "[Added Associations]\napplication/x-vesk-sto=vesk32.desktop;\n");
  EXPECT_TRUE(IsAssociated(list, kPl4, kUs));  // letter case does not matter
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-sho", kUs));  // another program is the default
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-sto", kUs));  // only added, not the default
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-elt", kUs));
}

TEST(FileAssociations, OnTakesOverTheDefaultAndKeepsTheOtherProgram) {
  const std::string before =
      "# user's own comment\n[Default Applications]\ntext/plain=editor.desktop;\n" + kPl4 +
      "=other.desktop;\n\n[Added Associations]\n" + kPl4 + "=other.desktop;\n";
  MimeAppsList list;
  list.Parse(before);
  SetAssociation(list, kPl4, true, kUs);
  EXPECT_TRUE(IsAssociated(list, kPl4, kUs));
  EXPECT_EQ(list.Get("Added Associations", kPl4), "vesk32.desktop;other.desktop;");
  EXPECT_EQ(list.Get("Default Applications", "text/plain"), "editor.desktop;");
  EXPECT_NE(list.Text().find("# user's own comment"), std::string::npos);

  // Off removes only our entries; the other program stays where it was.
  SetAssociation(list, kPl4, false, kUs);
  EXPECT_FALSE(list.Get("Default Applications", kPl4).has_value());
  EXPECT_EQ(list.Get("Added Associations", kPl4), "other.desktop;");
  EXPECT_EQ(list.Get("Default Applications", "text/plain"), "editor.desktop;");
}

TEST(FileAssociations, OnInAnEmptyFileCreatesTheGroups) {
  MimeAppsList list;
  list.Parse("");
  SetAssociation(list, kPl4, true, kUs);
  MimeAppsList reread;
  reread.Parse(list.Text());
  EXPECT_TRUE(IsAssociated(reread, kPl4, kUs));
  SetAssociation(reread, kPl4, false, kUs);
  EXPECT_FALSE(IsAssociated(reread, kPl4, kUs));
  EXPECT_FALSE(reread.Get("Added Associations", kPl4).has_value());
}

TEST(FileAssociations, DialogChangesOnlyWhatTheUserChanged) {
  MimeAppsList list;
  list.Parse("[Default Applications]\napplication/x-vesk-pqdif=vesk32.desktop;\n"
             "application/x-vesk-sho=other.desktop;\n");
  FileAssocModel model;
  model.Open(list, kUs);
  ASSERT_EQ(FileAssocModel::Rows()[3].extension, "pqd");
  EXPECT_TRUE(model.checked(3));
  EXPECT_FALSE(model.checked(4));  // sho belongs to another program

  const std::string untouched = list.Text();
  EXPECT_FALSE(model.Apply(list, kUs));  // OK without changes writes nothing
  EXPECT_EQ(list.Text(), untouched);

  model.setChecked(3, false);
  model.setChecked(4, true);
  EXPECT_TRUE(model.Apply(list, kUs));
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-pqdif", kUs));
  EXPECT_TRUE(IsAssociated(list, "application/x-vesk-sho", kUs));
  for (std::size_t i : {0u, 1u, 2u, 5u})
    EXPECT_FALSE(IsAssociated(list, MimeTypeOfExtension(FileAssocModel::Rows()[i].extension), kUs));
}

TEST(FileAssociations, SavesAndLoadsTheFile) {
  std::string dirTemplate = (std::filesystem::temp_directory_path() / "vesk-assoc-XXXXXX").string();
  std::string dir = mkdtemp(dirTemplate.data());
  std::string path = dir + "/sub/mimeapps.list";
  MimeAppsList list;
  EXPECT_TRUE(list.Load(path));  // missing: empty
  SetAssociation(list, kPl4, true, kUs);
  std::string error;
  ASSERT_TRUE(list.Save(path, &error)) << error;
  MimeAppsList again;
  ASSERT_TRUE(again.Load(path));
  EXPECT_TRUE(IsAssociated(again, kPl4, kUs));
  std::filesystem::remove_all(dir);
}

TEST(DesktopIntegration, EntryAndMimeInfoNameEveryType) {
  std::string entry = DesktopEntryText("/opt/vesk/bin/vesk32");
  EXPECT_NE(entry.find("Exec=/opt/vesk/bin/vesk32 %f\n"), std::string::npos);
  std::string xml = MimeInfoXml();
  for (const DataMimeType& t : DataMimeTypes()) {
    EXPECT_NE(entry.find(std::string(t.mime) + ";"), std::string::npos) << t.mime;
    EXPECT_NE(xml.find("<glob pattern=\"*." + std::string(t.extension) + "\"/>"), std::string::npos);
  }
  for (const auto& row : FileAssocModel::Rows()) EXPECT_FALSE(MimeTypeOfExtension(row.extension).empty());
  EXPECT_EQ(MimeTypeOfExtension("PL4"), MimeTypeOfExtension("pl4"));
  EXPECT_TRUE(MimeTypeOfExtension("xyz").empty());
  EXPECT_TRUE(DesktopEntryText("/bad\npath").empty());
}

TEST(DesktopIntegration, QuotesExecArguments) {
  struct Case {
    const char* arg;
    const char* exec;
  };
  const Case cases[] = {
      {"/usr/bin/vesk32", "/usr/bin/vesk32"},
      {"/home/u/my apps/vesk32", "\"/home/u/my apps/vesk32\""},
      {"/opt/$x/vesk32", "\"/opt/\\\\$x/vesk32\""},
      {"/opt/100%/vesk32", "/opt/100%%/vesk32"},
      {"/opt/a\"b/vesk32", "\"/opt/a\\\\\"b/vesk32\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteExecArgument(c.arg), c.exec) << c.arg;
}

// The installed desktop files are the ones the program writes for itself.
TEST(DesktopIntegration, InstalledFilesMatchWhatTheProgramWrites) {
  auto read = [](const std::string& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string root = VESK_SOURCE_DIR "/resources/desktop/";
  EXPECT_EQ(read(root + "vesk32.desktop"), DesktopEntryText("vesk32"));
  EXPECT_EQ(read(root + "vesk32-mime.xml"), MimeInfoXml());
}

}  // namespace
}  // namespace vesk
