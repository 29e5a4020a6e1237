/*
 * Covers the list of recent MySQL logons: each entry is a line "time|file|description" in
 * recent_mysql_list.txt under the tabulon folder of the per-user config, and its settings live in
 * a Mysql_*.ini file of their own beside it. AddToRecent stores the option's settings and the
 * entry, FillRecentList yields descriptions newest first, GetFileName maps a description to its
 * file, and LoadRecent reads that file into an option. InitRecentList comes first, since it picks
 * the list file, which a prefix can rename.
 */
#include "database/StoreInfoMRUList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "database/MysqlDBLogonOption.h"
#include "logon_test_env.h"
#include "platform/rtl/StringList.h"

using platform::rtl::StringList;

namespace {

class RecentLogonTest : public logon_test::ConfigDirTest {
protected:
  std::filesystem::path Folder() const { return base_ / "tabulon"; }
  // Counts only files named Mysql_*.ini, the settings files of this list.
  std::vector<std::string> IniFiles() const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
      if (e.path().extension() == ".ini" && e.path().filename().string().rfind("Mysql_", 0) == 0)
        files.push_back(e.path().string());
    return files;
  }
  // Counts non-empty lines, so a trailing newline or blank line is no entry.
  int ListLines() const {
    std::ifstream in(Folder() / "recent_mysql_list.txt");
    int n = 0;
    for (std::string line; std::getline(in, line);)
      n += !line.empty();
    return n;
  }
};

} // namespace

TEST_F(RecentLogonTest, EntryTextKeepsThreePiecesAndCutsTheRest) {
  // SetText trims the text, splits it on "|", keeps three pieces and drops any fourth, and empties
  // pieces that are missing, so the stale description is overwritten.
  struct Case {
    std::string text, time, file, description;
  } cases[] = {
      {"2024-01-02 03:04:05|/x/Mysql_1.ini|u@db:3306:stock", "2024-01-02 03:04:05", "/x/Mysql_1.ini",
       "u@db:3306:stock"},
      {"  t|f|a|b  ", "t", "f", "a"},
      {"t|f", "t", "f", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    TStoreInfoDesc d;
    d.Description = "stale";
    d.SetText(c.text);
    EXPECT_EQ(d.SaveTime, c.time) << c.text;
    EXPECT_EQ(d.FileName, c.file) << c.text;
    EXPECT_EQ(d.Description, c.description) << c.text;
  }
  // GetText joins the three pieces with "|"; the "=" in the description is kept as it is.
  TStoreInfoDesc d{"t", "f", "d=1"};
  EXPECT_EQ(d.GetText(), "t|f|d=1");
}

TEST_F(RecentLogonTest, TheSameLogonTwiceKeepsOneEntryWithTheNewestSettings) {
  TMysqlDBLogonOption o;
  // An empty prefix selects recent_mysql_list.txt.
  o.InitRecentList("");
  EXPECT_EQ(o.RecentList->ListFileName(), (Folder() / "recent_mysql_list.txt").string());
  o.Server = "db";
  o.Username = "u";
  o.Database = "first";
  o.Password = "pw";
  o.SavePassword = true;
  o.AddToRecent("u@db:3306:a=b");
  o.Database = "second";
  // The same description again replaces its entry instead of adding a line, and its file takes the
  // new Database.
  o.AddToRecent("u@db:3306:a=b");

  EXPECT_EQ(ListLines(), 1);
  ASSERT_EQ(IniFiles().size(), 1u);
  struct stat st {};
  ::stat(IniFiles()[0].c_str(), &st);
  // The settings file keeps a saved password, and its mode is 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A fresh option (a later run) finds the entry by its description, "=" and all.
  TMysqlDBLogonOption later;
  // A new option on the same list sees the entry; the password returns because SavePassword was on
  // when it was stored.
  later.InitRecentList("");
  StringList items;
  later.FillRecentList(items);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0], "u@db:3306:a=b");
  EXPECT_EQ(later.RecentList->GetFileName("u@db:3306:a=b"), IniFiles()[0]);
  later.LoadRecent("u@db:3306:a=b");
  EXPECT_EQ(later.Database, "second");
  EXPECT_EQ(later.Password, "pw");
}

TEST_F(RecentLogonTest, TheListKeepsTwentyEntriesAndDropsTheOldestWithItsFile) {
  TMysqlDBLogonOption o;
  o.InitRecentList("");
  // Twenty-one adds against a limit of twenty push out db0 together with its settings file.
  for (int i = 0; i < 21; ++i) {
    o.Database = "db" + std::to_string(i);
    o.AddToRecent("u@h:" + o.Database);
  }
  EXPECT_EQ(ListLines(), 20);
  EXPECT_EQ(IniFiles().size(), 20u);
  EXPECT_EQ(o.RecentList->GetFileName("u@h:db0"), "");
  StringList items;
  o.FillRecentList(items);
  ASSERT_EQ(items.Count(), 20);
  // Newest first: db20 at the top, db1 at the bottom.
  EXPECT_EQ(items[0], "u@h:db20");
  EXPECT_EQ(items[19], "u@h:db1");
  for (int i = 0; i < items.Count(); ++i) {
    const std::string file = o.RecentList->GetFileName(items[i]);
    EXPECT_TRUE(std::filesystem::exists(file)) << items[i];
    TMysqlDBLogonOption back;
    // Each entry's file keeps its settings in the section named Mysql.
    back.LoadFromIni(file, "Mysql");
    EXPECT_EQ("u@h:" + back.Database, items[i]) << "each entry keeps its own settings";
  }

  // An entry whose file went missing loads as an empty section.
  std::filesystem::remove(o.RecentList->GetFileName("u@h:db5"));
  TMysqlDBLogonOption missing;
  missing.InitRecentList("");
  missing.Database = "kept?";
  // The file is gone, so the option loads as from an empty section: Database empties and Port
  // takes its default.
  missing.LoadRecent("u@h:db5");
  EXPECT_EQ(missing.Database, "");
  EXPECT_EQ(missing.Port, "3306");
}

TEST_F(RecentLogonTest, APrefixNamesAnotherList) {
  TMysqlDBLogonOption o;
  // "Dest" goes into the list name lowercased and before "mysql": recent_dest_mysql_list.txt.
  o.InitRecentList("Dest");
  EXPECT_EQ(o.RecentList->ListFileName(), (Folder() / "recent_dest_mysql_list.txt").string());
}
