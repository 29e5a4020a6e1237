// View settings (settings.xml) and the document's structure protection.
#include <string>

#include "platform/xml/Node.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;

namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

} // namespace

void TsSpreadOpenDocReader::ReadDocumentProtection(const Node* spreadsheet) {
  if (spreadsheet && spreadsheet->AttributeValue("table:structure-protected") == "true") {
    Book()->Protection |= 1u << 1;
    InitCryptoInfo(Book()->CryptoInfo);
  }
}

void TsSpreadOpenDocReader::ReadSettings(const Node* settings) {
  if (!settings) return;
  bool showGrid = true, showHeaders = true;
  for (const Node* set = settings->FirstChild(); set; set = set->NextSibling()) {
    if (!set->IsElement() || set->AttributeValue("config:name") != "ooo:view-settings") continue;
    for (const Node* views = set->FirstChild(); views; views = views->NextSibling()) {
      if (!views->IsElement() || views->Name() != "config:config-item-map-indexed" ||
          views->AttributeValue("config:name") != "Views")
        continue;
      for (const Node* view = views->FirstChild(); view; view = view->NextSibling()) {
        for (const Node* item = view->FirstChild(); item; item = item->NextSibling()) {
          if (!item->IsElement() || item->Name() != "config:config-item") continue;
          std::string key = LowerAscii(item->AttributeValue("config:name"));
          std::string value = item->TextContent();
          if (key == "activetable")
            FActiveSheetName = value;
          else if (key == "showgrid" && value == "false")
            showGrid = false;
          else if (key == "hascolumnrowheaders" && value == "false")
            showHeaders = false;
        }
      }
    }
  }
  TsWorkbook* book = Book();
  for (int i = 0; i < book->GetWorksheetCount(); ++i) {
    TsWorksheet* s = book->GetWorksheetByIndex(i);
    if (!showGrid) s->Options &= ~soShowGridLines;
    if (!showHeaders) s->Options &= ~soShowHeaders;
  }
}
