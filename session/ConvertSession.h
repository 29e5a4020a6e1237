#pragma once
// A conversion task: the ordered option objects of one session file and the convert item that
// the converter runs.
#include "session/ConvertItem.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"
#include "session/TaskSession.h"

#include <memory>
#include <vector>

class TConvertSessionObjectFactory;

class TConvertSession : public TTaskSession {
public:
  // The set and item-map options come from the factory for the options' conversion kind.
  TConvertSession(TConvertSessionObjectFactory& Factory, std::unique_ptr<TConvertTypeOptions> Options);

  std::vector<std::unique_ptr<TDataConvertModel>> Models; // in file order
  TConvertTypeOptions* ConvertTypeOptions;                // Models[0]
  TSourceSetOptions* SourceSetOptions;                    // Models[1]
  TDestSetOptions* DestSetOptions;                        // Models[2]
  TItemMapOptions* ItemMapOptions;                        // Models[3]
  TConvertRowsSelectOptions* RowsSelectOptions;           // Models[4]
  TConvertMiscOptions* MiscOptions;                       // Models[5]
  std::unique_ptr<TConvertItem> ConvertItem;              // freed before the models

  void SaveModels(const std::string& AFileName) override;
  void LoadFromFile(const std::string& AFileName) override;
  bool IsEqual(const TTaskSession& Other) override;
  bool IsEmpty() override;
  std::unique_ptr<TTaskSession> Clone() override;
  std::string GetDescription() override;

  int GetItemCount() { return ItemMapOptions->GetItemCount(); }
  // Prepares item Index for a run.
  void ConfigOne(int Index);
  bool NeedConvertData() { return ConvertItem->NeedConvertData(); }
  void AfterConvertOne(int Index) { ItemMapOptions->AfterConvertItem(Index); }
  void LogModels();

  TConvertSessionObjectFactory& GetFactory() { return *Factory; }

private:
  void CheckLogFile();

  TConvertSessionObjectFactory* Factory;
};

// The data files a session file names, read from its section without loading the session: the
// source file ("source", key "SourceFile", else "DataFile") and the output file ("destination",
// key "DestFile"), as written; entries without a name are left out.
struct TSessionDataFile {
  std::string Role;
  std::string Path;
};
std::vector<TSessionDataFile> ReadSessionDataFiles(const std::string& FileName);
