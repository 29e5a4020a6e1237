#pragma once
// The row reader that every conversion reads from. A concrete reader hides where the rows come
// from; the converter, the convert item and the source options use only these operations.
#include "platform/rtl/Exception.h"
#include "session/CellValue.h"

#include <string>
#include <vector>

class TStopRequest;

// Raised by a reader when the run's stop ended its reading of the source before the rows asked
// for were read: a stop, not a fault of the source.
class EReadStopped : public Exception {
public:
  using Exception::Exception;
};

class TDataReader {
public:
  TDataReader() = default;
  TDataReader(const TDataReader&) = delete;
  TDataReader& operator=(const TDataReader&) = delete;
  virtual ~TDataReader() = default;

  bool HasHeader = false; // the first source row holds the field names and is not data
  int RowIndex = 0;       // number of the current row, kept by the concrete reader's Next

  virtual int GetRowIndex() { return RowIndex; }
  // Where the current row is, for error texts.
  virtual std::string GetPositionText();
  // The number of the current row in its source as the source's own program numbers it (a
  // sheet's row number), for reports made after the reader moved on.
  virtual int GetSourceRow() { return RowIndex; }
  // The sheet the current row comes from, for what the log says of each sheet; '' for a source
  // without sheets.
  virtual std::string GetSheetName() { return ""; }
  virtual bool GetHasHeader() { return HasHeader; }
  virtual std::string GetDescription();
  // Opens the source and reads its field names; afterwards GetFieldCount, GetFieldName and
  // GetRowCount answer.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void OpenForPreview() { Open(); }
  // Opens to read only the first N data rows; readers that cannot restrict read everything.
  virtual void OpenFirst(int N);
  // Moves the cursor so that the HasNext/Next loop delivers data row I (0-based) next.
  virtual void GotoIndex(int I) = 0;
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual std::string GetFieldName(int I) = 0;
  virtual std::string GetValue(int I) = 0;
  // The value after the reader's own conversions; this is what the converter writes.
  virtual std::string FilteredValue(int I) { return GetValue(I); }
  // FilteredValue into Out, whose buffer the converter reuses from row to row; a reader that
  // overrides FilteredValue overrides this too.
  virtual void ReadFilteredValue(int I, std::string& Out) { Out = FilteredValue(I); }
  // The same value, valid until the reader reads or moves again: a reader that holds the text
  // already hands it over without a copy; others fill Buffer. A reader that overrides
  // ReadFilteredValue overrides this too.
  virtual const std::string& FilteredValueRef(int I, std::string& Buffer) {
    ReadFilteredValue(I, Buffer);
    return Buffer;
  }
  // The number, date, time or duration that field I of the current row holds beside its text (a
  // workbook's number or date cell); false for a text and any other value. Valid for the current
  // row.
  virtual bool GetCellValue(int /*I*/, TCellValue& /*Out*/) { return false; }
  // How many decimals the number in field I of the current row shows when its cell's format
  // fixes the count (a workbook's "0.00" cell: 2; a percentage's value: two more than shown);
  // -1 for any other value. Asked for the sampled first rows only, never row by row.
  virtual int GetCellDecimals(int /*I*/) { return -1; }
  // An estimate when IsRowCountUnknown is true.
  virtual int GetRowCount() = 0;
  virtual int GetFieldCount() = 0;
  virtual bool IsRowCountUnknown() { return false; }
  virtual std::string GetSourceDesc() = 0;
  // Full name of the file that receives this source's failed rows.
  virtual std::string GetBadFileName() = 0;
  // What the reading of the source found that the run's log must show (skipped or damaged
  // parts, replaced characters, choices the reader made), each message handed over once.
  virtual std::vector<std::string> TakeMessages() { return {}; }
  // Why the current row cannot be imported as it is (a line of a text file with more fields than
  // its header), with its values past the last field; false for a sound row. Such a row fails
  // on its own: the others are imported.
  virtual bool GetRowFault(std::string& /*Reason*/, std::vector<std::string>& /*Extra*/) { return false; }

  void SetHasHeader(bool Value) { HasHeader = Value; }

  // The run's stop (not owned; none ends nothing): once it is requested, every pass of the
  // reader over its source ends at once, whatever the source's size, and a read that had not
  // come to an end raises EReadStopped. Given before Open; none when the run is over.
  virtual void SetStopRequest(TStopRequest* Stop) { StopRequest = Stop; }
  // The run ends before the source's end (a stop, a lost connection): a reading of the source
  // still under way ends at once, and what it would have found in the rows not read is not
  // owed (TakeMessages hands over what was found in the rows read).
  virtual void EndEarly() {}

protected:
  TStopRequest* StopRequest = nullptr;
};
