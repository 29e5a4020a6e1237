#pragma once
// A look over the tables of an OpenDocument spreadsheet before an import takes its rows while the
// file is still being read: the sheets in order, how wide each is and where its values end, and
// whether the reader's quick way through the tables takes the whole file. A file it refuses is
// read again from the start, which would take back rows an import had already been given.
#include "platform/zip/Archive.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TsODSTable {
  std::string Name;
  int64_t LastCol = -1;      // 0-based column of the rightmost cell that may hold a value
  int64_t LastValueRow = -1; // ... row of the last one
};

struct TsODSTableScan {
  bool Fit = false;               // the read goes through content.xml once, from start to end
  std::string Why;                // why not, for the debug log
  std::vector<TsODSTable> Tables; // one per sheet the reader makes, in order
};

// Scans content.xml of the package FileName as the reader parses it; gives up (not fit) once
// Stop is set.
TsODSTableScan ScanODSTables(const std::string& FileName, const platform::zip::ZipLimits& Limits = {},
                             const std::atomic<bool>* Stop = nullptr);
