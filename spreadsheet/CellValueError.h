#pragma once
// A value that a cell of a file spells wrongly (LibreOffice's duration "PT840H0-1M59.999999999S"):
// the runtime's conversion error of the value, with the place of the cell, which reading a
// workbook from its file adds to the message ("sheet "Data", cell B3").
#include "platform/rtl/Exception.h"

#include <string>
#include <utility>

class ECellValueError : public EConvertError {
public:
  ECellValueError(const std::string& msg, std::string where) : EConvertError(msg), Where(std::move(where)) {}
  std::string Where;
};
