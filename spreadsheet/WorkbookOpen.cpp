#include "spreadsheet/WorkbookOpen.h"

#include <algorithm>
#include <exception>
#include <new>

#include "core/Log.h"
#include "core/Logger.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/CellValueError.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

namespace {

std::string LowerExtension(const std::string& fileName) {
  size_t slash = fileName.find_last_of('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || dot < start) return "";
  return platform::rtl::LowerCase(fileName.substr(dot));
}

std::string FormatName(TsSpreadFormatID id) {
  TsSpreadFormatData* d = SpreadFormatRegistry().FindFormatData(id);
  return d ? d->Name : "format " + std::to_string(id);
}

// Binary content never goes to the readers that take any text: they would import the bytes.
void DropTextReaders(TsSpreadFormatIDArray& list) {
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](TsSpreadFormatID id) {
                              TsSpreadReaderClass c = GetSpreadReaderClass(id);
                              return c && c->ReadsText();
                            }),
             list.end());
}

// A compound document may hold both the BIFF5 "Book" and the BIFF8 "Workbook" stream; BIFF8
// keeps the Unicode texts, so it goes first even when both share the file's extension.
void PreferBIFF8(TsSpreadFormatIDArray& list) {
  auto biff8 = std::find(list.begin(), list.end(), sfExcel8);
  auto biff5 = std::find(list.begin(), list.end(), sfExcel5);
  if (biff8 == list.end() || biff5 == list.end() || biff5 > biff8) return;
  list.erase(biff8);
  list.insert(std::find(list.begin(), list.end(), sfExcel5), sfExcel8);
}

} // namespace

TsSpreadFormatIDArray GetFormatFromFileHeader(TStream* stream) {
  TsSpreadFormatIDArray result;
  if (!stream) return result;
  for (TsSpreadFormatID id : GetSpreadFormats(faRead, {sfExcel8})) {
    TsSpreadReaderClass c = GetSpreadReaderClass(id);
    if (!c || !c->CheckFileFormat) continue;
    // A content check that trips over damaged content only means "not this format".
    bool accepted = false;
    try {
      accepted = c->CheckFileFormat(*stream);
    } catch (const std::exception& e) {
      RethrowIfOutOfMemory(e);
      TLog::GetGlobalLogger()->Info("Content check of " + FormatName(id) + " failed: " + e.what());
    }
    if (accepted) result.push_back(id);
  }
  return result;
}

TsSpreadFormatIDArray GetFormatFromFileHeader(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
  return GetFormatFromFileHeader(&stream);
}

std::unique_ptr<TsCustomSpreadReader> CreateSpreadReader(TsWorkbook* workbook, TsSpreadFormatID formatID,
                                                         uint32_t) {
  TsSpreadReaderClass c = GetSpreadReaderClass(formatID);
  std::unique_ptr<TsCustomSpreadReader> reader;
  if (c && c->Create) reader = c->Create(workbook);
  if (!reader) throw ESpreadsheetReader("Tried to read a spreadsheet using an unsupported format");
  return reader;
}

void TsWorkbook::ReadFromFile(const std::string& fileName, const std::string& password,
                              TsStreamParams params) {
  if (!platform::rtl::FileExists(fileName)) throw ESpreadsheetReader("File \"" + fileName + "\" not found.");

  TsSpreadFormatIDArray candidates;
  bool text;
  {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    // No format stores a workbook in nothing: an empty file is not an empty sheet.
    if (stream.GetSize() == 0)
      throw ESpreadsheetReader("\"" + fileName + "\" is not a valid spreadsheet file: the file is empty");
    candidates = GetFormatFromFileHeader(&stream);
    text = StreamLooksLikeText(stream);
  }
  // A format whose own content check recognises the file claims it, and so does the file's
  // extension when no such check does (among the readers that take text when the file is
  // text). A claimed file that its reader cannot read fails with that reader's message: another
  // reader would only import the damaged file's bytes as something it is not. The readers that
  // take any text claim nothing by content; they are tried in turn only for an unclaimed file.
  TsSpreadFormatIDArray claimed;
  for (TsSpreadFormatID id : candidates)
    if (TsSpreadReaderClass c = GetSpreadReaderClass(id); c && !c->TextContent) claimed.push_back(id);
  if (claimed.empty()) {
    for (TsSpreadFormatID id : GetSpreadFormatsFromFileName(faRead, fileName)) {
      TsSpreadReaderClass c = GetSpreadReaderClass(id);
      const bool readsText = c && c->ReadsText();
      if (c && readsText == text) claimed.push_back(id);
    }
  }
  if (!claimed.empty()) candidates = claimed;
  if (candidates.empty()) {
    candidates = GetSpreadFormats(faRead, {sfExcel8});
    if (!text) DropTextReaders(candidates);
  }

  std::string ext = LowerExtension(fileName);
  for (size_t i = 0; i < candidates.size(); ++i)
    if (GetSpreadFormatExt(candidates[i]) == ext) std::swap(candidates[i], candidates[0]);
  PreferBIFF8(candidates);

  if (candidates.empty()) throw ESpreadsheetReader("Reader not found for file \"" + fileName + "\"");

  TLogger* log = TLog::GetGlobalLogger();
  std::exception_ptr first;
  for (TsSpreadFormatID id : candidates) {
    try {
      ReadFromFileFormat(fileName, id, password, params);
      return;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const TsReadAbandoned&) {
      throw;
    } catch (const std::exception& e) {
      log->Info("Reading \"" + fileName + "\" as " + FormatName(id) + " failed: " + e.what());
      if (!first) first = std::current_exception();
    } catch (...) {
      log->Info("Reading \"" + fileName + "\" as " + FormatName(id) + " failed.");
    }
  }
  if (!claimed.empty() && first) {
    // The reader's own error, as a reader error when it came from a layer below (zip, XML).
    try {
      std::rethrow_exception(first);
    } catch (const ESpreadsheet&) {
      throw;
    } catch (const std::exception& e) {
      throw ESpreadsheetReader(e.what());
    }
  }
  throw ESpreadsheetReader("\"" + fileName + "\" is not a valid spreadsheet file");
}

void TsWorkbook::ReadFromFileFormat(const std::string& fileName, int32_t formatID,
                                    const std::string& password, TsStreamParams params) {
  if (!platform::rtl::FileExists(fileName)) throw ESpreadsheetReader("File \"" + fileName + "\" not found.");
  if (formatID == sfidUnknown) {
    ReadFromFile(fileName, password, params);
    return;
  }
  std::unique_ptr<TsCustomSpreadReader> reader = CreateSpreadReader(this, formatID);
  FileName = fileName;
  PrepareBeforeReading();
  ReadingFormatID = formatID;
  const TsSpreadReaderClass readerClass = GetSpreadReaderClass(formatID);
  ReadingText = readerClass && readerClass->ReadsText();

  int32_t oldLock = NotificationLock;
  ReadingFlag = 1;
  ++NotificationLock;
  bool readerReturned = false;
  // Restores the reading state whichever way the attempt ends.
  struct Restore {
    TsWorkbook* Book;
    int32_t Lock;
    ~Restore() {
      Book->ReadingFlag = 0;
      Book->NotificationLock = Lock;
    }
  };
  {
    Restore restore{this, oldLock};
    try {
      try {
        reader->ReadFromFile(fileName, password, params);
      } catch (const ESpreadsheetReader& e) {
        if (e.Where.empty()) throw;
        throw ESpreadsheetReader(std::string(e.what()) + ": " + e.Where);
      } catch (const ECellValueError& e) {
        throw EConvertError(std::string(e.what()) + ": " + e.Where);
      }
      readerReturned = true;
      PrepareAfterReading();
      FormatID = formatID;
    } catch (...) {
      // The open event fires only for a read that returned, also when tidying up failed.
      if (readerReturned) {
        ReadingFlag = 0;
        NotificationLock = oldLock;
        if (OnOpenWorkbook) OnOpenWorkbook(this);
      }
      throw;
    }
  }
  if (OnOpenWorkbook) OnOpenWorkbook(this);
}

void TsWorkbook::PrepareBeforeReading() {
  if (ReadObserver) ReadObserver->ReadStarting(*this);
  ResetContents();
  if ((Options & boVirtualMode) && !OnReadCellData)
    throw ESpreadsheet(
        "[TsWorkbook.PrepareBeforeReading] Event handler \"OnReadCellData\" required for virtual mode.");
}

void TsWorkbook::PrepareAfterReading() {
  for (int i = 0; i < GetWorksheetCount(); ++i)
    GetWorksheetByIndex(i)->UpdateCaches();
}

void TsWorkbook::ResetContents() {
  InitFonts();
  RemoveAllWorksheets();
  RemoveAllCellFormats(true);
  RemoveAllNumberFormats();
  RemoveAllEmbeddedObj();
  CryptoInfo = TsCryptoInfo{};
  ErrorLog.clear();
  NoteLog.clear();
}
