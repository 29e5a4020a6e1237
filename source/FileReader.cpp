/*
 * Holds what file readers share. SetFileName checks the file and, when the reader wants it, takes
 * the line count from a process-wide cache. The optional "FileName" column is served here as the
 * last index, and every other column is passed to the subclass's GetFileValue.
 */
#include "source/FileReader.h"

#include "core/DebugHelper.h"
#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "source/LineCounter.h"
#include "source/TextFileHelpers.h"

void TFileReader::SetFileName(const std::string& Path) {
  long long Size = FileSizeOf(Path);
  if (Size < 0) throw Exception("Can not find file: " + Path);
  if (Size == 0) throw Exception("The file is empty: " + Path);
  FileName = Path;
  if (NeedLineCount()) {
    TCountLineResult Count = TFileLineCountCache::Instance().GetLineCount(FileName);
    // The cached count can exceed an int, so it is clamped to 2,147,483,647.
    LineCount = static_cast<int>(std::min<long long>(Count.LineCount, 0x7FFFFFFF));
    LineCountEstimated = Count.LineCountEstimated;
  }
}

int TFileReader::GetFieldCount() {
  return static_cast<int>(FieldNames.size()) + (FileNameAsColumn ? 1 : 0);
}

std::string TFileReader::GetFieldName(int I) {
  // The extra column's index is FieldNames.size(), one past the file's own columns, and it is
  // checked before the bounds.
  if (FileNameAsColumn && I == static_cast<int>(FieldNames.size())) return "FileName";
  if (I < 0 || I >= static_cast<int>(FieldNames.size()))
    throw EListError("List index out of bounds (" + std::to_string(I) + ")");
  return FieldNames[I];
}

std::string TFileReader::GetValue(int I) {
  if (FileNameAsColumn && I == static_cast<int>(FieldNames.size())) {
    std::string Name = platform::rtl::ExtractFileName(FileName);
    return WithoutFileExt ? RemoveFileExt(Name) : Name;
  }
  return GetFileValue(I);
}

std::string TFileReader::GetSourceDesc() {
  return "From File: " + FileName;
}

std::string TFileReader::GetBadFileName() {
  // The file is CSV whatever the source: it is named so, and opens as CSV again.
  return RemoveFileExt(FileName) + "_bad.csv";
}

void TFileReader::LogFileInfo() {
  // The logged-key set turns this into a no-op for a file that was already logged.
  if (TDebugHelper::IsKeyLogged(FileName)) return;
  TLogger* Log = TLog::GetGlobalLogger();
  Log->Debug(FileName);
  Log->Debug(FileSizeText(FileName));
  if (NeedLineCount()) Log->Debug(std::to_string(LineCount) + " lines");
  if (NeedLogFileText()) Log->Debug(PreviewText(FileName, LineCount));
  TDebugHelper::AddLoggedKey(FileName);
}
