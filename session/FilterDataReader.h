/*
 * Forwards every TDataReader operation to a wrapped reader held by pointer, so a subclass
 * overrides only the calls it changes. Decorators can nest: GetDescription chains their class
 * names down to the innermost reader, and GetInnermostReader walks the same chain with
 * dynamic_cast. The wrapped reader must outlive the decorator.
 */
#pragma once
// A reader over another reader that passes every operation on; the base of the column and row
// windows. The inner reader is not owned.
#include "session/ClassName.h"
#include "session/DataReader.h"

class TFilterDataReader : public TDataReader {
public:
  explicit TFilterDataReader(TDataReader& Inner) : Reader(&Inner) {}

  TDataReader& GetInnerReader() { return *Reader; }

  int GetRowIndex() override { return Reader->GetRowIndex(); }
  std::string GetPositionText() override { return Reader->GetPositionText(); }
  int GetSourceRow() override { return Reader->GetSourceRow(); }
  std::string GetSheetName() override { return Reader->GetSheetName(); }
  bool GetHasHeader() override { return Reader->GetHasHeader(); }
  void Open() override { Reader->Open(); }
  void Close() override { Reader->Close(); }
  void OpenForPreview() override { Reader->OpenForPreview(); }
  void OpenFirst(int N) override { Reader->OpenFirst(N); }
  void GotoIndex(int I) override { Reader->GotoIndex(I); }
  bool HasNext() override { return Reader->HasNext(); }
  void Next() override { Reader->Next(); }
  std::string GetFieldName(int I) override { return Reader->GetFieldName(I); }
  std::string GetValue(int I) override { return Reader->GetValue(I); }
  std::string FilteredValue(int I) override { return Reader->FilteredValue(I); }
  void ReadFilteredValue(int I, std::string& Out) override { Reader->ReadFilteredValue(I, Out); }
  // Returns what the inner reader returns, which may refer to Buffer or to the inner reader's own
  // storage, so the reference must not be kept past either.
  const std::string& FilteredValueRef(int I, std::string& Buffer) override {
    return Reader->FilteredValueRef(I, Buffer);
  }
  bool GetCellValue(int I, TCellValue& Out) override { return Reader->GetCellValue(I, Out); }
  int GetCellDecimals(int I) override { return Reader->GetCellDecimals(I); }
  int GetRowCount() override { return Reader->GetRowCount(); }
  int GetFieldCount() override { return Reader->GetFieldCount(); }
  bool IsRowCountUnknown() override { return Reader->IsRowCountUnknown(); }
  std::string GetSourceDesc() override { return Reader->GetSourceDesc(); }
  std::string GetBadFileName() override { return Reader->GetBadFileName(); }
  std::vector<std::string> TakeMessages() override { return Reader->TakeMessages(); }
  void SetStopRequest(TStopRequest* Stop) override {
    // The base keeps its own copy of the request, so the decorator and the inner reader answer to
    // the same stop.
    TDataReader::SetStopRequest(Stop);
    Reader->SetStopRequest(Stop);
  }
  void EndEarly() override { Reader->EndEarly(); }
  bool GetRowFault(std::string& Reason, std::vector<std::string>& Extra) override {
    return Reader->GetRowFault(Reason, Extra);
  }
  // The decorator's class, then the inner reader's description.
  std::string GetDescription() override;

protected:
  TDataReader* Reader;
};

inline std::string TFilterDataReader::GetDescription() {
  // For two nested decorators the text is this class, a line break, the next decorator's class,
  // another break, then the plain reader's description.
  return "FilterDataReader class " + ClassNameOf(*this) + "\r\n " + Reader->GetDescription();
}

// The reader under any number of decorators (the reader itself when it is none).
inline TDataReader& GetInnermostReader(TDataReader& Reader) {
  TDataReader* Current = &Reader;
  // For a chain A over B over a plain reader R this yields R: the loop stops at the first object
  // that is not a TFilterDataReader.
  while (auto* Filter = dynamic_cast<TFilterDataReader*>(Current))
    Current = &Filter->GetInnerReader();
  return *Current;
}
