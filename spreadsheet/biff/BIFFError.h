#pragma once
// The error of the Excel binary readers and of the compound-document storage they read from.
#include "spreadsheet/SpreadsheetError.h"

class EBIFFReader : public ESpreadsheetReader {
public:
  using ESpreadsheetReader::ESpreadsheetReader;
};
