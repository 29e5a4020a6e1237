#pragma once
// Base of every session option object: saves itself to and loads itself from one section of the
// session file, compares itself with another model of the same class and describes itself.
#include <string>

class TDataConvertModel {
public:
  TDataConvertModel() = default;
  TDataConvertModel(const TDataConvertModel&) = delete;
  TDataConvertModel& operator=(const TDataConvertModel&) = delete;
  virtual ~TDataConvertModel() = default;

  virtual void SaveToFile(const std::string& FileName, const std::string& Section) = 0;
  virtual void LoadFromFile(const std::string& FileName, const std::string& Section) = 0;
  // Other must be of the same class (another class raises std::bad_cast).
  virtual bool IsEqual(const TDataConvertModel& Other) const = 0;
  // Run after the model was loaded.
  virtual void AfterLoad() {}
  virtual std::string GetDescription();
};
