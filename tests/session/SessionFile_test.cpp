// Session files: the golden files load and save back byte for byte, the earlier file is kept as
// ".bak", the section is detected from the markers, and the kind comes from the extension.
#include "core/MRUListFileStore.h"
#include "core/Prompter.h"
#include "platform/rtl/Exception.h"
#include "session/ConvertSession.h"
#include "session/SessionIni.h"
#include "session/SessionManager.h"
#include "tests/session/support/MemoryOptions.h"
#include "tests/session/support/TestEnv.h"
#include "tests/session/support/TestSessionObjectFactory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class SessionFileTest : public ::testing::Test {
protected:
  // SetUp clears the shared table registry before adding the four tables, so every test starts
  // from exactly these tables whatever earlier tests registered; each test also gets its own
  // scratch directory, which keeps the directory counts below limited to that test's files.
  void SetUp() override {
    MemoryTables().clear();
    AddMemoryTable("orders", {"Id", "Name", "Amount"}, {{"1", "a", "10"}, {"2", "b", "20"}});
    AddMemoryTable("jan", {"Id", "Name"}, {{"1", "x"}});
    AddMemoryTable("feb", {"Id", "Name", "Extra"}, {{"2", "y", "z"}});
    AddMemoryTable("mar", {"Name", "Id"}, {{"z", "3"}});
    Dir = NewScratchDir();
    Factory = NewSessionObjectFactory<TTestSessionObjectFactory>();
  }

  // Golden files are only read, never written: tests that save over a file first take a copy with
  // CopyGolden.
  std::string Golden(const std::string& Name) {
    return std::string(TABULON_TEST_DATA_DIR) + "/session/" + Name;
  }

  // Copies a golden file into the scratch directory under the same name and returns the copy's
  // path, so saves can overwrite it freely.
  std::string CopyGolden(const std::string& Name) {
    std::string Path = Dir + Name;
    WriteAll(Path, ReadAll(Golden(Name)));
    return Path;
  }

  std::string Dir;
  std::unique_ptr<TTestSessionObjectFactory> Factory;
};

// Round trip for both the one-item and the set session: load the golden, save it to a new path,
// and compare the bytes.
TEST_F(SessionFileTest, GoldenFilesLoadAndSaveBackByteForByte) {
  for (const char* Name : {"golden.xlf", "golden.xln"}) {
    SCOPED_TRACE(Name);
    auto Session = Factory->NewConvertSession(Golden(Name));
    std::string Copy = Dir + "copy_" + Name;
    Session->SaveToFile(Copy);
    EXPECT_EQ(ReadAll(Copy), ReadAll(Golden(Name)));
    // The target did not exist before the save, so there was nothing to keep as a backup.
    EXPECT_FALSE(fs::exists(Copy + ".bak")) << "a new file has no earlier version to keep";
  }
}

// Checks that parsed values land in the right model fields: the selected columns stay index
// strings ("0", "2") while the column names hold all three.
TEST_F(SessionFileTest, GoldenValuesReachTheModels) {
  auto One = Factory->NewConvertSession(Golden("golden.xlf"));
  EXPECT_EQ(One->Operation, "Load");
  EXPECT_TRUE(One->ConvertTypeOptions->IsOneToOne());
  auto& Source = *One->SourceSetOptions->SourceOptions;
  EXPECT_EQ(Source.SelectedColumns, (std::vector<std::string>{"0", "2"}));
  EXPECT_EQ(Source.ColumnNames, (std::vector<std::string>{"Id", "Name", "Amount"}));
  EXPECT_EQ(Source.SampleRows.size(), 2u);
  // The cast holds only because the test factory builds memory destination options for this kind.
  auto& Dest = static_cast<TMemoryDestOptions&>(*One->DestSetOptions->DestOptions);
  EXPECT_EQ(Dest.GetDateFormat(0), "yyyy-mm-dd");
  EXPECT_EQ(Dest.GetNullIf(1), "N/A");
  EXPECT_TRUE(Dest.IsNumericField(1));
  EXPECT_EQ(One->RowsSelectOptions->SkipRows, 2);
  EXPECT_EQ(One->MiscOptions->ErrorsToAllow, 7);
  EXPECT_EQ(One->GetItemCount(), 1);

  // The N-to-1 golden lists three items and keeps its column mapping switched on.
  auto Many = Factory->NewConvertSession(Golden("golden.xln"));
  EXPECT_TRUE(Many->ConvertTypeOptions->IsNToOne());
  EXPECT_EQ(Many->GetItemCount(), 3);
  EXPECT_TRUE(Many->SourceSetOptions->SourceOptions->MapColumns);
  EXPECT_EQ(Many->SourceSetOptions->SourceOptions->SelectedColumns, (std::vector<std::string>{"1", "0"}));
}

// Works on a copy, so the golden stays untouched while the save replaces the file.
TEST_F(SessionFileTest, SavingOverAFileKeepsTheEarlierOneAsBak) {
  std::string Path = CopyGolden("golden.xlf");
  std::string Earlier = ReadAll(Path);
  auto Session = Factory->NewConvertSession(Path);
  Session->MiscOptions->ErrorsToAllow = 3;
  Session->SaveToFile(Path);
  EXPECT_EQ(ReadAll(Path + ".bak"), Earlier);
  // Finding the new line shows the changed value was written, not just the old text copied.
  EXPECT_NE(ReadAll(Path).find("ErrorsToAllow=3\n"), std::string::npos);

  // A second save replaces the older ".bak"; no temporary file stays behind.
  std::string Second = ReadAll(Path);
  Session->MiscOptions->ErrorsToAllow = 4;
  Session->SaveToFile(Path);
  EXPECT_EQ(ReadAll(Path + ".bak"), Second);
  // Exactly two entries, the session and its ".bak", means no temporary file was left; a third
  // entry would fail the count.
  int Files = 0;
  for ([[maybe_unused]] const auto& E : fs::directory_iterator(Dir))
    ++Files;
  EXPECT_EQ(Files, 2);
}

// An unknown section is appended and the mode is narrowed to owner read/write, to show that a save
// keeps both in the new file and in the ".bak".
TEST_F(SessionFileTest, SavingKeepsOtherSectionsAndTheFileMode) {
  std::string Path = CopyGolden("golden.xlf");
  WriteAll(Path, ReadAll(Path) + "\n[TargetDB]\nServer=db.example\n");
  fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write);
  auto Session = Factory->NewConvertSession(Path);
  Session->SaveToFile(Path);
  EXPECT_NE(ReadAll(Path).find("[TargetDB]\nServer=db.example\n"), std::string::npos);
  // Masking with perms::all keeps only the nine permission bits, so set-id or sticky bits cannot
  // affect the comparison.
  EXPECT_EQ(fs::status(Path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(Path + ".bak").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// The save must fail before it touches the disk: the file keeps its bytes and no ".bak" or
// temporary file appears, so only one entry remains.
TEST_F(SessionFileTest, AFailedSaveLeavesTheFileAsItWas) {
  std::string Path = CopyGolden("golden.xlf");
  std::string Earlier = ReadAll(Path);
  auto Session = Factory->NewConvertSession(Path);
  // A column entry that is not a number stops the save inside the models.
  Session->SourceSetOptions->SourceOptions->SelectedColumns = {"x"};
  EXPECT_THROW(Session->SaveToFile(Path), EConvertError);
  EXPECT_EQ(ReadAll(Path), Earlier);
  int Files = 0;
  for ([[maybe_unused]] const auto& E : fs::directory_iterator(Dir))
    ++Files;
  EXPECT_EQ(Files, 1);
}

// Marker matching ignores letter case and follows a fixed priority, not file order: "[convert]"
// then "[load]" gives Load, and "[export]" then "[import]" gives Import; a bracketed word inside a
// value or an empty file gives "".
TEST_F(SessionFileTest, SectionMarkersDecideInTheirOwnOrder) {
  struct Case {
    const char* Text;
    const char* Section;
  } Cases[] = {
      {"[Load]\nA=1\n", "Load"},
      {"[LOAD]\nA=1\n", "Load"},
      {"[unload]\n", "Unload"},
      {"[Import]\n", "Import"},
      {"[export]\n", "Export"},
      {"[Convert]\n", "Convert"},
      {"[convert]\nA=1\n[load]\nB=2\n", "Load"},
      {"[export]\n[import]\n", "Import"},
      {"[Other]\nA=[loads]\n", ""},
      {"", ""},
  };
  // Every case rewrites the same path, so each detection sees only that case's text.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::string Path = Dir + "s.xlf";
    WriteAll(Path, C.Text);
    EXPECT_EQ(DetectSessionSection(Path), C.Section);
  }
}

// substr(6) drops the golden's leading "[Load]" (six characters); the same body under "[LOAD]"
// still yields ErrorsToAllow 7.
TEST_F(SessionFileTest, LoadingReadsTheDetectedSection) {
  // The registered kind names the section; its letter case in the file does not matter.
  std::string Text = ReadAll(Golden("golden.xlf"));
  std::string Path = Dir + "upper.xlf";
  WriteAll(Path, "[LOAD]" + Text.substr(6));
  EXPECT_EQ(Factory->NewConvertSession(Path)->MiscOptions->ErrorsToAllow, 7);

  // A session without a registered section reads the one the file holds.
  Path = Dir + "convert.xlf";
  // A session created by kind, with no section of its own, takes "Convert" from the file and reads
  // LoadRows 100 from it.
  WriteAll(Path, "[Convert]" + Text.substr(6));
  TConvertSession Fresh(*Factory, TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  Fresh.LoadFromFile(Path);
  EXPECT_EQ(Fresh.Operation, "Convert");
  EXPECT_EQ(Fresh.RowsSelectOptions->LoadRows, 100);

  // A file without any marker reads the section with the empty name: every key missing.
  Path = Dir + "none.xlf";
  // With no marker the section name is empty, so no key is found, the load throws, and Operation
  // stays "".
  WriteAll(Path, "[Other]\nLoadRows=5\n");
  TConvertSession Empty(*Factory, TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  EXPECT_THROW(Empty.LoadFromFile(Path), Exception) << "the source named nowhere cannot be opened";
  EXPECT_EQ(Empty.Operation, "");
}

// Strip erases a key's line from "Key=" through its newline, inclusive; each stripped key must be
// present in the golden.
TEST_F(SessionFileTest, KindComesFromTheExtensionWhenTheFileLacksIt) {
  std::string Text = ReadAll(Golden("golden.xln"));
  auto Strip = [&](const std::string& Key) {
    auto Pos = Text.find(Key + "=");
    Text.erase(Pos, Text.find('\n', Pos) + 1 - Pos);
  };
  Strip("ConvertType");
  Strip("SourceType");
  Strip("DestType");
  std::string Path = Dir + "nokind.xln";
  WriteAll(Path, Text);
  // With the kind stripped the file alone yields nullptr, yet the factory still builds an N-to-1
  // session from the ".xln" extension.
  EXPECT_EQ(TConvertTypeOptions::CreateFromSessionFile(Path), nullptr);
  auto Session = Factory->NewConvertSession(Path);
  EXPECT_EQ(Session->ConvertTypeOptions->ConvertType, "MemorySetToMemTable");
  EXPECT_TRUE(Session->ConvertTypeOptions->IsNToOne());
  EXPECT_EQ(Session->GetItemCount(), 3);
}

// A hand-written file with its kind but without its two sides takes them from the kind: the
// destination type decides, among other things, whether dates are detected.
TEST_F(SessionFileTest, SidesComeFromTheKindWhenTheFileLacksThem) {
  // Removes only the two side types and keeps ConvertType, so the sides must be rebuilt from the
  // kind.
  std::string Text = ReadAll(Golden("golden.xln"));
  for (const char* Key : {"SourceType", "DestType"}) {
    auto Pos = Text.find(std::string(Key) + "=");
    Text.erase(Pos, Text.find('\n', Pos) + 1 - Pos);
  }
  std::string Path = Dir + "nosides.xln";
  WriteAll(Path, Text);
  auto Session = Factory->NewConvertSession(Path);
  EXPECT_EQ(Session->ConvertTypeOptions->SourceType, "MemorySet");
  EXPECT_EQ(Session->ConvertTypeOptions->DestType, "MemTable");
  EXPECT_EQ(Session->GetItemCount(), 3);
}

// 13 is the length of "MapColumns=1\n", so the copy lacks just that line, as a file from before
// the column settings would.
TEST_F(SessionFileTest, SetSessionsCompareTheirChoiceAndKeepDefaultsOfOldFiles) {
  // An N-to-1 file written before the column settings existed keeps the defaults.
  std::string Text = ReadAll(Golden("golden.xln"));
  auto Pos = Text.find("MapColumns=1\n");
  std::string Path = Dir + "old.xln";
  WriteAll(Path, Text.substr(0, Pos) + Text.substr(Pos + 13));
  auto Old = Factory->NewConvertSession(Path);
  auto& Source = *Old->SourceSetOptions->SourceOptions;
  EXPECT_FALSE(Source.MapColumns);
  EXPECT_TRUE(Source.SelectedColumnNames.empty());
  EXPECT_TRUE(Source.SelectedColumns.empty());

  // Sessions that differ only in their column selection are equal on the source set.
  auto Golden1 = Factory->NewConvertSession(Golden("golden.xln"));
  // Source-set equality ignores column selection: the golden maps columns and the old file does
  // not, yet they compare equal until a choice item is removed.
  EXPECT_TRUE(Golden1->SourceSetOptions->IsEqual(*Old->SourceSetOptions));
  // Reaches the memory choice list through the N-item source set; the casts match what the test
  // factory builds for MemorySetToMemTable.
  auto& Choice = static_cast<TMemoryChoiceOptions&>(
      *static_cast<TNItemSourceSetOptions&>(*Old->SourceSetOptions).ChoiceOptions);
  Choice.Items.pop_back();
  EXPECT_FALSE(Golden1->SourceSetOptions->IsEqual(*Old->SourceSetOptions));
}

// A session made from a kind has no operation, and saving writes it under "[Convert]"; rfind(...,
// 0) == 0 tests that the file starts with that text.
TEST_F(SessionFileTest, NewSessionWithoutOperationIsSavedUnderConvert) {
  TConvertSession Session(*Factory, TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  static_cast<TMemorySourceOptions&>(*Session.SourceSetOptions->SourceOptions).MemorySource = "orders";
  std::string Path = Dir + "new.xlf";
  Session.SaveToFile(Path);
  EXPECT_EQ(ReadAll(Path).rfind("[Convert]\nConvertType=MemoryToMemTable\n", 0), 0u);
}

// A loaded session starts unmodified, counts as changed after an edit, and unmodified again after
// a save; a fresh session counts as modified, and as empty until it has a target table.
TEST_F(SessionFileTest, ModifiedEmptyAndEqual) {
  std::string Path = CopyGolden("golden.xlf");
  auto Session = Factory->NewConvertSession(Path);
  EXPECT_FALSE(Session->IsModified());
  EXPECT_FALSE(Session->IsEmpty()) << "a session with a file is never empty";
  auto Other = Factory->NewConvertSession(Path);
  EXPECT_TRUE(Session->IsEqual(*Other));

  Session->RowsSelectOptions->LoadRows = 5;
  EXPECT_TRUE(Session->IsModified());
  Session->SaveToFile(Path);
  EXPECT_FALSE(Session->IsModified());
  Session->SourceSetOptions->SourceOptions->MapColumns = true;
  EXPECT_TRUE(Session->IsModified());

  TConvertSession Fresh(*Factory, TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  EXPECT_TRUE(Fresh.IsModified());
  EXPECT_TRUE(Fresh.IsEmpty()) << "no target yet";
  static_cast<TMemoryDestOptions&>(*Fresh.DestSetOptions->DestOptions).TableName = "t";
  EXPECT_FALSE(Fresh.IsEmpty());
  // The display name joins the source and destination descriptions with "\r\n"; the source part is
  // blank because no memory source is set.
  EXPECT_EQ(Fresh.GetDisplayName(), "From : From Memory: \r\nTo : To Memory: t");
}

// The global manager is set for this test and reset to nullptr at its end; loading a session
// registers its path among the saved tasks.
TEST_F(SessionFileTest, SessionManagerAsksOnlyForChangedSessions) {
  TSessionManager Manager;
  CurrentSessionManager = &Manager;
  std::string Path = CopyGolden("golden.xlf");
  auto Session = Factory->NewConvertSession(Path);
  EXPECT_TRUE(Manager.GetSavedTasks()->Contains(Path)) << "a loaded session joins the saved tasks";

  TScriptedPrompter Prompter;
  // The scope sends every prompt to the scripted prompter, whose Asked list records each question
  // with its kind and buttons.
  TPrompterScope Scope(Prompter);
  // The session is unchanged, so no question is asked and the call returns false.
  EXPECT_FALSE(Manager.AskSaveChanges(*Session));
  EXPECT_TRUE(Prompter.Asked.empty());
  Session->MiscOptions->LogFile = "other.log";
  Prompter.Answers = {TPromptButton::Yes, TPromptButton::No};
  EXPECT_TRUE(Manager.AskSaveChanges(*Session));
  ASSERT_EQ(Prompter.Asked.size(), 1u);
  EXPECT_EQ(Prompter.Asked[0].Text, "Save changed session now?\r\n" + Path);
  EXPECT_EQ(Prompter.Asked[0].Kind, TPromptKind::Confirmation);
  EXPECT_EQ(Prompter.Asked[0].Buttons, (std::vector<TPromptButton>{TPromptButton::Yes, TPromptButton::No}));
  EXPECT_FALSE(Manager.AskSaveChanges(*Session));
  CurrentSessionManager = nullptr;
}

} // namespace
