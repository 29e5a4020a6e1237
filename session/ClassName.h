#pragma once
// The class name of an object as the descriptions in debug logs show it ("TExcelReader").
#include <string>
#include <typeinfo>

std::string ClassNameOfType(const std::type_info& Type);

template <class T> std::string ClassNameOf(const T& Object) {
  return ClassNameOfType(typeid(Object));
}
