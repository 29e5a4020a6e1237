#pragma once
// The error of the Excel binary readers and of the compound-document storage they read from.
#include "spreadsheet/SpreadsheetError.h"

class EBIFFReader : public ESpreadsheetReader {
public:
  using ESpreadsheetReader::ESpreadsheetReader;
};

// An XF, FONT or FORMAT index past the end of its table; the record loop adds which record of
// which sheet named it.
class EBIFFIndexError : public EBIFFReader {
public:
  using EBIFFReader::EBIFFReader;
};
