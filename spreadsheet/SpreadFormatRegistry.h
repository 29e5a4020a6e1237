#pragma once
// The process-wide table of spreadsheet file formats: id, names, extensions and reader class of
// each. Readers are registered in a fixed order by RegisterAllSpreadFormats (see
// spreadsheet/readers/SpreadFormats.h); the workbook's open operation asks it which formats
// can read a file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;
class TsBasicWorkbook;
class TsCustomSpreadReader;

// The built-in format kinds; their ids equal the kind. sfUser registers a format with a
// negative id. A new built-in kind goes before sfUser, which takes the next number by itself (10
// after the ten kinds here): a kind numbered as sfUser would be registered as a user format.
enum TsSpreadsheetFormat : int32_t {
  sfExcel2 = 0,
  sfExcel5 = 1,
  sfExcel8 = 2,
  sfExcelXML = 3,
  sfOOXML = 4,
  sfOpenDocument = 5,
  sfCSV = 6,
  sfHTML = 7,
  sfWikiTable_Pipes = 8,
  sfWikiTable_WikiMedia = 9,
  sfUser // stays last
};

using TsSpreadFormatID = int32_t;
using TsSpreadFormatIDArray = std::vector<TsSpreadFormatID>;
constexpr TsSpreadFormatID sfidUnknown = -1;

// Selector of the list queries: formats with a reader, with a writer, or all.
enum TsSpreadFormatAccess : int32_t { faRead = 0, faWrite = 1, faAll = 2 };

// A reader class: what detection asks without creating a reader (CheckFileFormat, a class
// operation), the virtual constructor that binds a new reader to a workbook, and whether the
// reader takes any text (TextContent: it keeps the base class's content check, which claims
// every file that is not a zip, as the CSV and wiki-table readers do).
struct TsSpreadReaderClassInfo {
  const char* ClassName;
  bool (*CheckFileFormat)(TStream& stream);
  std::unique_ptr<TsCustomSpreadReader> (*Create)(TsBasicWorkbook* workbook);
  bool TextContent;
  bool ReadsTextByName = false; // see TsCustomSpreadReader::kReadsTextByName
  // The format is text whose cells are the file's texts (CSV, HTML, wiki tables): binary files
  // never go to its reader, and whatever numbers or dates the reader recognises, the import
  // reads the texts the file holds. The one list of text formats is these two flags.
  bool ReadsText() const { return TextContent || ReadsTextByName; }
};
using TsSpreadReaderClass = const TsSpreadReaderClassInfo*;

// The class reference of reader type T (derived from TsCustomSpreadReader, see SpreadReader.h,
// constructible from a TsBasicWorkbook*). T::CheckFileFormat is the class operation that
// detection calls; creating a reader runs its AddBuiltinNumFormats override once the reader is
// constructed.
template <class T> TsSpreadReaderClass SpreadReaderClass(const char* className) {
  static const TsSpreadReaderClassInfo info{
      className, [](TStream& stream) { return T::CheckFileFormat(stream); },
      [](TsBasicWorkbook* workbook) -> std::unique_ptr<TsCustomSpreadReader> {
        auto reader = std::make_unique<T>(workbook);
        reader->AddBuiltinNumFormats();
        return reader;
      },
      &T::CheckFileFormat == &T::TsCustomSpreadReader::CheckFileFormat, T::kReadsTextByName};
  return &info;
}

// Writers are not built; a format only says whether it has one.
struct TsSpreadWriterClassInfo {
  const char* ClassName;
};
using TsSpreadWriterClass = const TsSpreadWriterClassInfo*;

class TsSpreadFormatData {
public:
  TsSpreadFormatData(TsSpreadFormatID id, TsSpreadReaderClass readerClass, TsSpreadWriterClass writerClass,
                     std::string name, std::string technicalName, std::vector<std::string> extensions)
      : FormatID(id), Name(std::move(name)), TechnicalName(std::move(technicalName)),
        FileExtensions(std::move(extensions)), ReaderClass(readerClass), WriterClass(writerClass) {}
  const std::string& GetFileExtension(int index) const {
    return FileExtensions.at(static_cast<size_t>(index));
  }
  int GetFileExtensionCount() const { return static_cast<int>(FileExtensions.size()); }

  TsSpreadFormatID FormatID;
  std::string Name;
  std::string TechnicalName;
  std::vector<std::string> FileExtensions; // with their dot; the first is the default
  TsSpreadReaderClass ReaderClass;
  TsSpreadWriterClass WriterClass;
};

class TsSpreadFormatRegistry {
public:
  int Add(std::unique_ptr<TsSpreadFormatData> item);
  int Count() const { return static_cast<int>(Items.size()); }
  TsSpreadFormatData* Item(int index) const { return Items.at(static_cast<size_t>(index)).get(); }
  int IndexOf(TsSpreadFormatID id) const;
  TsSpreadFormatData* FindFormatData(TsSpreadFormatID id);
  std::string GetDefaultExt(TsSpreadFormatID id);
  TsSpreadReaderClass GetReaderClass(TsSpreadFormatID id);
  // Moves the priority ids to the front (first element first), permanently, then lists the ids
  // that match the selector in list order.
  TsSpreadFormatIDArray GetFormatArray(TsSpreadFormatAccess access, const TsSpreadFormatIDArray& priority);
  // The ids whose extensions hold the file's extension (ASCII case ignored); priority (unless
  // -1) is looked at first.
  TsSpreadFormatIDArray GetFormatArrayFromFileName(TsSpreadFormatAccess access, const std::string& fileName,
                                                   TsSpreadFormatID priority = sfidUnknown);

private:
  std::vector<std::unique_ptr<TsSpreadFormatData>> Items;
  TsSpreadFormatData* CachedItem = nullptr;
  TsSpreadFormatID CachedID = sfidUnknown;
};

// The registry that the functions below use: the process one unless a test installed another.
TsSpreadFormatRegistry& SpreadFormatRegistry();
// Installs registry (nullptr: the process one again) and returns the one it replaces.
TsSpreadFormatRegistry* SetSpreadFormatRegistry(TsSpreadFormatRegistry* registry);

// Raises a plain Exception for a kind registered twice (sfUser excepted), no extensions, or an
// empty name. Returns the new id.
TsSpreadFormatID RegisterSpreadFormat(TsSpreadsheetFormat kind, TsSpreadReaderClass readerClass,
                                      TsSpreadWriterClass writerClass, const std::string& name,
                                      const std::string& technicalName,
                                      const std::vector<std::string>& extensions);
TsSpreadFormatIDArray GetSpreadFormats(TsSpreadFormatAccess access,
                                       const TsSpreadFormatIDArray& priority = {});
TsSpreadFormatIDArray GetSpreadFormatsFromFileName(TsSpreadFormatAccess access, const std::string& fileName,
                                                   TsSpreadFormatID priority = sfidUnknown);
std::string GetSpreadFormatExt(TsSpreadFormatID id);
TsSpreadReaderClass GetSpreadReaderClass(TsSpreadFormatID id);
