// Saving a session under a typed name, and the batch file asked for on the way.
#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "session/SessionSaver.h"
#include "tests/session/support/CmdLineTestEdition.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionSaverTest, TypedNamesAreCompleted) {
  std::string Dir = NewScratchDir();
  struct Case {
    std::string Typed, Name, Error;
  } Cases[] = {
      {"my load", GetAppDataDir() + "my_load.xlf", ""},
      {Dir + "with space.xln", Dir + "with space.xln", ""},
      {Dir + "noext", Dir + "noext.xlf", ""},
      {"  ", "  ", "Please choose/enter Sessoin file."},
      {Dir + "no/such/folder/x.xlf", Dir + "no/such/folder/x.xlf",
       "Can not create Session file \"" + Dir +
           "no/such/folder/x.xlf\": No such file or directory, please select "
           "another file."},
  };
  for (const auto& C : Cases) {
    std::string Name = C.Typed;
    EXPECT_EQ(ValidateSessionFileName(Name, "xlf"), C.Error) << C.Typed;
    EXPECT_EQ(Name, C.Name);
    EXPECT_EQ(platform::rtl::FileExists(Name), C.Error.empty());
  }
}

class TScriptedDialog : public ISessionSaveDialog {
public:
  bool Save = true, Batch = false;
  std::string Name, Description, Preset_;
  void Preset(const std::string& FileName, const std::string&, const std::string& Ext,
              const std::string& Desc) override {
    Preset_ = FileName + "|" + Ext;
    Description = Desc;
  }
  bool Execute() override { return Save; }
  std::string GetFileName() override { return Name; }
  bool GetMakeBatch() override { return Batch; }
};

TEST(SessionSaverTest, SavesOnlyWhenTheUserSaves) {
  std::string Dir = NewScratchDir();
  MemoryTables().clear();
  AddTenRowTable();
  auto Factory = NewSessionObjectFactory<TCmdLineTestFactory>();
  auto S = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  S->SetSessionFileSetting(Factory->GetFileSetting("MemoryToMemTable"));
  for (bool Save : {false, true}) {
    TScriptedDialog D;
    D.Save = Save;
    D.Batch = true;
    D.Name = Dir + "saved.xlf";
    TSessionSaver Saver(S.get());
    EXPECT_EQ(Saver.SaveWithDialog(D), Save);
    EXPECT_EQ(Saver.MakeBatch, Save);
    EXPECT_EQ(platform::rtl::FileExists(D.Name), Save);
    EXPECT_EQ(D.Description.substr(0, 14), "Save Session (");
    EXPECT_EQ(D.Description.find("\r\n"), std::string::npos);
  }
}

} // namespace
