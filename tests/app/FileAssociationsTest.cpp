/*
 * Checks MimeAppsList, the text of a mimeapps.list file. Parse reads the text, IsAssociated and
 * SetAssociation look up and edit one MIME type for a desktop id, Text returns the edited file,
 * and Load and Save move it to and from disk. FileAssocModel builds the dialog's check boxes from
 * such a list and writes back only the rows whose state the user changed. The last tests build a
 * desktop entry and shared-mime-info XML from DataMimeType descriptions and quote Exec arguments.
 */
#include "vesk32/app/FileAssociations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "vesk32/app/DesktopIntegration.h"

namespace vesk {
namespace {

// The desktop id that counts as this program in every association check.
constexpr std::string_view kUs = "vesk32.desktop";
const std::string kPl4 = "application/x-vesk-pl4";

// Rows as the format table gives them (its own test checks that it does).
std::vector<AssociationRow> Rows() {
  // Each row gives the extension, a number, the file-dialog filter, the description and the MIME
  // type. The tests use row index 2 for pqd and 3 for sho.
  return {{"inf", 106, "EMTDC Plot Files (*.inf)", "EMTDC Plot File", "application/x-vesk-emtdc-plot"},
          {"pl4", 101, "EMTP/ATP Plot Files (*.pl4)", "EMTP/ATP Plot File", kPl4},
          {"pqd", 102, "PQDIF Power Quality Data (*.pqd)", "Power Quality Data", "application/x-vesk-pqdif"},
          {"sho", 104, "Veloran Output (*.sho)", "Veloran Output File", "application/x-vesk-sho"}};
}

TEST(FileAssociations, ReadsTheDefaultApplication) {
  MimeAppsList list;
  // The "VESK32.desktop" entry matches kUs, because ids are compared without regard to letter
  // case.
  list.Parse("[Default Applications]\n" + kPl4 + "=VESK32.desktop;other.desktop;\n" +
             "application/x-vesk-sho=other.desktop;vesk32.desktop;\n"
             "[Added Associations]\napplication/x-vesk-sto=vesk32.desktop;\n");
  EXPECT_TRUE(IsAssociated(list, kPl4, kUs));                       // letter case does not matter
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-sho", kUs));  // another program is the default
  // An entry under Added Associations alone does not make this program the default.
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-sto", kUs));  // only added, not the default
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-elt", kUs));
}

TEST(FileAssociations, OnTakesOverTheDefaultAndKeepsTheOtherProgram) {
  // The text includes a user comment, another MIME type and another program, all of which the
  // edits must keep.
  const std::string before = "# user's own comment\n[Default Applications]\ntext/plain=editor.desktop;\n" +
                             kPl4 + "=other.desktop;\n\n[Added Associations]\n" + kPl4 + "=other.desktop;\n";
  MimeAppsList list;
  list.Parse(before);
  SetAssociation(list, kPl4, true, kUs);
  EXPECT_TRUE(IsAssociated(list, kPl4, kUs));
  // This program is put before the other one in Added Associations, and the other one stays in the
  // list.
  EXPECT_EQ(list.Get("Added Associations", kPl4), "vesk32.desktop;other.desktop;");
  EXPECT_EQ(list.Get("Default Applications", "text/plain"), "editor.desktop;");
  EXPECT_NE(list.Text().find("# user's own comment"), std::string::npos);

  // Off removes only our entries; the other program stays where it was.
  SetAssociation(list, kPl4, false, kUs);
  // Turning the association off removes the Default Applications key entirely rather than leaving
  // it empty.
  EXPECT_FALSE(list.Get("Default Applications", kPl4).has_value());
  EXPECT_EQ(list.Get("Added Associations", kPl4), "other.desktop;");
  EXPECT_EQ(list.Get("Default Applications", "text/plain"), "editor.desktop;");
}

TEST(FileAssociations, OnInAnEmptyFileCreatesTheGroups) {
  MimeAppsList list;
  // Empty text has neither group, so SetAssociation must create both for the reread to find the
  // association.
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
  list.Parse(
      "[Default Applications]\napplication/x-vesk-pqdif=vesk32.desktop;\n"
      "application/x-vesk-sho=other.desktop;\n");
  FileAssocModel model(Rows());
  // Open takes each row's check state from the list: only a default entry naming this program
  // counts.
  model.Open(list, kUs);
  ASSERT_EQ(model.size(), 4u);
  EXPECT_TRUE(model.checked(2));   // pqd
  EXPECT_FALSE(model.checked(3));  // sho belongs to another program

  const std::string untouched = list.Text();
  // Apply reports false and leaves the text byte for byte unchanged when no check box changed.
  EXPECT_FALSE(model.Apply(list, kUs));  // OK without changes writes nothing
  EXPECT_EQ(list.Text(), untouched);

  model.setChecked(2, false);
  model.setChecked(3, true);
  EXPECT_TRUE(model.Apply(list, kUs));
  EXPECT_FALSE(IsAssociated(list, "application/x-vesk-pqdif", kUs));
  EXPECT_TRUE(IsAssociated(list, "application/x-vesk-sho", kUs));
  // Rows 0 and 1 (inf and pl4) were never touched and must stay unassociated.
  for (std::size_t i : {0u, 1u}) EXPECT_FALSE(IsAssociated(list, model.rows()[i].mime, kUs));
}

TEST(FileAssociations, SavesAndLoadsTheFile) {
  std::string dirTemplate = (std::filesystem::temp_directory_path() / "vesk-assoc-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself and creates a folder with a new name, which
  // is why the string's data is passed.
  std::string dir = mkdtemp(dirTemplate.data());
  // The "sub" folder does not exist yet, and Save must still succeed.
  std::string path = dir + "/sub/mimeapps.list";
  MimeAppsList list;
  // A missing file loads as an empty list and still returns true.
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
  static constexpr MimeMagic kMagic[] = {
      {.value = "PGB(", .offset = "0:16", .andValue = "Desc=", .andOffset = "0:256"}, {.value = "A&B"}};
  std::vector<DataMimeType> types(2);
  types[0] = {.mime = "application/x-vesk-pl4", .comment = "EMTP/ATP Plot File", .glob = "*.pl4"};
  types[1] = {
      .mime = "application/x-vesk-emtdc-plot", .comment = "EMTDC <Plot> File", .text = true, .magic = kMagic};
  std::string entry = DesktopEntryText("/opt/vesk/bin/vesk32", types);
  EXPECT_NE(entry.find("Exec=/opt/vesk/bin/vesk32 %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-vesk-pl4;application/x-vesk-emtdc-plot;\n"),
            std::string::npos);
  EXPECT_EQ(MimeInfoXml(types),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"application/x-vesk-pl4\">\n"
            "    <comment>EMTP/ATP Plot File</comment>\n"
            "    <glob pattern=\"*.pl4\"/>\n"
            "  </mime-type>\n"
            "  <mime-type type=\"application/x-vesk-emtdc-plot\">\n"
            "    <comment>EMTDC &lt;Plot&gt; File</comment>\n"
            "    <sub-class-of type=\"text/plain\"/>\n"
            "    <magic priority=\"50\">\n"
            "      <match type=\"string\" value=\"PGB(\" offset=\"0:16\">\n"
            "        <match type=\"string\" value=\"Desc=\" offset=\"0:256\"/>\n"
            "      </match>\n"
            "      <match type=\"string\" value=\"A&amp;B\" offset=\"0\"/>\n"
            "    </magic>\n"
            "  </mime-type>\n"
            "</mime-info>\n");
  // An executable path with a line break gives an empty desktop entry.
  EXPECT_TRUE(DesktopEntryText("/bad\npath", types).empty());
}

TEST(DesktopIntegration, QuotesExecArguments) {
  struct Case {
    const char* arg;
    const char* exec;
  };
  // A blank, $ or " makes the argument quoted, with $ and " each preceded by two backslashes. A %
  // is doubled and needs no quotes.
  const Case cases[] = {
      {"/usr/bin/vesk32", "/usr/bin/vesk32"},
      {"/home/u/my apps/vesk32", "\"/home/u/my apps/vesk32\""},
      {"/opt/$x/vesk32", "\"/opt/\\\\$x/vesk32\""},
      {"/opt/100%/vesk32", "/opt/100%%/vesk32"},
      {"/opt/a\"b/vesk32", "\"/opt/a\\\\\"b/vesk32\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteExecArgument(c.arg), c.exec) << c.arg;
}

}  // namespace
}  // namespace vesk
