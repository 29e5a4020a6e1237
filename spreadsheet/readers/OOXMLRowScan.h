#pragma once
// A quick look over the rows of a worksheet part, without building anything, that tells whether
// its rows can be imported while the part is still being parsed: a row handed over early must
// never change afterwards, and the import must never meet a column it did not start with.
#include "platform/zip/Archive.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

struct TsOOXMLRowScan {
  bool InOrder = false;      // rows come once each, ascending, their cells in their own row, and
                             // nothing after the rows changes them
  std::string Why;           // why not, for the debug log
  int64_t LastCol = -1;      // 0-based column of the rightmost cell that may hold a value
  int64_t LastRow = -1;      // 0-based row of the last row element
  int64_t LastValueRow = -1; // ... of the last row with a cell that may hold a value
  int64_t LastShared = -1;   // the highest shared-string index a cell names
};

// Scans the part PartName of the xlsx package FileName. Raises what the zip layer raises for a
// damaged package. A look over a big part runs beside the read; once Stop is set it ends early,
// with InOrder false.
TsOOXMLRowScan ScanOOXMLSheetRows(const std::string& FileName, const std::string& PartName,
                                  const platform::zip::ZipLimits& Limits = {},
                                  const std::atomic<bool>* Stop = nullptr);

// The same over the part's text, taken in pieces of Piece bytes as they would come from the
// inflater.
TsOOXMLRowScan ScanOOXMLSheetText(std::string_view Text, size_t Piece = size_t(1) << 20);
