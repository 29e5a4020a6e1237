#pragma once
// Format detection and reader choice for TsWorkbook::ReadFromFile (the workbook operations
// ReadFromFile, ReadFromFileFormat, PrepareBeforeReading, PrepareAfterReading and ResetContents
// are defined in WorkbookOpen.cpp).
#include <memory>
#include <string>

#include "spreadsheet/SpreadFormatRegistry.h"

class TStream;
class TsWorkbook;
class TsCustomSpreadReader;

// The readable formats whose reader class accepts the content, BIFF8 first, then in registry
// order. The file is opened read-only; a file that cannot be opened raises.
TsSpreadFormatIDArray GetFormatFromFileHeader(const std::string& fileName);
// The same on a stream; a null stream gives an empty list.
TsSpreadFormatIDArray GetFormatFromFileHeader(TStream* stream);

// A reader of the format bound to the workbook; raises ESpreadsheetReader "Tried to read a
// spreadsheet using an unsupported format" when the format has no reader.
std::unique_ptr<TsCustomSpreadReader> CreateSpreadReader(TsWorkbook* workbook, TsSpreadFormatID formatID,
                                                         uint32_t params = 0);
