#pragma once
// The first model of every session: the conversion kind ("ExcelToTable") and from it the source
// and destination kinds. A kind whose name contains "Set" names a set of items, which tells the
// three shapes apart: 1 to 1, N to 1 and N to N.
#include "session/DataConvertModel.h"

#include <memory>
#include <string>

class TConvertTypeOptions : public TDataConvertModel {
public:
  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  std::string SourceStoreType; // "File", "Url" or empty

  // SourceType and DestType from the text before and after the first "To".
  static std::unique_ptr<TConvertTypeOptions> CreateFromConvertType(const std::string& ConvertType);
  // The options stored in a session file; none when the file has no session section or the
  // stored source or destination kind is empty.
  static std::unique_ptr<TConvertTypeOptions> CreateFromSessionFile(const std::string& FileName);
  // The destination file type of a session file of the unload kinds.
  static std::string ReadUnloadDestType(const std::string& FileName);

  std::unique_ptr<TConvertTypeOptions> Copy() const;
  void LoadSourceStoreType(const std::string& FileName);

  void SaveToFile(const std::string& FileName, const std::string& Section) override;
  void LoadFromFile(const std::string& FileName, const std::string& Section) override;
  bool IsEqual(const TDataConvertModel& Other) const override;

  bool IsOneToOne() const;
  bool IsNToOne() const;
  bool IsNToN() const;
  std::string GetInfoText() const;
};

// "Set" occurs anywhere in the name (case-sensitive).
bool IsSetType(const std::string& Name);
// The text before the first "Set" of a set type; other names unchanged.
std::string RemoveSetSuffix(const std::string& Name);
// The plural word for the items of a set: "tables", "collections" or "files".
std::string GetSetItemKind(const std::string& Name);
bool IsFileSetType(const std::string& Name);

// The convert-type options of the session being edited or run (set by the wizard and by the
// command-line run); not owned.
extern TConvertTypeOptions* CurrentConvertTypeOptions;
