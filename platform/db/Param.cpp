#include "platform/db/Param.h"

#include "platform/db/DBError.h"

#include <strings.h>

void TParam::SetValue(size_t index, platform::db::Value v) {
  if (index >= FValues.size()) FValues.resize(index + 1);
  FValues[index] = std::move(v);
}

const platform::db::Value& TParam::GetValue(size_t index) const {
  if (index >= FValues.size()) throw EListError("Parameter " + FName + ": element index out of bounds");
  return FValues[index];
}

TParam* TParams::FindParam(const std::string& name) {
  for (auto& p : FItems)
    if (strcasecmp(p.Name().c_str(), name.c_str()) == 0) return &p;
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

void TParams::SetValueCount(size_t n) {
  for (auto& p : FItems)
    p.SetValueCount(n);
}

void TParams::Rebuild(const std::vector<std::string>& names) {
  std::vector<TParam> next;
  next.reserve(names.size());
  for (const auto& n : names) {
    if (TParam* old = FindParam(n))
      next.push_back(*old);
    else
      next.emplace_back(n);
  }
  FItems = std::move(next);
}
