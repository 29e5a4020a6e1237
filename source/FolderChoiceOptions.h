#pragma once
// The set of an N-to-1 import: every file of a data folder that matches a filter (with its
// sub-folders when asked), read in turn by the same file-source options into one target. An
// item is named by its path relative to the data folder ("sub/book.xlsx"). After the run the
// files that converted without error can be moved to another folder.
// Session keys: "DataFolder", "Recursive", "Filter" (older: "Ext"), "MoveFiles",
// "MoveToFolder", "FileNameAsColumn".
#include "session/SourceSetChoiceOptions.h"
#include "source/FolderScanner.h"

#include <string>
#include <unordered_map>
#include <vector>

class TFolderChoiceOptions : public TSourceSetChoiceOptions {
public:
  std::string DataFolder;
  std::string Filter = "*.*";
  bool Recursive = false;
  bool FileNameAsColumn = false;
  bool WithoutFileExt = false; // not kept in the session file
  bool MoveFiles = false;
  std::string MoveToFolder;
  std::vector<std::string> Items; // the found files, relative to DataFolder
  TFolderScanner Scanner;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  // Scans the folder as well (AfterLoad).
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  // Same folder, filter and recursion; what happens after the run does not make another set.
  bool IsEqual(const TDataConvertModel& Other) const override;
  void AfterLoad() override;
  std::string GetDescription() override;

  // A path inside DataFolder gives its relative path; any other text is returned unchanged.
  std::string GetItemName(const std::string& Path) override;
  // A relative name gives the path inside DataFolder; an absolute path is returned unchanged.
  std::string GetItemPath(const std::string& Name) override;
  // The first non-empty file; '' when the folder holds none.
  std::string GetCurrentItem() override { return Scanner.FirstFile; }
  int GetItemCount() override { return Scanner.FileCount; }
  // Points file-source options at found file Index (raises when there is no such file).
  void SelectItem(TSourceOptions& SourceOptions, int Index) override;
  // -1 when the name is not one of the found files.
  int IndexOfItem(const std::string& Name) override;
  std::vector<std::string> GetItemList() override { return Items; }
  std::string GetItemsText() override { return DataFolder; }
  std::string GetDestItemName(const std::string& SourceName) override { return GetItemTitle(SourceName); }
  // Moves the files of the items that converted without error (when MoveFiles is on). The
  // texts are the source descriptions of the run ("<path>" or "<path> sheet: <name>").
  void AfterConvertItems(const std::vector<std::string>& Succeeded) override;

  void Scan();
  void BuildItems();
  // The item name without its extension.
  std::string GetItemTitle(const std::string& Path);
  // Moves each file into MoveToFolder under its own name, or under "name (1).ext", "name (2).ext"
  // ... when that is taken: a file already there is never replaced. Each move is logged at
  // debug level, a failed one as a warning; the other files are still moved.
  void MoveConvertedFiles(const std::vector<std::string>& Files);

private:
  std::unordered_map<std::string, int> FileIndex; // normalised path -> position in Scanner.Files
  std::string PathOfConvertedItem(const std::string& Text) const;
};

// Registers the folder set of workbooks ("Excel") with the family's session object factory.
void RegisterFolderChoiceOptions();
