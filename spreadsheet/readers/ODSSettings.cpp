// View settings (settings.xml), the document's structure protection and the tables' protection.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/xml/DomAccess.h"
#include "platform/xml/Node.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSCommon.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;

namespace {

// Positions and counts of the view settings; a negative one counts from nothing.
uint32_t NonNegative(int32_t v) {
  // For example -3 becomes 0 and 7 stays 7. The clamp is done on the signed value before the cast,
  // so no negative number wraps to a large unsigned one.
  return static_cast<uint32_t>(std::max(v, 0));
}

// An attribute equal to "true" clears its bit, and any other value, a missing attribute included,
// sets it, so a set bit stands for a selection the element did not allow. Only these two bits
// change and the other protection bits are kept. That lets callers apply it both to a sheet's
// current bits and to spDefault.
void ApplySelectProtection(const Node* node, uint32_t& protection) {
  if (node->AttributeValue("loext:select-unprotected-cells") == "true")
    protection &= ~spSelectUnlockedCells;
  else
    protection |= spSelectUnlockedCells;
  if (node->AttributeValue("loext:select-protected-cells") == "true")
    protection &= ~spSelectLockedCells;
  else
    protection |= spSelectLockedCells;
}

} // namespace

// Acts only when table:structure-protected is exactly "true". It then sets the 1u << 1 bit of the
// workbook's protection, resets the crypto record with InitCryptoInfo, and stores the key text as
// read, not decoded, with the algorithm the digest attribute names. A missing key attribute leaves
// an empty hash.
void TsSpreadOpenDocReader::ReadDocumentProtection(const Node* spreadsheet) {
  if (!spreadsheet || spreadsheet->AttributeValue("table:structure-protected") != "true") return;
  TsWorkbook* book = Book();
  book->Protection |= 1u << 1;
  InitCryptoInfo(book->CryptoInfo);
  book->CryptoInfo.PasswordHash = std::string(spreadsheet->AttributeValue("table:protection-key"));
  book->CryptoInfo.Algorithm =
      StrToAlgorithm(spreadsheet->AttributeValue("table:protection-key-digest-algorithm"));
}

// Called with the table element (its loext:table-protection children, when the element has
// them, give the selection bits) or, as the table's children stream in, with a
// loext:table-protection element of a protected sheet.
void TsSpreadOpenDocReader::ReadSheetProtection(const Node* table, TsWorksheet* sheet) {
  if (!table || !sheet) return;
  // A streamed loext:table-protection element changes only the two selection bits, starting from
  // the sheet's current protection; nothing else of the sheet is touched.
  if (table->Name() == "loext:table-protection") {
    // The element belongs to a sheet that its table element left unprotected, so it is ignored.
    if (!(sheet->Options & soProtected)) return;
    uint32_t protection = sheet->Protection;
    ApplySelectProtection(table, protection);
    sheet->Protection = protection;
    return;
  }
  // Any value but "true", a missing attribute included, unprotects the sheet and leaves its crypto
  // info as it was.
  if (table->AttributeValue("table:protected") != "true") {
    sheet->Protect(false);
    return;
  }
  // Starts from spDefault rather than the sheet's old bits. With several loext:table-protection
  // children, each is applied in turn, so the last one's attributes decide both bits.
  uint32_t protection = spDefault;
  for (const Node* c = table->FirstChild(); c; c = c->NextSibling())
    if (c->IsElement() && c->Name() == "loext:table-protection") ApplySelectProtection(c, protection);
  sheet->Protection = protection;
  sheet->Protect(true);
  InitCryptoInfo(sheet->CryptoInfo);
  sheet->CryptoInfo.PasswordHash = std::string(table->AttributeValue("table:protection-key"));
  sheet->CryptoInfo.Algorithm =
      StrToAlgorithm(table->AttributeValue("table:protection-key-digest-algorithm"));
}

void TsSpreadOpenDocReader::ReadSettings(const Node* settings) {
  if (!settings) return;
  TsWorkbook* book = Book();
  // These are book-wide: one view saying "false" turns the grid or headers off for every sheet,
  // and this is applied only after all views are read.
  bool showGrid = true, showHeaders = true;
  // Not reset between the sheets' entries: an entry without one of these items takes the value
  // of the entry before it.
  int32_t cursorCol = 0, cursorRow = 0;
  // The split modes go back to 0 at each sheet's entry, but the split positions, like the zoom
  // below, keep the previous entry's values. So a frozen entry without a position of its own
  // reuses the one before.
  int32_t hsplitMode = 0, vsplitMode = 0, hsplitPos = 0, vsplitPos = 0;
  // A percentage, divided by 100 for SetZoomFactor, so a ZoomValue of 150 gives 1.5.
  double zoom = 100;
  auto readTables = [&](const Node* tables) {
    for (const Node* entry = tables->FirstChild(); entry; entry = entry->NextSibling()) {
      if (!entry->IsElement()) continue;
      std::string sheetName(entry->AttributeValue("config:name"));
      // An entry with no name, or naming no worksheet, is skipped before its items are read, so it
      // changes none of the carried-over values.
      if (sheetName.empty()) continue;
      TsWorksheet* sheet = book->GetWorksheetByName(sheetName);
      if (!sheet) continue;
      hsplitMode = 0;
      vsplitMode = 0;
      for (const Node* item = entry->FirstChild(); item; item = item->NextSibling()) {
        if (!item->IsElement()) continue;
        std::string_view key = item->AttributeValue("config:name");
        // Unlike the view-level keys below, these names are compared case-sensitively.
        if (key == "CursorPositionX")
          cursorCol = platform::rtl::StrToInt(GetNodeValue(item));
        else if (key == "CursorPositionY")
          cursorRow = platform::rtl::StrToInt(GetNodeValue(item));
        else if (key == "VerticalSplitMode")
          vsplitMode = platform::rtl::StrToInt(GetNodeValue(item));
        else if (key == "HorizontalSplitMode")
          hsplitMode = platform::rtl::StrToInt(GetNodeValue(item));
        else if (key == "VerticalSplitPosition")
          vsplitPos = platform::rtl::StrToInt(GetNodeValue(item));
        else if (key == "HorizontalSplitPosition")
          hsplitPos = platform::rtl::StrToInt(GetNodeValue(item));
        else if (key == "ZoomValue")
          zoom = StrToFloat(GetNodeValue(item), FPointFormatSettings);
      }
      // Split mode 2 on either axis freezes panes; the horizontal position gives the left pane's
      // width and the vertical one the top pane's height. For example, HorizontalSplitMode 2 with
      // position 3 and no vertical split gives LeftPaneWidth 3 and TopPaneHeight 0. Any other mode
      // clears the flag.
      if (hsplitMode == 2 || vsplitMode == 2) {
        sheet->Options |= soHasFrozenPanes;
        sheet->LeftPaneWidth = NonNegative(hsplitPos);
        sheet->TopPaneHeight = NonNegative(vsplitPos);
      } else {
        sheet->Options &= ~soHasFrozenPanes;
      }
      // SelectCell takes the row first: CursorPositionY is the row and CursorPositionX the column,
      // each clamped to 0 when negative.
      sheet->SelectCell(NonNegative(cursorRow), NonNegative(cursorCol));
      sheet->SetZoomFactor(zoom / 100);
    }
  };
  // Only children whose config:name is "ooo:view-settings" are searched, whatever their element
  // name. Inside them, only the indexed map named "Views" is read.
  for (const Node* set = settings->FirstChild(); set; set = set->NextSibling()) {
    if (!set->IsElement() || set->AttributeValue("config:name") != "ooo:view-settings") continue;
    for (const Node* views = set->FirstChild(); views; views = views->NextSibling()) {
      if (!views->IsElement() || views->Name() != "config:config-item-map-indexed" ||
          views->AttributeValue("config:name") != "Views")
        continue;
      for (const Node* view = views->FirstChild(); view; view = view->NextSibling()) {
        for (const Node* item = view->FirstChild(); item; item = item->NextSibling()) {
          if (!item->IsElement()) continue;
          if (item->Name() == "config:config-item") {
            // Lowercased, so ActiveTable, ShowGrid and HasColumnRowHeaders match in any case. With
            // several views, a later ActiveTable replaces an earlier one, and a later "true" never
            // turns grid or headers back on.
            std::string key = platform::rtl::LowerCase(item->AttributeValue("config:name"));
            std::string value = GetNodeValue(item);
            if (key == "activetable")
              FActiveSheetName = value;
            else if (key == "showgrid" && value == "false")
              showGrid = false;
            else if (key == "hascolumnrowheaders" && value == "false")
              showHeaders = false;
          } else if (item->Name() == "config:config-item-map-named" &&
                     item->AttributeValue("config:name") == "Tables") {
            // The Tables map is read where it appears among the view's items.
            readTables(item);
          }
        }
      }
    }
  }
  // Only clears the two options and never sets them, so options that are already off stay off.
  for (int i = 0; i < book->GetWorksheetCount(); ++i) {
    TsWorksheet* s = book->GetWorksheetByIndex(i);
    if (!showGrid) s->Options &= ~soShowGridLines;
    if (!showHeaders) s->Options &= ~soShowHeaders;
  }
}
