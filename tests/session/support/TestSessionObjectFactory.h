#pragma once
// The test edition's factory: ".xlf" is "MemoryToMemTable" (one in-memory table into one
// destination), ".xln" is "MemorySetToMemTable" (several tables into one destination).
#include "session/ConvertSessionObjectFactory.h"

class TTestSessionObjectFactory : public TConvertSessionObjectFactory {
public:
  void RegisterSessionTypes() override;
  void RegisterFileSettings() override;
  std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& SourceType) override;
  std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& SourceType) override;
  std::unique_ptr<TDestOptions> NewDestOptions(const std::string& DestType) override;
  std::unique_ptr<TDestSetChoiceOptions> NewDestSetChoiceOptions(const std::string& DestType) override;
  std::unique_ptr<TSourceItemMapSide> NewSourceItemMapSide() override;
  std::unique_ptr<TDestItemMapSide> NewDestItemMapSide() override;
};
