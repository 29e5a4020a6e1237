/*
 * Reads an Office Open XML package into a workbook. The package comes either from the file,
 * inflated entry by entry, or from memory. ReadFromArchive sets FArchive for the length of one
 * read, and ReadPart depends on it. The parts are read in a fixed order: theme, workbook.xml (date
 * mode, protection, sheet list, active tab), the workbook relationships, styles, then each sheet
 * with the shared strings read alongside, and last the defined names from workbook.xml. The sheet
 * list creates the worksheets, and the sheet loop pairs entry i with worksheet i.
 */
#include "spreadsheet/readers/OOXMLReader.h"

#include <cstdio>

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "platform/xml/Parser.h"
#include "platform/zip/Archive.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"
#include "spreadsheet/readers/OOXMLCommon.h"

using platform::xml::Node;

// Stays sfidUnknown until RegisterOOXMLFormat has run.
TsSpreadFormatID sfidOOXML = sfidUnknown;

void RegisterOOXMLFormat() {
  static const TsSpreadWriterClassInfo writer{"TsSpreadOOXMLWriter"};
  sfidOOXML = RegisterSpreadFormat(sfOOXML, SpreadReaderClass<TsSpreadOOXMLReader>("TsSpreadOOXMLReader"),
                                   &writer, "Excel 2007+ XML", "OOXML", {".xlsx", ".xlsm"});
}

TsWorkbook* TsSpreadOOXMLReader::Book() const {
  // The cast assumes FWorkbook is a TsWorkbook.
  return static_cast<TsWorkbook*>(FWorkbook);
}

bool TsSpreadOOXMLReader::CheckFileFormat(TStream& stream) {
  // Only the zip signature is tested, so any zip archive passes here. A package without
  // workbook.xml fails later, in ReadFromArchive.
  return HasZipHeader(stream);
}

void TsSpreadOOXMLReader::AddBuiltinNumFormats() {
  // The built-in formats fill the list up to index 163, one below the first index given here for
  // the file's own formats.
  FFirstNumFormatIndexInFile = 164;
  AddBuiltinBiffFormats(NumFormatList, FWorkbook->FormatSettings, FFirstNumFormatIndexInFile - 1);
}

void TsSpreadOOXMLReader::ReadFromFile(const std::string& fileName, const std::string& password,
                                       TsStreamParams params) {
  // With either stream option set, the base class reads the file instead of the archive path
  // below.
  if (FWorkbook && (FWorkbook->Options & (boFileStream | boBufStream))) {
    TsSpreadXMLReader::ReadFromFile(fileName, password, params);
    return;
  }
  // The package is read from the file as its entries are inflated, never held whole: for a
  // large package, holding it cost as much memory as a tenth of its cells, and filling that
  // memory as much time as inflating a good part of it.
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  const int64_t size = file.GetSize();
  // An empty file is handed on as an empty in-memory package rather than opened as a file archive.
  if (size <= 0) {
    ReadFromPackage({});
    return;
  }
  platform::zip::Archive archive(platform::zip::Archive::File{fileName, static_cast<uint64_t>(size)},
                                 PackageLimits);
  ReadFromArchive(archive);
}

void TsSpreadOOXMLReader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  // A package already in memory is read where it is.
  std::string copy;
  // copy stays alive until ReadFromPackage returns, since the view it is given may point into it.
  ReadFromPackage(StreamBytes(stream, copy));
}

bool TsSpreadOOXMLReader::ReadPart(std::string_view name, platform::xml::Document& doc) {
  // Valid only while ReadFromArchive has set FArchive. A missing entry gives false, while parse
  // errors pass on to the caller.
  auto entry = FArchive->Open(name);
  if (!entry) return false;
  platform::xml::Parser parser;
  FeedXML(parser, *entry, 65536, Book()->ReadObserver);
  doc = parser.Finish();
  return true;
}

const Node* TsSpreadOOXMLReader::FindRootChild(const platform::xml::Document& doc,
                                               std::string_view name) const {
  const Node* root = doc.DocumentElement();
  // When the document has no root element, Child gets nullptr and returns nullptr, and every Read*
  // method returns early on null.
  return ooxml::Child(root, name);
}

void TsSpreadOOXMLReader::ReadFromPackage(std::string_view package) {
  platform::zip::Archive archive(package, PackageLimits);
  ReadFromArchive(archive);
}

void TsSpreadOOXMLReader::ReadFromArchive(platform::zip::Archive& archive) {
  FArchive = &archive;
  // Clears FArchive on every exit, exceptions included, because the archive belongs to the caller
  // and is gone after this call.
  struct Reset {
    TsSpreadOOXMLReader* r;
    ~Reset() { r->FArchive = nullptr; }
  } reset{this};
  TsWorkbook* book = Book();

  {
    platform::xml::Document doc;
    // The theme part is optional and is skipped when missing.
    if (ReadPart("xl/theme/theme1.xml", doc) && doc.DocumentElement())
      ReadThemeElements(doc.DocumentElement()->FindChild("a:themeElements"));
  }
  int activeSheet = -1;
  {
    platform::xml::Document doc;
    if (!ReadPart("xl/workbook.xml", doc))
      throw ESpreadsheetReader("Defective internal structure of xlsx file.");
    ReadDateMode(FindRootChild(doc, "workbookPr"));
    ReadWorkbookProtection(FindRootChild(doc, "workbookProtection"));
    // Adds a worksheet to the book for each sheet entry. The loop below takes worksheet i for
    // FSheetList[i].
    ReadSheetList(FindRootChild(doc, "sheets"));
    activeSheet = ReadActiveSheet(FindRootChild(doc, "bookViews"));
  }
  if (book->ReadObserver) book->ReadObserver->SheetsListed(*book);
  // Fills FSheetTargets before the part names are handed to the observer.
  ReadWorkbookRels();
  if (book->ReadObserver) {
    std::vector<std::string> parts;
    for (int i = 0; i < static_cast<int>(FSheetList.size()); ++i)
      parts.push_back(SheetPartName(i));
    book->ReadObserver->SheetParts(*book, parts);
  }
  {
    platform::xml::Document doc;
    // styles.xml is optional: when it is missing, none of these lists is read.
    if (ReadPart("xl/styles.xml", doc)) {
      ReadPalette(FindRootChild(doc, "colors"));
      ReadFonts(FindRootChild(doc, "fonts"));
      ReadFills(FindRootChild(doc, "fills"));
      ReadBorders(FindRootChild(doc, "borders"));
      ReadNumFormats(FindRootChild(doc, "numFmts"));
      ReadCellXfs(FindRootChild(doc, "cellXfs"));
    }
  }
  // The shared strings are read beside the first sheet's rows; what fails in them fails the
  // read before anything the sheets do, as if they had been read first.
  StartSharedStrings();
  try {
    for (int i = 0; i < static_cast<int>(FSheetList.size()); ++i) {
      FWorksheet = book->GetWorksheetByIndex(i);
      // A missing worksheet at this index skips the entry; activeSheet cannot select it.
      if (!FWorksheet) continue;
      if (FSheetList[static_cast<size_t>(i)].Hidden) FWorksheet->Options |= soHidden;
      // A sheet the read is not for is listed, without its cells.
      if (book->SheetWanted(FWorksheet->Name))
        ReadSheet(i);
      else
        FWorksheet->CellsNotRead = true;
      // An active tab of -1 or one beyond the sheets never matches, so no sheet is selected then.
      if (i == activeSheet && FWorksheet) book->SelectSheet(FWorksheet);
    }
    EndSharedStrings(false);
  } catch (const TsReadAbandoned&) {
    // Only an abandoned read passes true; every other exit, success included, passes false.
    EndSharedStrings(true);
    throw;
  } catch (...) {
    EndSharedStrings(false);
    throw;
  }
  {
    platform::xml::Document doc;
    // The first parse was dropped at the end of its block. workbook.xml is parsed again here,
    // after all sheets are read, to reach definedNames.
    if (!ReadPart("xl/workbook.xml", doc))
      throw ESpreadsheetReader("Defective internal structure of xlsx file.");
    ReadDefinedNames(FindRootChild(doc, "definedNames"));
  }
}

void TsSpreadOOXMLReader::ReadDateMode(const Node* node) {
  // Any value other than a true text leaves FDateMode as it was.
  if (node && ooxml::StrIsTrue(GetAttrValue(node, "date1904"))) FDateMode = 1;
}

void TsSpreadOOXMLReader::ReadWorkbookProtection(const Node* node) {
  if (!node) return;
  TsWorkbook* book = Book();
  TsCryptoInfo info;
  // When both attribute kinds are present, the workbookPassword form is taken and the hash
  // attributes are ignored.
  if (node->FindAttribute("workbookPassword")) {
    info.PasswordHash = GetAttrValue(node, "workbookPassword");
    info.Algorithm = 1;
  } else if (node->FindAttribute("workbookHashValue")) {
    info.PasswordHash = GetAttrValue(node, "workbookHashValue");
    std::string alg = GetAttrValue(node, "workbookAlgorithmName");
    info.Algorithm = StrToAlgorithm(alg);
    // An unknown algorithm name is logged and the read goes on with Algorithm 0.
    if (info.Algorithm == 0)
      book->AddErrorMsg("Found unknown encryption algorithm \"" + alg + "\" for workbook protection");
    info.SaltValue = GetAttrValue(node, "workbookSaltValue");
    // A missing or non-numeric spin count becomes 0.
    info.SpinCount = platform::rtl::StrToIntDef(GetAttrValue(node, "workbookSpinCount"), 0);
  }
  // Set even when neither attribute is present, in which case the book gets a default
  // TsCryptoInfo.
  book->CryptoInfo = info;
  uint32_t p = 0;
  // Each lock attribute sets its own bit, and one that is absent or not true leaves its bit clear.
  if (ooxml::StrIsTrue(GetAttrValue(node, "lockStructure"))) p |= 1u << 1;
  if (ooxml::StrIsTrue(GetAttrValue(node, "lockWindows"))) p |= 1u << 2;
  if (ooxml::StrIsTrue(GetAttrValue(node, "lockRevision"))) p |= 1u << 0;
  book->Protection = p;
}

void TsSpreadOOXMLReader::ReadSheetList(const Node* node) {
  if (!node) return;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!ooxml::Is(c, "sheet")) continue;
    TSheetData data;
    data.Name = GetAttrValue(c, "name");
    // Only "hidden" counts; any other state, "veryHidden" included, leaves the sheet visible.
    data.Hidden = GetAttrValue(c, "state") == "hidden";
    data.RelId = GetAttrValue(c, "r:id");
    Book()->AddWorksheetAsNamed(data.Name);
    FSheetList.push_back(std::move(data));
  }
}

int TsSpreadOOXMLReader::ReadActiveSheet(const Node* node) {
  if (!node) return -1;
  const Node* view = ooxml::Child(node, "workbookView");
  int result = -1;
  // Text that is not an integer gives -1; the range is not checked here.
  if (view && platform::rtl::TryStrToInt(GetAttrValue(view, "activeTab"), result)) return result;
  return -1;
}

// Sheets are found through the workbook's relationships, so that a workbook whose sheets were
// reordered (and whose parts keep their old numbers) reads each sheet from its own part.
void TsSpreadOOXMLReader::ReadWorkbookRels() {
  platform::xml::Document doc;
  if (!ReadPart("xl/_rels/workbook.xml.rels", doc) || !doc.DocumentElement()) return;
  for (const Node* c = doc.DocumentElement()->FirstChild(); c; c = c->NextSibling()) {
    if (!ooxml::Is(c, "Relationship")) continue;
    std::string type = GetAttrValue(c, "Type");
    // Only worksheet relationships are kept. Example: Target "worksheets/sheet2.xml" becomes
    // "xl/worksheets/sheet2.xml".
    if (!ooxml::EndsWith(type, "/relationships/worksheet")) continue;
    std::string id = GetAttrValue(c, "Id");
    std::string target = GetAttrValue(c, "Target");
    if (id.empty() || target.empty()) continue;
    // emplace keeps the first target when an Id appears twice.
    FSheetTargets.emplace(id, ooxml::ResolvePartName("xl/", target));
  }
}

std::string TsSpreadOOXMLReader::ReadCommentsFileName(const Node* node) {
  // Walks node and its following siblings, and the first comments relationship found decides the
  // result.
  for (; node; node = node->NextSibling()) {
    if (!ooxml::Is(node, "Relationship")) continue;
    if (ooxml::EndsWith(GetAttrValue(node, "Type"), "/relationships/comments")) {
      std::string target = GetAttrValue(node, "Target");
      size_t slash = target.find_last_of("/\\");
      // Only the file name is returned: "../comments1.xml" gives "comments1.xml".
      return slash == std::string::npos ? target : target.substr(slash + 1);
    }
  }
  return "";
}

void TsSpreadOOXMLReader::ReadDefinedNames(const Node* node) {
  if (!node) return;
  TsWorkbook* book = Book();
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (!ooxml::Is(c, "definedName")) continue;
    TsWorksheet* sheet = nullptr;
    if (c->FindAttribute("localSheetId")) {
      int id = 0;
      if (!platform::rtl::TryStrToInt(GetAttrValue(c, "localSheetId"), id)) {
        book->AddErrorMsg("Invalid localSheetID in \"definedName\" node");
        continue;
      }
      // An index beyond the sheets gives a null sheet, which is reported below, and only for the
      // two print names.
      sheet = book->GetWorksheetByIndex(id);
    }
    std::string name = GetAttrValue(c, "name");
    bool area = name == "_xlnm.Print_Area";
    bool titles = name == "_xlnm.Print_Titles";
    // Names other than the print area and print titles are skipped before the sheet check, so they
    // log nothing.
    if (!area && !titles) continue;
    if (!sheet) {
      book->AddErrorMsg("No localSheetID found for defined name \"" + name + "\"");
      continue;
    }
    std::string text = GetNodeValue(c);
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
      size_t comma = text.find(',', start);
      std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      std::string clean;
      for (char ch : item)
        if (ch != '\'') clean += ch;
      items.push_back(clean);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    for (const std::string& item : items) {
      if (area) {
        size_t colon = item.find(':');
        if (colon == std::string::npos) {
          book->AddErrorMsg("invalid cell range reference in \"definedName\" node");
          // break, not continue: an item without a colon also drops the later items of the same
          // name.
          break;
        }
        std::string sheetName;
        uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        ParseSheetCellString(item.substr(0, colon), sheetName, r1, c1, '!');
        // The second call reuses sheetName, so only the cell part of the range end matters.
        ParseSheetCellString(item.substr(colon + 1), sheetName, r2, c2, '!');
        sheet->PageLayout->AddPrintRange(r1, c1, r2, c2);
      } else {
        std::string s = item;
        size_t bang = s.find('!');
        if (bang != std::string::npos) s = s.substr(bang + 1);
        size_t colon = s.find(':');
        std::string first = colon == std::string::npos ? "" : s.substr(0, colon);
        std::string second = colon == std::string::npos ? s : s.substr(colon + 1);
        uint32_t v1 = 0, v2 = 0;
        int64_t col1 = ParseCellColString(first, v1) ? int64_t(v1) : -1;
        int64_t row1 = ParseCellRowString(first, v1) ? int64_t(v1) : -1;
        int64_t col2 = ParseCellColString(second, v2) ? int64_t(v2) : -1;
        int64_t row2 = ParseCellRowString(second, v2) ? int64_t(v2) : -1;
        // The row form is tried first, and columns only when the first part gives no row. A
        // missing second row or column repeats the first.
        if (row1 >= 0)
          sheet->PageLayout->SetRepeatedRows(static_cast<uint32_t>(row1),
                                             static_cast<uint32_t>(row2 >= 0 ? row2 : row1));
        else if (col1 >= 0)
          sheet->PageLayout->SetRepeatedCols(static_cast<uint32_t>(col1),
                                             static_cast<uint32_t>(col2 >= 0 ? col2 : col1));
      }
    }
  }
}
