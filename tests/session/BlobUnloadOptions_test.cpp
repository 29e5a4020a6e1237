/*
 * Tests how TBlobUnloadOptions names blob files, keeps SaveBlob inside its root without
 * overwriting files it did not write or following links, and loads and saves its session keys.
 */
#include "session/BlobUnloadOptions.h"

#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

// With the default group size of 1000, number 1234 falls in group 1234 / 1000 = 1; both parts are
// zero-padded to eight digits.
TEST(BlobUnloadOptions, NumberedFilesInGroupFolders) {
  TBlobUnloadOptions O;
  O.FolderRoot = "/out";
  EXPECT_EQ(O.GetFileName(1234), "/out/00000001/00001234");
  EXPECT_EQ(O.GetBlobFileName(1234, "photo"), "/out/00000001/00001234.photo.blob");
  O.FolderFileCount = 0; // a count that would divide by zero groups by the default
  // 2500 / 1000 = 2 with the default count.
  EXPECT_EQ(O.GetFileName(2500), "/out/00000002/00002500");
}

TEST(BlobUnloadOptions, FilesStayInsideTheFolderAndAreNotOverwritten) {
  std::string Root = NewScratchDir() + "blobs";
  TBlobUnloadOptions O;
  O.FolderRoot = Root;
  // 12 / 10 = 1, so file 12 goes under 00000001.
  O.FolderFileCount = 10;
  // Field names that hold slashes or dots or point elsewhere must still give a file directly in
  // the group folder.
  for (const char* Field : {"../x", "/etc/passwd", "a/../../b", "..", "ok"}) {
    std::string Name = O.SaveBlob(12, Field, "data");
    EXPECT_EQ(Name.rfind(Root + "/00000001/00000012.", 0), 0u) << Field;
    // Root.size() + 10 is just past "/00000001/", so no slash may follow inside the file name.
    EXPECT_EQ(Name.find('/', Root.size() + 10), std::string::npos) << Name;
    EXPECT_EQ(ReadAll(Name), "data");
  }
  // Written again in the same run: replaced. A file this run did not write: refused.
  std::string Name = O.SaveBlob(12, "ok", "new");
  EXPECT_EQ(ReadAll(Name), "new");
  // A file this object did not write, with the name that number 13 would take.
  WriteAll(Root + "/00000001/00000013.ok.blob", "theirs");
  EXPECT_THROW(O.SaveBlob(13, "ok", "mine"), std::exception);
  EXPECT_EQ(ReadAll(Root + "/00000001/00000013.ok.blob"), "theirs");
  TBlobUnloadOptions Other;
  Other.FolderRoot = Root;
  Other.FolderFileCount = 10;
  // A second object is another run, so even a file the first object wrote is refused to it.
  EXPECT_THROW(Other.SaveBlob(12, "ok", "x"), std::exception);
  // A link in place of a file or of a group folder is not followed.
  ASSERT_EQ(symlink((Root + "/elsewhere").c_str(), (Root + "/00000001/00000014.ok.blob").c_str()), 0);
  EXPECT_THROW(O.SaveBlob(14, "ok", "x"), std::exception);
  ASSERT_EQ(mkdir((Root + "/../outside").c_str(), 0700), 0);
  // Group folder 00000005, where 55 / 10 falls, is a link to a folder outside the root.
  ASSERT_EQ(symlink((Root + "/../outside").c_str(), (Root + "/00000005").c_str()), 0);
  EXPECT_THROW(O.SaveBlob(55, "ok", "x"), std::exception);
  struct stat St {};
  // Nothing was written through the link.
  EXPECT_NE(stat((Root + "/../outside/00000055.ok.blob").c_str(), &St), 0);
}

TEST(BlobUnloadOptions, SessionKeysAndDefaults) {
  std::string File = NewScratchDir() + "s.ini";
  // The section has no FolderFileCount key, so it keeps the default of 1000.
  WriteAll(File, "[Lob]\nToSeparateFile=1\nFolderRoot=/data/lobs\n");
  TBlobUnloadOptions O;
  O.LoadFromFile(File, "Lob");
  EXPECT_TRUE(O.ToSeparateFile);
  EXPECT_EQ(O.FolderRoot, "/data/lobs");
  EXPECT_EQ(O.FolderFileCount, 1000);
  O.FolderFileCount = 50;
  O.ExportBlob = true;
  // Saved under another section and loaded back, every compared field must come back the same.
  O.SaveToFile(File, "Lob2");
  TBlobUnloadOptions Back;
  Back.LoadFromFile(File, "Lob2");
  EXPECT_TRUE(Back.IsEqual(O));
  TBlobUnloadOptions Copy;
  Copy.Assign(O);
  EXPECT_TRUE(Copy.IsEqual(O));
  // IsEqual compares FolderFileCount, so a change of 1 is seen.
  Copy.FolderFileCount = 51;
  EXPECT_FALSE(Copy.IsEqual(O));
}
