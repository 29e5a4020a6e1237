/*
 * Stores and looks up parameter values: writing an element grows a parameter's value array as
 * needed, reading one is bounds-checked, and the list keeps each parameter on the heap so that
 * Rebuild can carry a surviving parameter over by moving its pointer.
 */
#include "platform/db/Param.h"

#include "platform/db/DBError.h"

#include <strings.h>

void TParam::SetValue(size_t index, platform::db::Value v) {
  // Writing past the end grows the array. For example, index 3 on the initial one-element array
  // gives four elements, the new ones default values.
  if (index >= FValues.size()) FValues.resize(index + 1);
  FValues[index] = std::move(v);
}

const platform::db::Value& TParam::GetValue(size_t index) const {
  if (index >= FValues.size()) throw EListError("Parameter " + FName + ": element index out of bounds");
  return FValues[index];
}

TParam* TParams::FindParam(const std::string& name) {
  for (auto& p : FItems)
    if (strcasecmp(p->Name().c_str(), name.c_str()) == 0) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parameter '" + name + "' not found");
}

void TParams::SetValueCount(size_t n) {
  for (auto& p : FItems)
    p->SetValueCount(n);
}

void TParams::Rebuild(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<TParam>> next;
  next.reserve(names.size());
  for (const auto& n : names) {
    std::unique_ptr<TParam> kept;
    for (auto& p : FItems)
      if (p && strcasecmp(p->Name().c_str(), n.c_str()) == 0) {
        kept = std::move(p);
        break;
      }
    next.push_back(kept ? std::move(kept) : std::make_unique<TParam>(n));
  }
  FItems = std::move(next);
}
