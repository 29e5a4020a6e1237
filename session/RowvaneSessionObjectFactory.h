#pragma once
// The spreadsheet family's session object factory: ".xlf" sessions import one workbook into
// one table ("ExcelToTable"), ".xln" sessions every workbook of a folder ("ExcelSetToTable").
// The layers that implement a kind register its creator here ("Excel" source options and
// folder choice, "Table" destination); any other kind raises the factory's kind error.
#include "session/ConvertSessionObjectFactory.h"

#include <functional>

class TRowvaneSessionObjectFactory : public TConvertSessionObjectFactory {
public:
  using TSourceOptionsCreator = std::function<std::unique_ptr<TSourceOptions>()>;
  using TChoiceOptionsCreator = std::function<std::unique_ptr<TSourceSetChoiceOptions>()>;
  using TDestOptionsCreator = std::function<std::unique_ptr<TDestOptions>()>;

  static void RegisterSourceOptions(const std::string& SourceType, TSourceOptionsCreator Creator);
  static void RegisterSourceSetChoiceOptions(const std::string& SourceType, TChoiceOptionsCreator Creator);
  static void RegisterDestOptions(const std::string& DestType, TDestOptionsCreator Creator);

  void RegisterSessionTypes() override;
  void RegisterFileSettings() override;
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& SourceType) override;
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& SourceType) override;
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& DestType) override;
  std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string& DestType) override;
  std::unique_ptr<TSourceItemMapSide> NewSourceItemMapSide() override;
  std::unique_ptr<TDestItemMapSide> NewDestItemMapSide() override;
};
