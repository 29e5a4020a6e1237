#pragma once
// The spreadsheet family's session object factory: ".xlf" sessions import one workbook into
// one table ("ExcelToTable"), ".xln" sessions every workbook of a folder ("ExcelSetToTable").
// The layers that implement a kind register its creator here ("Excel" source options and
// folder choice, "Table" destination); any other kind raises the factory's kind error.
#include "session/ConvertSessionObjectFactory.h"
#include "session/DestDataViewer.h"

#include <functional>

class TRowvaneSessionObjectFactory : public TConvertSessionObjectFactory {
public:
  using TSourceOptionsCreator = std::function<std::unique_ptr<TSourceOptions>()>;
  using TChoiceOptionsCreator = std::function<std::unique_ptr<TSourceSetChoiceOptions>()>;
  using TDestOptionsCreator = std::function<std::unique_ptr<TDestOptions>()>;
  using TDestDataViewerCreator = std::function<std::unique_ptr<TDestDataViewer>()>;

  static void RegisterSourceOptions(const std::string& SourceType, TSourceOptionsCreator Creator);
  static void RegisterSourceSetChoiceOptions(const std::string& SourceType, TChoiceOptionsCreator Creator);
  static void RegisterDestOptions(const std::string& DestType, TDestOptionsCreator Creator);
  // The viewer of a destination kind, found by the kind without its "Set" suffix.
  static void RegisterDestDataViewer(const std::string& DestType, TDestDataViewerCreator Creator);

  void RegisterSessionTypes() override;
  void RegisterFileSettings() override;
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& SourceType) override;
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& SourceType) override;
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& DestType) override;
  std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string& DestType) override;
  std::unique_ptr<TSourceItemMapSide> NewSourceItemMapSide() override;
  std::unique_ptr<TDestItemMapSide> NewDestItemMapSide() override;
  // "TRowvaneSessionObjectFactory.NewDestDataViewerError DestType: <kind>" for a kind without one.
  std::unique_ptr<TDestDataViewer> NewDestDataViewer(const std::string& DestType);
};
