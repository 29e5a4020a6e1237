// The load-option dialog's values: the column types of new MySQL tables with the default one,
// and the decimal separator, stored in config.ini [DBImport].
#include "database/LoadOptions.h"

#include "core/AppSettings.h"
#include "database/DBImportSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "tests/core/TempConfig.h"

#include <gtest/gtest.h>

#include <algorithm>

// Read takes the types of the named database's table creator and the loaded settings. Under
// TempConfig the separator reads ".", and the default type has to be one of the listed types.
TEST(LoadOptions, ReadsTheTypesAndStoresTheChoice) {
  TempConfig Config;
  TDBImportSettings::Load();
  TLoadOptions O = TLoadOptions::Read("MySQL");
  ASSERT_FALSE(O.FieldTypes.empty());
  EXPECT_NE(std::find(O.FieldTypes.begin(), O.FieldTypes.end(), O.DefaultFieldType), O.FieldTypes.end());
  EXPECT_EQ(O.DecimalSeparator, ".");
  EXPECT_TRUE(TLoadOptions::Read("Oracle").FieldTypes.empty()) << "no table creator, no types";

  TLoadOptions::Save("text", ",");
  platform::rtl::IniFile Ini(GetAppDataDir() + "config.ini");
  EXPECT_EQ(Ini.ReadString("DBImport", "DefaultFieldType", ""), "text");
  EXPECT_EQ(Ini.ReadString("DBImport", "DecimalSeparator", ""), ",");
  // An empty separator leaves the stored "," alone, which a fresh IniFile then reads back from
  // disk.
  TLoadOptions::Save("text", "");
  EXPECT_EQ(
      platform::rtl::IniFile(GetAppDataDir() + "config.ini").ReadString("DBImport", "DecimalSeparator", ""),
      ",")
      << "an empty separator keeps the current one";
  // Puts the shared settings back to "." and no default type so that later tests start clean.
  TDBImportSettings::DecimalSeparator() = '.';
  TDBImportSettings::DefaultFieldType().clear();
}
