#include "source/WorkbookFileKinds.h"

#include "platform/rtl/StrUtils.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/readers/SpreadFormats.h"

#include <algorithm>

std::vector<std::string> WorkbookFileMasks() {
  RegisterAllSpreadFormats();
  std::vector<std::string> Masks;
  for (TsSpreadFormatID Id : GetSpreadFormats(faRead)) {
    const TsSpreadFormatData* Data = SpreadFormatRegistry().FindFormatData(Id);
    if (!Data) continue;
    for (const std::string& Ext : Data->FileExtensions) {
      // The wiki-table kinds are known by internal names (".wikitable_pipes") that no file a
      // user has carries: the lists show the kinds a user knows.
      if (Ext.find('_') != std::string::npos) continue;
      const std::string Mask = "*" + platform::rtl::LowerCase(Ext);
      if (std::find(Masks.begin(), Masks.end(), Mask) == Masks.end()) Masks.push_back(Mask);
    }
  }
  return Masks;
}

std::string WorkbookFolderFilter() {
  std::string Out;
  for (const std::string& Mask : WorkbookFileMasks())
    Out += (Out.empty() ? "" : ";") + Mask;
  return Out;
}

std::string WorkbookFileFilter() {
  return "Workbooks|" + WorkbookFolderFilter() + "|All files|*";
}
