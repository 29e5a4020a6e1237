#pragma once
// Parameters of a statement. Each parameter holds one value, or, for array execution, one value
// per element: the statement runs once for each of the first n elements.
#include "platform/db/FieldType.h"
#include "platform/db/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TParam {
public:
  explicit TParam(std::string name = {}) : FName(std::move(name)), FValues(1) {}

  const std::string& Name() const { return FName; }
  // The declared type; informative only, the bound value's own kind decides how it is sent.
  TFieldType DataType = ftUnknown;

  // Element 0, the value of a single execution.
  void SetAsString(const std::string& v) { SetValue(0, platform::db::Value::FromText(v)); }
  void SetAsInteger(int64_t v) { SetValue(0, platform::db::Value::FromInt(v)); }
  void SetAsFloat(double v) { SetValue(0, platform::db::Value::FromFloat(v)); }
  void SetAsDateTime(double v) { SetValue(0, platform::db::Value::FromDateTime(v)); }
  void SetAsBlob(const std::string& bytes) { SetValue(0, platform::db::Value::FromBlob(bytes)); }
  void Clear() { SetValue(0, platform::db::Value{}); }
  bool IsNull() const { return FValues[0].IsNull(); }
  std::string AsString() const { return platform::db::ValueToText(FValues[0]); }

  // Array elements.
  size_t ValueCount() const { return FValues.size(); }
  void SetValueCount(size_t n) { FValues.resize(n == 0 ? 1 : n); }
  void SetValue(size_t index, platform::db::Value v);
  const platform::db::Value& GetValue(size_t index) const;
  // The element to fill in place (the array grows as with SetValue): its text keeps its buffer
  // from one batch to the next.
  platform::db::Value& Element(size_t index) {
    if (index >= FValues.size()) FValues.resize(index + 1);
    return FValues[index];
  }
  const std::vector<platform::db::Value>& Values() const { return FValues; }
  // Trades all elements with another parameter (sets of arrays that take turns, buffers kept).
  void SwapValues(TParam& other) noexcept { FValues.swap(other.FValues); }

private:
  std::string FName;
  std::vector<platform::db::Value> FValues;
};

class TParams {
public:
  size_t Count() const { return FItems.size(); }
  TParam& operator[](size_t i) { return *FItems.at(i); }
  const TParam& operator[](size_t i) const { return *FItems.at(i); }
  // Names are compared without regard to ASCII letter case.
  TParam* FindParam(const std::string& name);
  TParam& ParamByName(const std::string& name); // raises EDatabaseError when absent
  // Array size of every parameter (at least 1).
  void SetValueCount(size_t n);
  size_t ValueCount() const { return FItems.empty() ? 1 : FItems[0]->ValueCount(); }

  // Replaces the list by the given names. Parameters whose names stay keep their values, and
  // references to them stay valid.
  void Rebuild(const std::vector<std::string>& names);

private:
  std::vector<std::unique_ptr<TParam>> FItems;
};
