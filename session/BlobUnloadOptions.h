#pragma once
// The session options that make a database reader write large-object values to numbered files
// instead of passing them as text: FolderRoot/<8-digit group>/<8-digit row>.<field>.blob, a group
// sub-folder per FolderFileCount rows.
//
// The files stay inside FolderRoot whatever the field name holds (a "/" in it cannot name another
// folder), a group folder that is a link is refused, and a file that this object did not create
// in this run is never overwritten.
#include "session/LobConvertOptions.h"

#include <string>
#include <string_view>
#include <unordered_set>

class TBlobUnloadOptions : public TLobConvertOptions {
public:
  bool ToSeparateFile = false;
  std::string FolderRoot;
  int FolderFileCount = 1000;

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;
  void Assign(const TBlobUnloadOptions& Other);

  // FolderRoot/<group>/<row>, without the field part; Row is 0-based.
  std::string GetFileName(int Row) const;
  // The full name of the file of one field: GetFileName + "." + the field name (with "/" and
  // control characters replaced by "_") + ".blob".
  std::string GetBlobFileName(int Row, const std::string& FieldName) const;
  // Creates FolderRoot and the row's group folder when missing; raises when the group folder is
  // not a real folder.
  void EnsureFolder(int Row) const;
  // Writes the content to the field's file and returns its name. Raises when the file exists and
  // was not written by this object before.
  std::string SaveBlob(int Row, const std::string& FieldName, std::string_view Content);

private:
  int GroupSize() const { return FolderFileCount > 0 ? FolderFileCount : 1000; }
  std::string GroupFolder(int Row) const;
  std::unordered_set<std::string> Written;
};
